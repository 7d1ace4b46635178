// The candidate starts of a gene made of several transcripts (core/TranscriptLayout.h): the
// windows that lie inside one of its target transcripts, each distinct probe sequence examined
// once, at its first start (so at its place in the first transcript, in file order, that holds
// it), and how many of the gene's target transcripts hold each one exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "design/DesignContext.h"

namespace mirovel {

struct TranscriptStarts {
    bool bLaidOut = false;  // the gene has transcripts to tell apart; else every start is examined as usual
    std::vector<std::uint8_t> vbExamined;  // per start 0 .. n - L - 1
    std::vector<std::int32_t> vCount;      // per start: target transcripts holding its window (0 where not examined)
    std::int32_t nExamined = 0;
};

// Fills starts for gene iGene of the context's layout (none, or one target transcript and no
// other segment: bLaidOut stays false).
void FindTranscriptStarts(const DesignContext& ctx, std::int32_t iGene, TranscriptStarts& starts);

// The target transcripts (indices into the gene's segments) holding the iLength bases at iStart
// of gene iGene exactly, in file order.
std::vector<std::int32_t> TranscriptsHolding(const TranscriptLayout& layout, const GeneRecord& gene, std::int32_t iGene,
                                             std::int32_t iStart, std::int32_t iLength);

// Where a probe of a gene of several transcripts lies: the first target transcript, in file
// order, holding its bases, and its 0-based start there.
struct TranscriptPlace {
    std::int32_t iSegment = -1;  // -1: no transcript holds it (a gene without layout)
    std::int32_t iStart = 0;
};
TranscriptPlace FirstTranscriptHolding(const TranscriptLayout& layout, const GeneRecord& gene, std::int32_t iGene,
                                       std::int32_t iStart, std::int32_t iLength);

// The start to show for the probe at iStart of gene iGene: its start in the first transcript
// holding it when the genes have a layout, else iStart itself.
std::int32_t ShownStart(const TranscriptLayout* pLayout, const GeneRecord& gene, std::int32_t iGene, std::int32_t iStart,
                        std::int32_t iLength);

}  // namespace mirovel
