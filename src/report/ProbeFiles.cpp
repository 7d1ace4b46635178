/*
 * Turns the kept probes of a design into rows and writes them as probe files. KeptProbeRows
 * gathers the unique probes and then the group probes, checks every gene index and stretch against
 * the gene table, and builds one ProbeFileRow for each. WriteProbeRows numbers the rows, formats
 * each one with AppendRow under a per-format header and streams the text into COutputFile objects.
 * Every output file is opened before any text is written, and the files are closed one after
 * another. A write failure removes the files already closed before the error is returned.
 * WriteProbeFile chains the two steps.
 */
#include "report/ProbeFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Platform.h"
#include "design/TranscriptStarts.h"
#include "report/OutputFile.h"
#include "report/TextFile.h"

namespace mirovel {
namespace {

// One kept probe: a unique probe or a group probe of the result.
struct ProbeRef {
    // KeptProbes sets exactly one of the two pointers, and the code below tests pUnique and
    // otherwise dereferences pGroup.
    const ProbeRecord* pUnique = nullptr;
    const GroupOligo* pGroup = nullptr;
};

// Two decimals and a point whatever the process locale, as the report writes them.
std::string Fixed2(double value) {
    char buffer[400];
    // std::to_chars never consults the locale; for example, 0.8 gives "0.80". When the result does
    // not fit the buffer, ec is set and an empty string is returned.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

// Only ASCII letters are changed, so the result does not depend on the C locale as std::tolower
// would.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The kept probes in report order: unique probes, then group probes.
std::vector<ProbeRef> KeptProbes(const DesignResult& result) {
    // This order fixes the serial numbers and so the default ids: every unique probe comes before
    // any group probe.
    std::vector<ProbeRef> refs;
    for (const ProbeRecord& p : result.vProbes)
        if (p.bKept) refs.push_back(ProbeRef{&p, nullptr});
    for (const GroupOligo& g : result.vGroupCandidates)
        if (g.bSelected) refs.push_back(ProbeRef{nullptr, &g});
    return refs;
}

// Empty when every probe and group member lies inside the gene table, else what does not.
std::string CheckProbes(const std::vector<ProbeRef>& refs, const std::vector<GeneRecord>& vGenes, int L) {
    // A gene index counts as valid only when it is non-negative and below vGenes.size(), because
    // negative indices would otherwise wrap when cast.
    const auto geneOk = [&](std::int32_t g) { return g >= 0 && static_cast<std::size_t>(g) < vGenes.size(); };
    for (std::size_t k = 0; k < refs.size(); ++k) {
        const int gene = refs[k].pUnique ? refs[k].pUnique->iGene : refs[k].pGroup->iGene1;
        // A group probe is cut from its template gene iGene1 at iY1.
        const int start = refs[k].pUnique ? refs[k].pUnique->iStart : refs[k].pGroup->iY1;
        // The stretch [start, start+L) must fit in the gene's sequence. For a gene of 100 bases
        // and L 25, start 75 passes (75+25=100) and start 76 fails. The size_t casts keep the sum
        // from overflowing int.
        bool ok = geneOk(gene) && start >= 0 &&
                  static_cast<std::size_t>(start) + static_cast<std::size_t>(L) <= vGenes[gene].vSequence.size();
        // For group members only the gene index is checked, since only their names are read.
        if (refs[k].pGroup)
            for (const GroupMember& m : refs[k].pGroup->vMembers) ok = ok && geneOk(m.iGene);
        // k+1 is the probe's 1-based place among the kept probes, the same serial its default id
        // carries.
        if (!ok) return "probe " + std::to_string(k + 1) + " lies outside the gene table";
    }
    return std::string();
}

// "MV" and the serial number, zero-padded to width digits.
std::string ProbeId(std::size_t serial, int width) {
    std::string digits = std::to_string(serial);
    // Only short numbers are padded: serial 42 at width 6 gives "MV000042", and a number wider
    // than width is kept whole.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return "MV" + digits;
}

// Six digits, or as many as the largest serial needs (at most 13, so ids stay within 15 characters).
int IdWidth(std::size_t count) { return std::max(6, static_cast<int>(std::to_string(count).size())); }

// A probe of a gene of several transcripts: the transcripts holding it, its place in the first of
// them (where the start counts from) and the share of the gene's transcripts it measures.
void SetTranscripts(ProbeFileRow& row, const TranscriptLayout& layout, const std::vector<GeneRecord>& vGenes, int iGene,
                    int iStart, int L) {
    const GeneRecord& gene = vGenes[static_cast<std::size_t>(iGene)];
    // A gene beyond the layout's segment lists leaves the row without transcript data, so
    // bTranscripts stays false.
    if (static_cast<std::size_t>(iGene) >= layout.vSegments.size()) return;
    const std::vector<TranscriptSegment>& segments = layout.vSegments[static_cast<std::size_t>(iGene)];
    row.bTranscripts = true;
    // The holding list holds indices into this gene's segments, and they are joined by name in
    // list order.
    const std::vector<std::int32_t> vHolding = TranscriptsHolding(layout, gene, iGene, iStart, L);
    for (const std::int32_t t : vHolding) {
        if (!row.strTranscripts.empty()) row.strTranscripts += ',';
        row.strTranscripts += segments[static_cast<std::size_t>(t)].strName;
    }
    // For example, a probe held by 2 of a gene's 3 target transcripts gets "2/3".
    row.strTranscriptCoverage =
        std::to_string(vHolding.size()) + "/" + std::to_string(layout.TargetTranscripts(iGene));
    const TranscriptPlace place = FirstTranscriptHolding(layout, gene, iGene, iStart, L);
    // When no transcript holds the probe (negative iSegment), strPlace stays empty and iStart
    // stays gene-relative, so BED falls back to the gene name.
    if (place.iSegment >= 0) {
        row.strPlace = segments[static_cast<std::size_t>(place.iSegment)].strName;
        row.iStart = place.iStart;
    }
}

// Fills a row from a unique probe's own figures or from a group probe's "Max O" figures. It then
// cuts the sequence, counts GC and, with a layout, adds the transcripts.
ProbeFileRow MakeRow(const ProbeRef& ref, const std::vector<GeneRecord>& vGenes, int L, const TranscriptLayout* pLayout) {
    ProbeFileRow row;
    if (ref.pUnique) {
        const ProbeRecord& p = *ref.pUnique;
        row.bGroup = false;
        row.strGene = vGenes[p.iGene].strName;
        row.strTarget = row.strGene;
        row.iStart = p.iStart;
        row.dTm = p.dTm;
        row.dFreeEnergy = p.dFreeEnergy;
        // Similarity is the share of matching bases at the smallest distance: L 25 with
        // iMinDistance 5 gives 20/25 = 0.8.
        row.dMaxSimilarity = static_cast<double>(L - p.iMinDistance) / L;
        row.iMaxContMatch = p.iMaxContMatch;
        row.iUnitOrder = p.iGene;
    } else {
        const GroupOligo& g = *ref.pGroup;
        row.bGroup = true;
        row.strGene = vGenes[g.iGene1].strName;
        // A group with no members gets the target "GR_".
        row.strTarget = "GR_" + (g.vMembers.empty() ? std::string() : vGenes[g.vMembers.front().iGene].strName);
        for (const GroupMember& m : g.vMembers) {
            if (!row.strMembers.empty()) row.strMembers += ',';
            row.strMembers += vGenes[m.iGene].strName;
        }
        row.iStart = g.iY1;
        row.dTm = g.dTm;
        row.dFreeEnergy = static_cast<double>(g.fMaxOFreeEnergy);
        row.dMaxSimilarity = static_cast<double>(L - g.sMinODistance) / L;
        row.iMaxContMatch = g.sMaxOContMatch;
        // iUnitOrder becomes the smallest member gene index; the first member replaces the initial
        // -1, and it stays -1 when there are no members.
        for (const GroupMember& m : g.vMembers)
            if (row.iUnitOrder < 0 || m.iGene < row.iUnitOrder) row.iUnitOrder = m.iGene;
    }
    const int gene = ref.pUnique ? ref.pUnique->iGene : ref.pGroup->iGene1;
    // The sequence is cut here, while iStart is still the gene-relative start. SetTranscripts may
    // then replace iStart with a transcript-relative one, so the order of these two steps matters.
    row.strSequence = BasesToText(vGenes[gene].vSequence, static_cast<std::size_t>(row.iStart),
                                  static_cast<std::size_t>(L));
    const auto gc = std::count_if(row.strSequence.begin(), row.strSequence.end(),
                                  [](char c) { return c == 'G' || c == 'C'; });
    // For example, 11 G or C bases in a 25-base probe gives 44.0.
    row.dGcPercent = static_cast<double>(gc) * 100.0 / L;
    if (pLayout != nullptr) SetTranscripts(row, *pLayout, vGenes, gene, row.iStart, L);
    return row;
}

// FASTA and BED get an empty header. The optional TSV columns follow the same order as AppendRow
// writes them.
std::string Header(ProbeFileFormat format, bool bTranscripts, const OligoForm& form) {
    switch (format) {
        case ProbeFileFormat::Tsv:
            return std::string("probe_id\tkind\ttarget\tmembers\tgene\tstart\tend\tlength\tstrand\ttm\tgc_percent"
                               "\tfree_energy\tmax_similarity\tmax_contiguous_match\tsequence") +
                   (bTranscripts ? "\ttranscripts\ttranscript_coverage" : "") +
                   (form.HasAddedBases() ? "\tprobe_start\tprobe_end\n" : "\n");
        case ProbeFileFormat::Agilent:
            return "ProbeID\tSequence\tTargetID\tAccessions\tGeneSymbols\tDescription\tChromosomalLocation\n";
        default:
            return "";
    }
}

void AppendRow(std::string& out, ProbeFileFormat format, const std::string& strId, const ProbeFileRow& row, int L,
               const OligoForm& form) {
    // The oligo: the target stretch, or its reverse complement, between the added sequences.
    const std::string oligo = form.IsPlain() ? std::string() : OligoText(row.strSequence, form);
    // The names the formats use, as in a pointer-free row.
    struct {
        const std::string& strId;
        const char* szKind;
        const std::string& strTarget;
        const std::string& strMembers;
        const std::string* pGene;
        // The casts truncate toward zero, so a Tm of 59.9 is written as 59.
        int iStart, iTm, iGcPercent;
        const std::string strFreeEnergy;
        const std::string strMaxSimilarity;
        int iMaxContMatch;
        const std::string& strSequence;
    } r{strId, row.bGroup ? "group" : "unique", row.strTarget, row.strMembers, &row.strGene, row.iStart,
        static_cast<int>(row.dTm), static_cast<int>(row.dGcPercent), Fixed2(row.dFreeEnergy),
        Fixed2(row.dMaxSimilarity), row.iMaxContMatch, form.IsPlain() ? row.strSequence : oligo};
    // end serves both as the 1-based inclusive end and as BED's 0-based exclusive end. With iStart
    // 0 and L 25, TSV shows 1 and 25, and BED shows 0 and 25.
    const std::string start1 = std::to_string(r.iStart + 1);
    const std::string end = std::to_string(r.iStart + L);
    const char strand = form.bAntisense ? '-' : '+';
    // The probe part's place inside the whole oligo: with a 5-base prefix and L 25, it runs from 6
    // to 30.
    const std::string probeStart = std::to_string(form.strPrefix.size() + 1);
    const std::string probeEnd = std::to_string(form.strPrefix.size() + static_cast<std::size_t>(L));
    switch (format) {
        case ProbeFileFormat::Tsv:
            // The length column is the whole oligo, L plus the added bases.
            out += r.strId + '\t' + r.szKind + '\t' + r.strTarget + '\t' + r.strMembers + '\t' + *r.pGene + '\t' +
                   start1 + '\t' + end + '\t' + std::to_string(static_cast<std::size_t>(L) + form.AddedLength()) +
                   '\t' + strand + '\t' + std::to_string(r.iTm) + '\t' + std::to_string(r.iGcPercent) + '\t' +
                   r.strFreeEnergy + '\t' + r.strMaxSimilarity + '\t' + std::to_string(r.iMaxContMatch) + '\t' +
                   r.strSequence;
            if (row.bTranscripts) out += '\t' + row.strTranscripts + '\t' + row.strTranscriptCoverage;
            if (form.HasAddedBases()) out += '\t' + probeStart + '\t' + probeEnd;
            out += '\n';
            break;
        case ProbeFileFormat::Fasta:
            out += '>' + r.strId + " target=" + r.strTarget + " start=" + start1 + " kind=" + r.szKind +
                   " gene=" + *r.pGene;
            if (form.bAntisense) out += " strand=-";
            if (form.HasAddedBases()) out += " probe_start=" + probeStart + " probe_end=" + probeEnd;
            out += '\n' + r.strSequence + '\n';
            break;
        case ProbeFileFormat::Bed:
            // The BED chromosome is the transcript where a layout placed the probe, and otherwise
            // the gene.
            out += (row.strPlace.empty() ? *r.pGene : row.strPlace) + '\t' + std::to_string(r.iStart) + '\t' + end + '\t' +
                   r.strId + "\t0\t" + strand + '\n';
            break;
        case ProbeFileFormat::Agilent:
            // Accessions, GeneSymbols, Description and ChromosomalLocation are left empty.
            out += r.strId + '\t' + r.strSequence + '\t' + r.strTarget + "\t\t\t\t\n";
            break;
    }
}

// Removes a file this call has put in place at path (through a symbolic link, the linked file).
void RemovePlaced(const std::string& path) {
    struct stat link {};
    // For a symbolic link, the resolved target is unlinked and the link itself stays. If realpath
    // fails, nothing is removed.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            unlink(resolved);
            std::free(resolved);
        }
        return;
    }
    unlink(path.c_str());
}

// A failed write or save as "Writing the probe file PATH failed: REASON" (the writer's message
// names the file as a report).
std::string WriteFailure(const std::string& path, const std::string& message) {
    // Whatever precedes "<path> failed: " in the message is replaced by the probe-file wording. A
    // message without that marker is returned unchanged.
    const std::string marker = path + " failed: ";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos) return message;
    return "Writing the probe file " + marker + message.substr(at + marker.size());
}

}  // namespace

