// The values a Design run derives from the parameters before any gene is designed: the gene range,
// the distance thresholds, the composition and self-binding limits of the filters, and the room
// made for group candidates. DeriveRunLimits is the one place they are computed.
#pragma once

#include <cstdint>
#include <limits>

#include "core/DesignParams.h"

namespace mirovel {

// A target count no table reaches: every gene of the table is a target (the run has no background).
constexpr std::int32_t kAllGenesAreTargets = std::numeric_limits<std::int32_t>::max();

struct RunLimits {
    // Genes designed: indices iFirstGeneIndex .. iEndGeneIndex - 1 (an empty range designs none),
    // always among the targets.
    std::int32_t iFirstGeneIndex = 0;
    std::int32_t iEndGeneIndex = 0;
    // Smallest edit distance a non-target may have to a unique probe: (100 - max similarity) % of L.
    double dMinNonTargetDistance = 0.0;
    // Largest edit distance of a group member to its group probe: L - L x min group similarity / 100.
    std::int32_t iMinGroupDistance = 0;
    // Smallest edit distance between two probes picked for one gene or group.
    double dMinProbeDistance = 0.0;
    // Composition limits of a probe window: single-base count, GC count bounds.
    std::int32_t iMaxBaseCount = 0;
    std::int32_t iMaxGCCount = 0;
    std::int32_t iMinGCCount = 0;
    // Self-binding: mask of a word of iSelfContMatch bases and the four single-base words of that length.
    std::int32_t iSelfWordMask = 0;
    std::int32_t iPolyAWord = 0;
    std::int32_t iPolyCWord = 0;
    std::int32_t iPolyGWord = 0;
    std::int32_t iPolyTWord = 0;
    // Group candidates the run makes room for (0 with group design off): only targets have them;
    // more are still kept, and the run says "Too many" once.
    std::int32_t nGroupCandidateCapacity = 0;
};

// The limits of a run over a table of nGenes genes of iTotalLength bases in all, of which the first
// nTargetGenes are targets and the rest background (non-targets that are never designed). The
// gene range ends at the last target; a count beyond nGenes means every gene is a target.
RunLimits DeriveRunLimits(const DesignParams& params, std::int32_t nGenes, std::uint64_t iTotalLength,
                          std::int32_t nTargetGenes = kAllGenesAreTargets);

// Room for group candidates: per target gene half the average gene length of the table plus 1000
// (at least 4000), at most 2,000,000 in all; 0 without genes or targets.
std::int32_t GroupCandidateCapacity(std::uint64_t iTotalLength, std::int32_t nGenes,
                                    std::int32_t nTargetGenes = kAllGenesAreTargets);

}  // namespace mirovel
