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
#include "design/TranscriptStarts.h"

namespace mirovel {

namespace {

// One probe taking part in the best-window selection: its Tm and which record it is (an index
// into vProbes, or vProbes.size() plus an index into vGroupCandidates). Kept to 16 bytes: a run
// sorts one per candidate of every gene.
struct TmEntry {
    double dTm;
    std::uint32_t iEntry;
};

// Ascending Tm; a NaN Tm sorts after every number so that the order stays a strict weak ordering.
bool TmBelow(double a, double b) {
    if (b != b) return a == a;
    if (a != a) return false;
    return a < b;
}

// Number of group candidate entries that may be read.
std::size_t LiveCandidateCount(const DesignResult& result) { return result.vGroupCandidates.size(); }

// Counters for the keys keyOf(0 .. n-1): indexed by key when the keys span a small range (genes,
// groups and 8-base blocks do), else by the key's rank among the distinct keys.
class CKeyCounters {
public:
    template <class KeyOf>
    CKeyCounters(std::size_t n, const KeyOf& keyOf) {
        if (n == 0) return;
        std::int64_t hi = iLow = keyOf(0);
        for (std::size_t k = 1; k < n; ++k) {
            const std::int64_t key = keyOf(k);
            iLow = std::min(iLow, key);
            hi = std::max(hi, key);
        }
        const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(iLow) + 1;
        if (span <= 2 * n + 1024) {
            vCount.assign(static_cast<std::size_t>(span), 0);
            return;
        }
        vKeys.resize(n);
        for (std::size_t k = 0; k < n; ++k) vKeys[k] = keyOf(k);
        std::sort(vKeys.begin(), vKeys.end());
        vKeys.erase(std::unique(vKeys.begin(), vKeys.end()), vKeys.end());
        vCount.assign(vKeys.size(), 0);
    }
    std::int32_t& operator[](std::int64_t key) {
        const std::size_t i =
            vKeys.empty() ? static_cast<std::size_t>(key - iLow)
                          : static_cast<std::size_t>(std::lower_bound(vKeys.begin(), vKeys.end(), key) - vKeys.begin());
        return vCount[i];
    }

private:
    std::int64_t iLow = 0;
    std::vector<std::int64_t> vKeys;  // sorted distinct keys, when ranked
    std::vector<std::int32_t> vCount;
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

    // Every kept unique probe, then every live group candidate, in ascending Tm (equal Tm in that
    // order).
    const std::size_t nProbes = result.vProbes.size();
    const std::size_t nLive = LiveCandidateCount(result);
    // Counted first: grown by doubling, the list would hold its old and new copies at once.
    std::size_t nEntries = 0;
    for (std::size_t k = 0; k < nProbes; ++k) nEntries += result.vProbes[k].bKept ? 1 : 0;
    for (std::size_t k = 0; k < nLive; ++k) nEntries += result.vGroupCandidates[k].bSelected ? 1 : 0;
    std::vector<TmEntry> vEntries;
    vEntries.reserve(nEntries);
    for (std::size_t k = 0; k < nProbes; ++k)
        if (result.vProbes[k].bKept) vEntries.push_back({result.vProbes[k].dTm, static_cast<std::uint32_t>(k)});
    for (std::size_t k = 0; k < nLive; ++k) {
        const GroupOligo& g = result.vGroupCandidates[k];
        if (g.bSelected) vEntries.push_back({g.dTm, static_cast<std::uint32_t>(nProbes + k)});
    }
    if (vEntries.empty()) return;
    std::sort(vEntries.begin(), vEntries.end(), [](const TmEntry& a, const TmEntry& b) {
        if (TmBelow(a.dTm, b.dTm)) return true;
        if (TmBelow(b.dTm, a.dTm)) return false;
        return a.iEntry < b.iEntry;
    });
    const std::size_t E = vEntries.size();
    if (vEntries.back().dTm - vEntries.front().dTm <= ctx.params.dTmRange) return;

