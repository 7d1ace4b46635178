#include "input/GeneText.h"

namespace mirovel {
namespace {

// Blanks within a line (CR and LF end it).
inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// "1 gene" / "2 genes": the count with the phrase that agrees with it.
std::string Counted(std::size_t n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// A gene as a warning names it: its name, or that it has none, and its header line.
std::string GeneLabel(const std::string& strName, std::size_t iLine) {
    return (strName.empty() ? std::string("unnamed gene") : strName) + " at line " + std::to_string(iLine);
}

}  // namespace

void CGeneTextParser::Tally::Add(std::size_t count, const std::string& strGene, std::size_t iLine) {
    if (nCount == 0) {
        strFirstGene = strGene;
        iFirstLine = iLine;
    }
    nCount += count;
    ++nGenes;
}

void CGeneTextParser::Feed(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\n' && bAfterCR) {  // the LF of a CR LF
            bAfterCR = false;
            continue;
        }
        bAfterCR = c == '\r';
        if (c == '\n' || c == '\r') {
            ++iLine;
            state = State::LineStart;
            continue;
        }
        switch (state) {
            case State::LineStart:
                if (IsBlank(c)) break;
                if (c == '>') {
                    StartGene();
                    state = State::Name;
                } else if (vGenes.empty()) {
                    if (before.nCount++ == 0) before.iFirstLine = iLine;
                    if (IsControlByte(c)) NoteControl(nBytes + i);
                    state = State::Ignored;
                } else {
                    AddBase(c, nBytes + i);
                    state = State::Sequence;
                }
                break;
            case State::Name:
                if (IsBlank(c)) {
                    state = State::Description;
                } else if (IsControlByte(c)) {
                    vGenes.back().strName += '?';
                    bNameHasControl = true;
                } else {
                    vGenes.back().strName += static_cast<char>(c);
                }
                break;
            case State::Description:
                if (IsControlByte(c)) {
                    NoteControl(nBytes + i);
                    vGenes.back().strDescription += '?';
                } else if (!IsBlank(c) || !vGenes.back().strDescription.empty()) {
                    vGenes.back().strDescription += static_cast<char>(c);
                }
                break;
            case State::Ignored:
                if (IsControlByte(c)) NoteControl(nBytes + i);
                break;
            case State::Sequence:
                if (!IsBlank(c)) AddBase(c, nBytes + i);
                break;
        }
    }
    nBytes += n;
}

void CGeneTextParser::AddBase(unsigned char c, std::uint64_t offset) {
    const BaseCode code = EncodeBase(static_cast<char>(c));
    vGenes.back().vSequence.push_back(code);
    if (code == kBaseT) {
        ++nGeneT;
    } else if (code == kBaseN && c != 'N' && c != 'n') {
        if (c == 'U' || c == 'u')
            ++nGeneU;
        else
            ++nGeneOther;
        if (IsControlByte(c)) NoteControl(offset);
    }
}

void CGeneTextParser::StartGene() {
    if (!vGenes.empty()) EndGene();
    vGenes.emplace_back();
    iGeneLine = iLine;
    bNameHasControl = false;
    nGeneU = nGeneT = nGeneOther = 0;
}

void CGeneTextParser::EndGene() {
    GeneRecord& gene = vGenes.back();
    std::string& description = gene.strDescription;
    while (!description.empty() && IsBlank(static_cast<unsigned char>(description.back()))) description.pop_back();
    // A gene with U and no T is RNA written with U; elsewhere a U is just another stray letter.
    const bool bRna = nGeneU > 0 && nGeneT == 0;
    if (bRna) rna.Add(nGeneU, gene.strName, iGeneLine);
    const std::size_t nOther = nGeneOther + (bRna ? 0 : nGeneU);
    if (nOther > 0) {
        if (nOther * 100 > gene.vSequence.size()) other.bOverOnePercent = true;
        other.Add(nOther, gene.strName, iGeneLine);
    }
    if (gene.vSequence.empty()) empty.Add(1, gene.strName, iGeneLine);
    if (!names.insert(gene.strName).second) duplicate.Add(1, gene.strName, iGeneLine);
    if (bNameHasControl) control.Add(1, gene.strName, iGeneLine);
}

void CGeneTextParser::Finish() {
    if (!vGenes.empty()) EndGene();
}

std::vector<GeneFileWarning> CGeneTextParser::Warnings(const std::string& strShownName) const {
    std::vector<GeneFileWarning> warnings;
    auto add = [&](GeneFileNote note, const Tally& tally, bool bAlways, std::string strText) {
        if (tally.nCount == 0) return;
        GeneFileWarning warning;
        warning.note = note;
        warning.nCount = tally.nCount;
        warning.nGenes = tally.nGenes;
        warning.strFirstGene = tally.strFirstGene;
        warning.iFirstLine = tally.iFirstLine;
        warning.bAlways = bAlways;
        warning.strText = std::move(strText);
        warnings.push_back(std::move(warning));
    };
    const auto first = [](const Tally& t) { return " (first: " + GeneLabel(t.strFirstGene, t.iFirstLine) + ")"; };
    const auto were = [](std::size_t n) { return n == 1 ? " was" : " were"; };

    add(GeneFileNote::RnaBases, rna, true,
        strShownName + " looks like RNA: " + Counted(rna.nCount, "U base", "U bases") + " of " +
            Counted(rna.nGenes, "gene", "genes") + were(rna.nCount) + " read as N" + first(rna) +
            "; convert U to T to read them as bases");
    add(GeneFileNote::OtherBases, other, other.bOverOnePercent,
        strShownName + ": " + Counted(other.nCount, "base", "bases") + " of " + Counted(other.nGenes, "gene", "genes") +
            were(other.nCount) + " read as N" + first(other));
    add(GeneFileNote::EmptySequences, empty, true,
        strShownName + ": " + Counted(empty.nCount, "gene has", "genes have") + " no bases" + first(empty));
    add(GeneFileNote::DuplicateNames, duplicate, true,
        strShownName + ": " + Counted(duplicate.nCount, "gene has", "genes have") + " the name of an earlier gene" +
            first(duplicate));
    add(GeneFileNote::ControlBytesInNames, control, true,
        strShownName + ": " + Counted(control.nCount, "gene name holds", "gene names hold") +
            " NUL or other control bytes, written as '?'" + first(control));

    Tally lines = before;
    lines.nGenes = 0;
    add(GeneFileNote::SequenceBeforeHeader, lines, true,
        strShownName + ": " + Counted(before.nCount, "sequence line", "sequence lines") + " before the first header" +
            were(before.nCount) + " ignored (first: line " + std::to_string(before.iFirstLine) + ")");
    return warnings;
}

}  // namespace mirovel
