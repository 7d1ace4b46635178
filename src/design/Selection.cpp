#include "design/Selection.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "compare/EditAligner.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "core/Platform.h"
#include "design/ProbeScore.h"

namespace mirovel {

namespace {

// One probe taking part in the best-window selection.
struct TmEntry {
    std::int32_t iGene;   // own gene, or template gene of a group candidate
    std::int32_t iStart;  // start in that gene
    double dTm;
    std::uint8_t bGroup;  // 0: unique probe, 1: group candidate
    std::int32_t iIndex;  // index in vProbes or vGroupCandidates
};

// Ascending Tm; a NaN Tm sorts after every number so that the order stays a strict weak ordering.
bool TmBelow(const TmEntry& a, const TmEntry& b) {
    if (b.dTm != b.dTm) return a.dTm == a.dTm;
    if (a.dTm != a.dTm) return false;
    return a.dTm < b.dTm;
}

// Number of group candidate entries that may be read.
std::size_t LiveCandidateCount(const DesignResult& result) { return result.vGroupCandidates.size(); }

// Dense numbers 0..k-1 for a set of keys, in key order.
class CDenseIds {
public:
    explicit CDenseIds(std::vector<std::int64_t> keys) : vKeys(std::move(keys)) {
        std::sort(vKeys.begin(), vKeys.end());
        vKeys.erase(std::unique(vKeys.begin(), vKeys.end()), vKeys.end());
    }
    std::size_t Size() const { return vKeys.size(); }
    std::size_t Id(std::int64_t key) const {
        return static_cast<std::size_t>(std::lower_bound(vKeys.begin(), vKeys.end(), key) - vKeys.begin());
    }

private:
    std::vector<std::int64_t> vKeys;
};

}  // namespace

void SelectByTm(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    if (ctx.params.bTmBestRange)
        SelectByTmBestRange(ctx, result, platform);
    else
        SelectByTmAbsolute(ctx, result);
}

void SelectByTmAbsolute(const DesignContext& ctx, DesignResult& result) {
    const double lo = ctx.params.dMinTm, hi = ctx.params.dMaxTm;
    const auto outside = [lo, hi](double tm) { return tm < lo || tm > hi; };

    std::vector<bool> vHasKept(ctx.vGenes.size(), false);
    for (ProbeRecord& r : result.vProbes) {
        if (!r.bKept) continue;
        if (outside(r.dTm))
            r.bKept = 0;
        else if (r.iGene >= 0 && static_cast<std::size_t>(r.iGene) < vHasKept.size())
            vHasKept[r.iGene] = true;
    }
    const std::size_t nLive = LiveCandidateCount(result);
    for (std::size_t k = 0; k < nLive; ++k) {
        GroupOligo& g = result.vGroupCandidates[k];
        if (g.bSelected && outside(g.dTm)) g.bSelected = 0;
    }
    for (std::size_t i = 0; i < ctx.vGenes.size(); ++i)
        if (!vHasKept[i]) result.vbyProbeFlags[i] &= static_cast<std::uint8_t>(~kHasUniqueProbe);
}

void SelectByTmBestRange(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    Trace(platform, "Tm1");

    // Every kept unique probe, then every live group candidate.
    std::vector<TmEntry> vEntries;
    for (std::size_t k = 0; k < result.vProbes.size(); ++k) {
        const ProbeRecord& r = result.vProbes[k];
        if (r.bKept) vEntries.push_back({r.iGene, r.iStart, r.dTm, 0, static_cast<std::int32_t>(k)});
    }
    const std::size_t nLive = LiveCandidateCount(result);
    for (std::size_t k = 0; k < nLive; ++k) {
        const GroupOligo& g = result.vGroupCandidates[k];
        if (g.bSelected) vEntries.push_back({g.iGene1, g.iY1, g.dTm, 1, static_cast<std::int32_t>(k)});
    }
    if (vEntries.empty()) return;

    std::stable_sort(vEntries.begin(), vEntries.end(), TmBelow);
    const std::size_t E = vEntries.size();
    if (vEntries.back().dTm - vEntries.front().dTm <= ctx.params.dTmRange) return;

    // 8-base blocks numbered across the whole table: gene i starts at the sum of ceil(length / 8)
    // over the genes before it.
    std::vector<std::int64_t> vBlockOffset(ctx.vGenes.size() + 1, 0);
    for (std::size_t i = 0; i < ctx.vGenes.size(); ++i)
        vBlockOffset[i + 1] = vBlockOffset[i] + (static_cast<std::int64_t>(ctx.vGenes[i].vSequence.size()) + 7) / 8;
    const auto blockOf = [&](const TmEntry& e) {
        const std::int64_t offset =
            e.iGene >= 0 && static_cast<std::size_t>(e.iGene) < ctx.vGenes.size() ? vBlockOffset[e.iGene] : 0;
        return offset + e.iStart / 8;
    };
    // What each entry counts for: its gene (unique) or its group (group candidate), and its block.
    std::vector<std::int64_t> vUnitKey(E), vBlockKey(E);
    for (std::size_t k = 0; k < E; ++k) {
        const TmEntry& e = vEntries[k];
        // Genes and groups are counted separately: groups take the odd keys, genes the even ones.
        vUnitKey[k] = e.bGroup ? 2 * static_cast<std::int64_t>(result.vGroupCandidates[e.iIndex].iGroup) + 1
                               : 2 * static_cast<std::int64_t>(e.iGene);
        vBlockKey[k] = blockOf(e);
    }
    const CDenseIds units(vUnitKey), blocks(vBlockKey);
    std::vector<std::size_t> vUnit(E), vBlock(E);
    for (std::size_t k = 0; k < E; ++k) {
        vUnit[k] = units.Id(vUnitKey[k]);
        vBlock[k] = blocks.Id(vBlockKey[k]);
    }

    // Slide over the windows; [lo, hi) is the window of the current start u.
    std::vector<std::int32_t> vUnitCount(units.Size(), 0), vBlockCount(blocks.Size(), 0);
    std::int64_t count = 0, spread = 0;
    const auto add = [&](std::size_t k) {
        if (vUnitCount[vUnit[k]]++ == 0) ++count;
        if (vBlockCount[vBlock[k]]++ == 0) ++spread;
    };
    const auto remove = [&](std::size_t k) {
        if (--vUnitCount[vUnit[k]] == 0) --count;
        if (--vBlockCount[vBlock[k]] == 0) --spread;
    };
    std::int64_t bestCount = -1, bestSpread = -1;
    std::size_t bestLo = 0, bestHi = 0, lo = 0, hi = 0;
    for (std::size_t u = 0; u < E; ++u) {
        if (u > 0 && vEntries[u].dTm == vEntries[u - 1].dTm) continue;
        for (std::size_t k = lo; k < std::min(u, hi); ++k) remove(k);
        lo = u;
        if (hi < u) hi = u;
        const double limit = vEntries[u].dTm + ctx.params.dTmRange;
        while (hi < E && !(vEntries[hi].dTm > limit)) add(hi++);
        if (count > bestCount || (count == bestCount && spread > bestSpread)) {
            bestCount = count;
            bestSpread = spread;
            bestLo = lo;
            bestHi = hi;
        }
    }

    for (std::uint8_t& flags : result.vbyProbeFlags) flags = 0;
    for (std::size_t k = 0; k < E; ++k) {
        const TmEntry& e = vEntries[k];
        const bool inside = k >= bestLo && k < bestHi;
        if (e.bGroup) {
            if (!inside) result.vGroupCandidates[e.iIndex].bSelected = 0;
        } else if (!inside) {
            result.vProbes[e.iIndex].bKept = 0;
        } else if (e.iGene >= 0 && static_cast<std::size_t>(e.iGene) < ctx.vGenes.size()) {
            result.vbyProbeFlags[static_cast<std::size_t>(e.iGene)] = kHasUniqueProbe;
        }
    }

    Trace(platform, "Tm5");
}

namespace {

// The three criteria of the sort orders, each in its preferred direction; negative when a goes first.
enum SortKey { kBySimilarity, kByFreeEnergy, kByContMatch };

int CompareBy(SortKey key, const ProbeRecord& a, const ProbeRecord& b) {
    switch (key) {
        case kBySimilarity:  // larger distance (lower similarity) first
            return a.iMinDistance > b.iMinDistance ? -1 : (a.iMinDistance < b.iMinDistance ? 1 : 0);
        case kByFreeEnergy:  // larger (less negative) free energy first
            return ScoreAbove(a.dFreeEnergy, b.dFreeEnergy) ? -1 : (ScoreAbove(b.dFreeEnergy, a.dFreeEnergy) ? 1 : 0);
        case kByContMatch:  // shorter contiguous match first
            return a.iMaxContMatch < b.iMaxContMatch ? -1 : (a.iMaxContMatch > b.iMaxContMatch ? 1 : 0);
    }
    return 0;
}

constexpr SortKey kSortOrders[6][3] = {
    {kBySimilarity, kByFreeEnergy, kByContMatch}, {kBySimilarity, kByContMatch, kByFreeEnergy},
    {kByFreeEnergy, kByContMatch, kBySimilarity}, {kByFreeEnergy, kBySimilarity, kByContMatch},
    {kByContMatch, kBySimilarity, kByFreeEnergy}, {kByContMatch, kByFreeEnergy, kBySimilarity},
};

bool ScoreFirst(const ProbeRecord& a, const ProbeRecord& b) { return ScoreAbove(a.dScore, b.dScore); }

}  // namespace

void PickProbes(const DesignContext& ctx, DesignResult& result, int iFirst, int iEnd, int iGene,
                std::vector<std::pair<std::int32_t, std::int32_t>>* pvAligned, PickTally* pTally) {
    iFirst = std::max(iFirst, 0);
    iEnd = std::min(iEnd, static_cast<int>(result.vProbes.size()));
    if (iFirst >= iEnd || iGene < 0 || static_cast<std::size_t>(iGene) >= ctx.vGenes.size()) return;
    const DesignParams& params = ctx.params;
    const auto first = result.vProbes.begin() + iFirst, end = result.vProbes.begin() + iEnd;

    // 1. Order the run.
    if (ctx.params.bCombinedScore) {
        const double distanceScore = DistanceScore(params, INT_MAX);
        for (auto it = first; it != end; ++it) {
            ProbeRecord& r = *it;
            r.dSpecScore = CombineSpecScore(params, ContMatchScore(params, r.iMaxContMatch),
                                            SimilarityScore(params, r.iMinDistance),
                                            FreeEnergyScore(params, r.dFreeEnergy));
            r.iPickDistance = INT_MAX;
            r.dScore = CombineFinalScore(params, r.dSpecScore, distanceScore);
        }
        std::stable_sort(first, end, ScoreFirst);
    } else if (ctx.params.iSortOrder >= 0 && ctx.params.iSortOrder <= 5) {
        const SortKey* keys = kSortOrders[ctx.params.iSortOrder];
        std::stable_sort(first, end, [keys](const ProbeRecord& a, const ProbeRecord& b) {
            for (int c = 0; c < 3; ++c) {
                const int r = CompareBy(keys[c], a, b);
                if (r != 0) return r < 0;
            }
            return false;
        });
    }

    // 2. Pick status per base: 0 free, 1 blocked, 2 start of a picked probe.
    const std::vector<BaseCode>& seq = ctx.vGenes[iGene].vSequence;
    const std::int32_t n = static_cast<std::int32_t>(seq.size());
    std::vector<std::uint8_t> vStatus(static_cast<std::size_t>(n), 0);
    const std::int32_t L = ctx.params.iProbeLength;
    const double dMinDistance = ctx.limits.dMinProbeDistance;
    const std::int32_t back = static_cast<std::int32_t>(dMinDistance);

    // 3. Greedy picking. vMarked holds, in order, the records before the current one that are kept
    // and whose start has status 2: the picks (and any record sharing a pick's start).
    CEditAligner aligner;
    std::vector<int> vMarked;
    for (int i = iFirst; i < iEnd; ++i) {
        ProbeRecord& r = result.vProbes[i];
        if (!r.bKept) continue;
        const std::int32_t s = r.iStart;
        if (s < 0 || s >= n) continue;  // no bases there: never picked
        if (vStatus[s] != 0) {
            if (vStatus[s] == 2) vMarked.push_back(i);
            continue;
        }
        const std::int32_t m = std::min(L, n - s);
        bool bTooClose = false;
        for (int j : vMarked) {
            const std::int32_t sj = result.vProbes[j].iStart;
            const std::int32_t d = aligner.AlignDistance(seq.data() + s, m, seq.data() + sj, std::min(L, n - sj));
            if (pvAligned) pvAligned->emplace_back(s, sj);
            if (d < dMinDistance) {
                bTooClose = true;
                break;
            }
        }
        if (bTooClose) {
            vStatus[s] = 1;
            continue;
        }

        if (ctx.params.bCombinedScore) {
            for (int j : vMarked) {
                ProbeRecord& p = result.vProbes[j];
                const std::int32_t dist = p.iStart > s ? p.iStart - s : s - p.iStart;
                p.iPickDistance = std::min(p.iPickDistance, dist);
                p.dScore = CombineFinalScore(params, p.dSpecScore, DistanceScore(params, p.iPickDistance));
            }
        }
        // Block the neighbourhood; the starts of earlier picks keep their mark, so that a pick
        // exactly dMinProbeDistance away does not unpick them.
        for (std::int32_t q = std::max(0, s - back); q < n && q < s + dMinDistance; ++q)
            if (vStatus[q] != 2) vStatus[q] = 1;
        vStatus[s] = 2;
        vMarked.push_back(i);

        // Re-sort the records still to decide. Only earlier picks changed their scores, so the
        // rest is normally in order already and the check spares the sort.
        if (ctx.params.bCombinedScore) {
            const auto rest = result.vProbes.begin() + i + 1;
            if (!std::is_sorted(rest, end, ScoreFirst)) std::stable_sort(rest, end, ScoreFirst);
        }
    }

    // 4. Keep the picks, at most iMaxProbesPerTarget of them, in the run's order.
    std::int32_t kept = 0;
    for (auto it = first; it != end; ++it) {
        if (!it->bKept) continue;
        const bool bPicked = it->iStart >= 0 && it->iStart < n && vStatus[it->iStart] == 2;
        if (bPicked && kept < ctx.params.iMaxProbesPerTarget) {
            ++kept;
            continue;
        }
        it->bKept = 0;
        if (pTally) ++(bPicked ? pTally->nPerTargetCap : pTally->nSpacing);
    }
}

}  // namespace mirovel
