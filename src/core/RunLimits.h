// The values a Design run derives from the parameters before any gene is designed: the gene range,
// the distance thresholds, the composition and self-binding limits of the filters, and the room
// made for group candidates. DeriveRunLimits is the one place they are computed.
#pragma once

#include <cstdint>

#include "core/DesignParams.h"

namespace mirovel {

struct RunLimits {
    // Genes designed: indices iFirstGeneIndex .. iEndGeneIndex - 1 (an empty range designs none).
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
    // Group candidates the run makes room for (0 with group design off); more are still kept, and
    // the run says "Too many" once.
    std::int32_t nGroupCandidateCapacity = 0;
};

// The limits of a run over nGenes genes of iTotalLength bases in all.
RunLimits DeriveRunLimits(const DesignParams& params, std::int32_t nGenes, std::uint64_t iTotalLength);

// Room for group candidates: per gene half the average gene length plus 1000 (at least 4000), at
// most 2,000,000 in all; 0 without genes.
std::int32_t GroupCandidateCapacity(std::uint64_t iTotalLength, std::int32_t nGenes);

}  // namespace mirovel