// Only the text after the last slash and then after the last dot is compared. For example,
// "Out/P.FASTA" yields "fasta" and so Fasta; a bare "agilent" gives Agilent, while "x.agilent" is
// a path and gives nullopt.
std::optional<ProbeFileFormat> ProbeFileFormatFromName(const std::string& strName) {
    const std::string name = Lower(strName);
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    const bool isPath = dot != std::string::npos || slash != std::string::npos;
    const std::string word = dot == std::string::npos ? last : last.substr(dot + 1);
    if (word == "tsv") return ProbeFileFormat::Tsv;
    if (word == "fa" || word == "fasta") return ProbeFileFormat::Fasta;
    if (word == "bed") return ProbeFileFormat::Bed;
    if (word == "agilent" && !isPath) return ProbeFileFormat::Agilent;
    return std::nullopt;
}

std::string WriteProbeFile(const std::string& strPath, ProbeFileFormat format, const std::vector<GeneRecord>& vGenes,
                           const DesignParams& params, const DesignResult& result, std::vector<std::string>* pvWritten,
                           std::size_t nProbesPerFile, const TranscriptLayout* pLayout) {
    // pvWritten is emptied first, so after any failure it holds no paths.
    if (pvWritten) pvWritten->clear();
    if (strPath.empty()) return "No probe file name was given.";
    std::vector<ProbeFileRow> rows;
    const std::string bad = KeptProbeRows(vGenes, params, result, rows, pLayout);
    if (!bad.empty()) return "The probe file " + strPath + " was not written: " + bad + ".";
    // Rows from KeptProbeRows have an empty strId, so every id is the row's serial number.
    return WriteProbeRows(strPath, format, params.iProbeLength, rows, pvWritten, nProbesPerFile, OligoFormOf(params));
}

