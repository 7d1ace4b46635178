// Probe selection: the melting-temperature selection over all candidates and the per-gene picking
// by combined score or by sort order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "design/DesignContext.h"
#include "design/DesignResult.h"

namespace mirovel {

class CPlatform;

// Clears bKept / bSelected of the candidates outside the chosen melting-temperature window or
// bounds: the best window when bTmBestRange is set, the absolute bounds otherwise.
void SelectByTm(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

// Keeps the unique probes and live group candidates of the one Tm window of width dTmRange that
// covers the most genes and groups (then the most 8-base blocks, then the lowest Tm), and rewrites
// byProbeFlags value 1 to match.
void SelectByTmBestRange(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

// Keeps the unique probes and live group candidates whose Tm lies in [dMinTm, dMaxTm]; a gene left
// without a kept unique probe loses byProbeFlags value 1.
void SelectByTmAbsolute(const DesignContext& ctx, DesignResult& result);

// Keeps bKept only for the probes picked among vProbes[iFirst, iEnd), the run of gene iGene: orders
// the run (combined score or iSortOrder), picks greedily so that no two picks are closer than
// dMinProbeDistance edits, and keeps at most iMaxProbesPerTarget of them. When pvAligned is given,
// every alignment made is appended to it as (start of the record, start of the pick it was aligned
// against).
// With pTally, the records that lose bKept are counted: not picked (too close to or too similar to
// a pick), or picked beyond iMaxProbesPerTarget. With pvScores, the scores the picking worked out
// for the run's records are given in the run's final order (combined score only; else left as
// they start).
struct PickTally {
    std::int32_t nSpacing = 0;
    std::int32_t nPerTargetCap = 0;
};
struct PickScore {
    double dSpecScore = 0.0;          // combined specificity score
    double dScore = 0.0;              // final combined score
    std::int32_t iPickDistance = 0;   // distance to the nearest picked probe of the gene
};
void PickProbes(const DesignContext& ctx, DesignResult& result, int iFirst, int iEnd, int iGene,
                std::vector<std::pair<std::int32_t, std::int32_t>>* pvAligned = nullptr, PickTally* pTally = nullptr,
                std::vector<PickScore>* pvScores = nullptr);

}  // namespace mirovel