    // 8-base blocks numbered across the whole table: gene i starts at the sum of ceil(length / 8)
    // over the genes before it.
    std::vector<std::int64_t> vBlockOffset(ctx.vGenes.size() + 1, 0);
    for (std::size_t i = 0; i < ctx.vGenes.size(); ++i)
        vBlockOffset[i + 1] = vBlockOffset[i] + (static_cast<std::int64_t>(ctx.vGenes[i].vSequence.size()) + 7) / 8;
    // What each entry counts for: its gene (unique) or its group (group candidate), and its block.
    // Genes and groups are counted separately: groups take the odd keys, genes the even ones.
    const auto unitKey = [&](std::uint32_t e) -> std::int64_t {
        if (e < nProbes) return 2 * static_cast<std::int64_t>(result.vProbes[e].iGene);
        return 2 * static_cast<std::int64_t>(result.vGroupCandidates[e - nProbes].iGroup) + 1;
    };
    const auto blockKey = [&](std::uint32_t e) -> std::int64_t {
        const bool bGroup = e >= nProbes;
        const std::int32_t gene = bGroup ? result.vGroupCandidates[e - nProbes].iGene1 : result.vProbes[e].iGene;
        const std::int32_t start = bGroup ? result.vGroupCandidates[e - nProbes].iY1 : result.vProbes[e].iStart;
        const std::int64_t offset =
            gene >= 0 && static_cast<std::size_t>(gene) < ctx.vGenes.size() ? vBlockOffset[gene] : 0;
        return offset + start / 8;
    };
    CKeyCounters unitCount(E, [&](std::size_t k) { return unitKey(vEntries[k].iEntry); });
    CKeyCounters blockCount(E, [&](std::size_t k) { return blockKey(vEntries[k].iEntry); });