// This gives the same id WriteProbeRows writes for row serial when count is the total number of
// rows.
std::string ProbeFileId(std::size_t serial, std::size_t count) { return ProbeId(serial, IdWidth(count)); }

std::string KeptProbeRows(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                          std::vector<ProbeFileRow>& rows, const TranscriptLayout* pLayout) {
    rows.clear();
    const int L = params.iProbeLength;
    // This is checked before MakeRow, which divides by L.
    if (L <= 0) return "the probe length is not positive";
    const std::vector<ProbeRef> refs = KeptProbes(result);
    const std::string bad = CheckProbes(refs, vGenes, L);
    if (!bad.empty()) return bad;
    // rows was cleared at the start, so every early return leaves it empty.
    rows.reserve(refs.size());
    for (const ProbeRef& ref : refs) rows.push_back(MakeRow(ref, vGenes, L, pLayout));
    return std::string();
}

std::string WriteProbeRows(const std::string& strPath, ProbeFileFormat format, int L,
                           const std::vector<ProbeFileRow>& rows, std::vector<std::string>* pvWritten,
                           std::size_t nProbesPerFile, const OligoForm& form) {
    if (pvWritten) pvWritten->clear();
    if (strPath.empty()) return "No probe file name was given.";
    if (L <= 0) return "The probe file " + strPath + " was not written: the probe length is not positive.";

    // The files to write, perFile probes each in order (the last one the rest); only Agilent
    // tables are split.
    std::vector<std::string> paths{strPath};
    // Formats other than Agilent write every row to strPath itself.
    std::size_t perFile = rows.size();
    if (format == ProbeFileFormat::Agilent) {
        std::string base = strPath;
        // A ".txt" ending in any case is removed and then added back in lower case.
        if (base.size() >= 4 && Lower(base.substr(base.size() - 4)) == ".txt") base.resize(base.size() - 4);
        // The count rounds up. For example, 450,000 rows at 200,000 per file give NAME_1.txt to
        // NAME_3.txt, with 50,000 rows in the last; exactly 200,000 rows give a single NAME.txt.
        const std::size_t files =
            nProbesPerFile == 0 || rows.size() <= nProbesPerFile ? 1 : (rows.size() + nProbesPerFile - 1) / nProbesPerFile;
        if (files > 1) perFile = nProbesPerFile;
        paths.clear();
        for (std::size_t f = 1; f <= files; ++f)
            paths.push_back(files == 1 ? base + ".txt" : base + "_" + std::to_string(f) + ".txt");
    }

    // Every file is opened before any is written, and each is put in place only once all are
    // complete; a file already put in place is removed again when a later one cannot be saved.
    CSilentPlatform silent;
    std::vector<std::unique_ptr<COutputFile>> files;
    for (const std::string& path : paths) {
        files.push_back(std::make_unique<COutputFile>());
        // errno is cleared so that FileFailureReason sees only an error left by this Open.
        errno = 0;
        if (!files.back()->Open(path, silent)) {
            const int savedErrno = errno;
            return "Cannot write the probe file " + path + ": " + FileFailureReason(path, savedErrno);
        }
    }
    // Both loops advance f, so the catch block names the file whose write or close failed.
    std::size_t f = 0;  // the file being written, then the file being saved
    std::size_t saved = 0;
    try {
        // The width comes from all rows across all files, so the ids continue from file to file.
        // Row perFile+1 opens the second Agilent file.
        const int width = IdWidth(rows.size());
        // The transcript header columns appear when any row carries transcripts.
        const bool bTranscripts = std::any_of(rows.begin(), rows.end(), [](const ProbeFileRow& row) { return row.bTranscripts; });
        std::string chunk;
        for (; f < files.size(); ++f) {
            chunk = Header(format, bTranscripts, form);
            const std::size_t first = f * perFile;
            const std::size_t last = std::min(rows.size(), first + perFile);
            for (std::size_t k = first; k < last; ++k) {
                // A row's own id wins; otherwise its serial is its index over the whole set plus
                // one.
                AppendRow(chunk, format, rows[k].strId.empty() ? ProbeId(k + 1, width) : rows[k].strId, rows[k], L, form);
                // The text is flushed every 64 KiB, so memory stays bounded on large runs.
                if (chunk.size() >= (1u << 16)) {
                    files[f]->WriteText(chunk);
                    chunk.clear();
                }
            }
            // A file with no rows still gets its header, or nothing at all for FASTA and BED.
            files[f]->WriteText(chunk);
        }
        // saved counts only the Close calls that returned, so a Close that throws is not among the
        // files removed.
        for (f = 0; f < files.size(); ++f, ++saved) files[f]->Close();
    } catch (const ReportWriteError& e) {
        for (std::size_t k = 0; k < saved; ++k) RemovePlaced(files[k]->Path());
        return WriteFailure(files[f]->Path(), e.what());
    }
    // Paths are reported only after every file was closed.
    if (pvWritten) *pvWritten = paths;
    return std::string();
}

}  // namespace mirovel
