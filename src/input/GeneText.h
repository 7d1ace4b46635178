// Parsing the text of a gene file, fed in pieces of any size, into genes, and what the text
// holds that a reader should be told about.
//
// The text is a series of lines; LF, CR and CR LF all end a line. Blanks are space, tab, vertical
// tab and form feed. A line whose first non-blank character is '>' is a header: it starts a gene
// whose name is the first word after '>'; the rest of the line, without the blanks around it, is
// its description (control bytes in it written as '?').
// Every other non-blank line is sequence: each non-blank character of it, in every word, is one
// base of the latest gene (A C G T in either case; anything else reads as N). Blank lines and
// sequence lines before the first header give no gene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

// What a warning about a gene file is about.
enum class GeneFileNote {
    RnaBases,              // U read as N in genes that hold U and no T (RNA written with U)
    OtherBases,            // characters other than A C G T N (either case) read as N
    EmptySequences,        // genes without any base
    DuplicateNames,        // genes named like an earlier gene
    ControlBytesInNames,   // names holding control bytes, which are replaced by '?'
    SequenceBeforeHeader,  // sequence lines before the first header, which are ignored
};

// One warning: the number of cases and where the first one is.
struct GeneFileWarning {
    GeneFileNote note = GeneFileNote::OtherBases;
    std::size_t nCount = 0;      // bases (RnaBases, OtherBases), genes, or lines (SequenceBeforeHeader)
    std::size_t nGenes = 0;      // genes concerned (0 for SequenceBeforeHeader)
    std::string strFirstGene;    // name of the first gene concerned, as stored ("" for SequenceBeforeHeader)
    std::size_t iFirstLine = 0;  // line of its header, or the first ignored sequence line (from 1)
    // Show it even when not verbose. Set for every note but OtherBases, which sets it only when
    // some gene has more than 1 % of its bases read as N that way.
    bool bAlways = true;
    std::string strText;  // the message, starting with the file's shown name
};

// Control bytes: the C0 controls other than tab, LF, vertical tab, form feed and CR, and DEL.
// Bytes from 0x80 up count as text (UTF-8 and other encodings in names and descriptions).
inline bool IsControlByte(unsigned char c) { return (c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7f; }

class CGeneTextParser {
public:
    static constexpr std::uint64_t kNoControlByte = UINT64_MAX;

    // Parses the next n bytes of the text.
    void Feed(const char* p, std::size_t n);
    // Ends the text (ends its last gene); call once, after the last Feed.
    void Finish();

    // The genes read so far (all of them after Finish; a caller may move them out).
    std::vector<GeneRecord>& Genes() { return vGenes; }
    std::uint64_t Bytes() const { return nBytes; }
    // Offset (from 0) of the first control byte outside a header's name, or kNoControlByte. Inside
    // a name control bytes become '?'; elsewhere they suggest the file is not text at all.
    std::uint64_t FirstControlByte() const { return iFirstControl; }

    // The warnings about the text, at most one per note, in the order of GeneFileNote; each text
    // names the file as strShownName. Call after Finish.
    std::vector<GeneFileWarning> Warnings(const std::string& strShownName) const;

private:
    // Cases of one note: their count, the genes concerned and the first of them.
    struct Tally {
        std::size_t nCount = 0;
        std::size_t nGenes = 0;
        std::string strFirstGene;
        std::size_t iFirstLine = 0;
        bool bOverOnePercent = false;  // some gene has more than 1 % of its bases in the count
        void Add(std::size_t count, const std::string& strGene, std::size_t iLine);
    };
    enum class State { LineStart, Name, Description, Sequence, Ignored };

    void StartGene();
    void EndGene();
    void AddBase(unsigned char c, std::uint64_t offset);
    void NoteControl(std::uint64_t offset) {
        if (iFirstControl == kNoControlByte) iFirstControl = offset;
    }

    std::vector<GeneRecord> vGenes;
    State state = State::LineStart;
    bool bAfterCR = false;  // the last byte was a CR, so an LF right after it ends no further line
    std::size_t iLine = 1;
    std::uint64_t nBytes = 0;
    std::uint64_t iFirstControl = kNoControlByte;

    // The gene being read.
    std::size_t iGeneLine = 0;
    bool bNameHasControl = false;
    std::size_t nGeneU = 0, nGeneT = 0, nGeneOther = 0;

    std::unordered_set<std::string> names;
    Tally rna, other, empty, duplicate, control, before;
};

}  // namespace mirovel