    // Slide over the windows; [lo, hi) is the window of the current start u.
    std::int64_t count = 0, spread = 0;
    const auto add = [&](std::size_t k) {
        const std::uint32_t e = vEntries[k].iEntry;
        if (unitCount[unitKey(e)]++ == 0) ++count;
        if (blockCount[blockKey(e)]++ == 0) ++spread;
    };
    const auto remove = [&](std::size_t k) {
        const std::uint32_t e = vEntries[k].iEntry;
        if (--unitCount[unitKey(e)] == 0) --count;
        if (--blockCount[blockKey(e)] == 0) --spread;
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
        const std::uint32_t e = vEntries[k].iEntry;
        const bool inside = k >= bestLo && k < bestHi;
        if (e >= nProbes) {
            if (!inside) result.vGroupCandidates[e - nProbes].bSelected = 0;
        } else if (!inside) {
            result.vProbes[e].bKept = 0;
        } else if (const std::int32_t gene = result.vProbes[e].iGene;
                   gene >= 0 && static_cast<std::size_t>(gene) < ctx.vGenes.size()) {
            result.vbyProbeFlags[static_cast<std::size_t>(gene)] = kHasUniqueProbe;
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

// A record of the run being picked, with the scores the picking works out for it, and the number
// of its gene's transcripts holding it (0 for a gene of one sequence).
struct ScoredProbe {
    ProbeRecord record;
    PickScore score;
    std::int32_t nTranscripts = 0;
};

// Probes held by more of the gene's transcripts go first, then the better score.
bool ScoreFirst(const ScoredProbe& a, const ScoredProbe& b) {
    if (a.nTranscripts != b.nTranscripts) return a.nTranscripts > b.nTranscripts;
    return ScoreAbove(a.score.dScore, b.score.dScore);
}

}  // namespace

void PickProbes(const DesignContext& ctx, DesignResult& result, int iFirst, int iEnd, int iGene,
                std::vector<std::pair<std::int32_t, std::int32_t>>* pvAligned, PickTally* pTally,
                std::vector<PickScore>* pvScores) {
    iFirst = std::max(iFirst, 0);
    iEnd = std::min(iEnd, static_cast<int>(result.vProbes.size()));
    if (iFirst >= iEnd || iGene < 0 || static_cast<std::size_t>(iGene) >= ctx.vGenes.size()) return;
    const DesignParams& params = ctx.params;
    // The run and its scores, ordered and picked here, then written back in their final order.
    std::vector<ScoredProbe> vRun;
    vRun.reserve(static_cast<std::size_t>(iEnd - iFirst));
    for (int i = iFirst; i < iEnd; ++i) vRun.push_back(ScoredProbe{result.vProbes[static_cast<std::size_t>(i)], {}, 0});
    const auto first = vRun.begin(), end = vRun.end();
    TranscriptStarts starts;
    FindTranscriptStarts(ctx, iGene, starts);
    if (starts.bLaidOut)
        for (ScoredProbe& p : vRun)
            if (p.record.iStart >= 0 && static_cast<std::size_t>(p.record.iStart) < starts.vCount.size())
                p.nTranscripts = starts.vCount[static_cast<std::size_t>(p.record.iStart)];

    // 1. Order the run.
    if (ctx.params.bCombinedScore) {
        const double distanceScore = DistanceScore(params, INT_MAX);
        for (ScoredProbe& p : vRun) {
            const ProbeRecord& r = p.record;
            p.score.dSpecScore = CombineSpecScore(params, ContMatchScore(params, r.iMaxContMatch),
                                                  SimilarityScore(params, r.iMinDistance),
                                                  FreeEnergyScore(params, r.dFreeEnergy));
            p.score.iPickDistance = INT_MAX;
            p.score.dScore = CombineFinalScore(params, p.score.dSpecScore, distanceScore);
        }
        std::stable_sort(first, end, ScoreFirst);
    } else if (ctx.params.iSortOrder >= 0 && ctx.params.iSortOrder <= 5) {
        const SortKey* keys = kSortOrders[ctx.params.iSortOrder];
        std::stable_sort(first, end, [keys](const ScoredProbe& a, const ScoredProbe& b) {
            if (a.nTranscripts != b.nTranscripts) return a.nTranscripts > b.nTranscripts;
            for (int c = 0; c < 3; ++c) {
                const int r = CompareBy(keys[c], a.record, b.record);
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
    std::vector<std::size_t> vMarked;
    for (std::size_t i = 0; i < vRun.size(); ++i) {
        const ProbeRecord& r = vRun[i].record;
        if (!r.bKept) continue;
        const std::int32_t s = r.iStart;
        if (s < 0 || s >= n) continue;  // no bases there: never picked
        if (vStatus[s] != 0) {
            if (vStatus[s] == 2) vMarked.push_back(i);
            continue;
        }
        const std::int32_t m = std::min(L, n - s);
        bool bTooClose = false;
        for (std::size_t j : vMarked) {
            const std::int32_t sj = vRun[j].record.iStart;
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
            for (std::size_t j : vMarked) {
                PickScore& p = vRun[j].score;
                const std::int32_t sj = vRun[j].record.iStart;
                const std::int32_t dist = sj > s ? sj - s : s - sj;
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
            const auto rest = vRun.begin() + static_cast<std::ptrdiff_t>(i) + 1;
            if (!std::is_sorted(rest, end, ScoreFirst)) std::stable_sort(rest, end, ScoreFirst);
        }
    }

    // 4. Keep the picks, at most iMaxProbesPerTarget of them, in the run's order.
    std::int32_t kept = 0;
    for (ScoredProbe& p : vRun) {
        ProbeRecord& r = p.record;
        if (!r.bKept) continue;
        const bool bPicked = r.iStart >= 0 && r.iStart < n && vStatus[r.iStart] == 2;
        if (bPicked && kept < ctx.params.iMaxProbesPerTarget) {
            ++kept;
            continue;
        }
        r.bKept = 0;
        if (pTally) ++(bPicked ? pTally->nPerTargetCap : pTally->nSpacing);
    }
    for (std::size_t k = 0; k < vRun.size(); ++k)
        result.vProbes[static_cast<std::size_t>(iFirst) + k] = vRun[k].record;
    if (pvScores) {
        pvScores->clear();
        for (const ScoredProbe& p : vRun) pvScores->push_back(p.score);
    }
}

}  // namespace mirovel
