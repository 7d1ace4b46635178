#include "compare/SparseHitScore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "compare/WordIndex.h"
#include "core/MirovelDoc.h"

namespace mirovel {

namespace {

// A floor is set from a whole row so that the genes down to this rank are listed at that start:
// the group pass walks the top ranks and a few more.
constexpr std::size_t kListedRanks = 12;
// Share of the screen's lowest passing score used as the floor, so that the best score may drop
// by about a third before a row no longer decides.
constexpr double kFloorShare = 0.6;

// Highest score among the raw counters c[0 .. last] and its first start. The listed bit is set
// on every value before comparing, so that it never breaks a tie.
WordHitBest ScanBest(const std::int32_t* c, std::int32_t last) {
    std::int32_t lane[8];
    for (std::int32_t& v : lane) v = c[0] | 1;
    std::int32_t t = 0;
    for (; t + 8 <= last + 1; t += 8)
        for (int k = 0; k < 8; ++k) lane[k] = std::max(lane[k], c[t + k] | 1);
    std::int32_t best = lane[0];
    for (int k = 1; k < 8; ++k) best = std::max(best, lane[k]);
    for (; t <= last; ++t) best = std::max(best, c[t] | 1);
    std::int32_t bestT = 0;
    while ((c[bestT] | 1) != best) ++bestT;
    return WordHitBest{best >> 1, bestT};
}

}  // namespace

CSparseHitScores::CSparseHitScores(const CMirovelDoc& doc, std::int32_t iGene)
    : wordIndex(doc.vWordIndex), iQuery(iGene) {
    const std::vector<GeneRecord>& genes = doc.vGenes;
    const GeneRecord& query = genes[static_cast<std::size_t>(iGene)];
    pQueryCodes = query.vWordCode.data();
    n = static_cast<std::int32_t>(query.vSequence.size());
    iL = doc.iProbeLength;
    iM = iL - doc.vWordIndex.iWordLength;
    const std::size_t nGenes = genes.size();
    vBase.resize(nGenes);
    vMaxStart.resize(nGenes);
    std::int64_t total = 0;
    for (std::size_t j = 0; j < nGenes; ++j) {
        vBase[j] = static_cast<std::int64_t>(n + 1) * static_cast<std::int64_t>(j + 1) + genes[j].iSeqOffset;
        vMaxStart[j] = static_cast<std::int32_t>(genes[j].vSequence.size()) - iL;
        total += static_cast<std::int64_t>(genes[j].vSequence.size());
    }
    vCounters.assign(static_cast<std::size_t>(total + static_cast<std::int64_t>(nGenes) * (n + 1)), 0);
    vTop.resize(nGenes);
    vTopStamp.assign(nGenes, -1);
}

void CSparseHitScores::ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi,
                                 std::int32_t iSign) {
    const std::int32_t code = pQueryCodes[x];
    if (code < 0) return;
    const std::int32_t o = x - s;
    std::int32_t step[8];  // twice the weight, by u - uLo; at most seven target offsets
    for (std::int32_t u = uLo; u <= uHi; ++u) step[u - uLo] = 2 * iSign * (iL - 10 * std::abs(u - o));
    const std::int32_t listAt = iListAt;
    std::int32_t* counters = vCounters.data();
    for (const WordHit& hit : wordIndex.Bucket(code)) {
        const std::int32_t j = hit.iGene;
        if (j == iQuery) continue;
        // Target start t = p - u; starts beyond length(j) - L are not kept.
        const std::int32_t uFirst = std::max(uLo, hit.iPosition - vMaxStart[static_cast<std::size_t>(j)]);
        std::int32_t* diag = counters + (vBase[static_cast<std::size_t>(j)] + hit.iPosition - s);  // u = 0
        for (std::int32_t u = uFirst; u <= uHi; ++u) {
            std::int32_t raw = diag[-u] + step[u - uLo];
            if (raw >= listAt && (raw & 1) == 0) {
                raw |= 1;
                vListed.push_back(Listed{j, hit.iPosition - u - s});
            }
            diag[-u] = raw;
        }
    }
}

void CSparseHitScores::Fill() {
    std::fill(vCounters.begin(), vCounters.end(), 0);
    vListed.clear();
    for (std::int32_t o = 0; o <= iM; ++o) ApplyWord(o, 0, std::max(0, o - 3), std::min(iM, o + 3), +1);
}

// Same word pairs as the dense table: a pair leaves once its query or target offset has reached 0
// and enters when the higher one reaches L - W.
void CSparseHitScores::Step(std::int32_t s) {
    const std::int32_t near = std::min(3, iM);
    ApplyWord(s, s, 0, near, -1);
    for (std::int32_t o = 1; o <= near; ++o) ApplyWord(s + o, s, 0, 0, -1);
    const std::int32_t s1 = s + 1;
    ApplyWord(s1 + iM, s1, iM - near, iM, +1);
    for (std::int32_t o = iM - near; o < iM; ++o) ApplyWord(s1 + o, s1, iM, iM, +1);
}

void CSparseHitScores::AdvanceTo(std::int32_t s) {
    if (s < 0 || s > n - iL) return;
    if (iPos < 0 || s < iPos) {
        iPos = 0;
        if (iM >= 0) Fill();
    }
    while (iPos < s) {
        if (iM >= 0) Step(iPos);
        ++iPos;
    }
}

WordHitBest CSparseHitScores::BestStart(std::int32_t j) const {
    if (j == iQuery) return WordHitBest{INT_MAX, -1};
    const std::int32_t last = vMaxStart[static_cast<std::size_t>(j)] - 1;
    if (last < 0) return WordHitBest{INT_MIN, -1};
    if (iM < 0) return WordHitBest{0, 0};  // no word in a window: every counter is 0
    return ScanBest(vCounters.data() + (vBase[static_cast<std::size_t>(j)] - CurrentStart()), last);
}

void CSparseHitScores::FillRowFromScans(HitRecord* pRow) const {
    const std::int32_t nGenes = static_cast<std::int32_t>(vBase.size());
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const WordHitBest best = BestStart(j);
        pRow[j].iWordScore = best.iScore;
        pRow[j].iPosition = best.iStart;
        pRow[j].iOtherGene = j;
    }
}

// The floor for the rows to come, from the whole row at this start: a share of the lowest score
// that passes the screen against this row's best, and no higher than the score of the gene at
// rank kListedRanks. Lowering it lists every counter that now reaches it; raising it lets the
// next read drop the listed counters below it.
void CSparseHitScores::SetFloor(const HitRecord* pRow) {
    vScratch.clear();
    const std::int32_t nGenes = static_cast<std::int32_t>(vBase.size());
    for (std::int32_t j = 0; j < nGenes; ++j)
        if (j != iQuery && pRow[j].iWordScore != INT_MIN) vScratch.push_back(pRow[j].iWordScore);
    if (vScratch.empty()) return;
    const std::size_t k = std::min(kListedRanks, vScratch.size()) - 1;
    std::nth_element(vScratch.begin(), vScratch.begin() + static_cast<std::ptrdiff_t>(k), vScratch.end(),
                     std::greater<std::int32_t>());
    const std::int32_t ranked = vScratch[k];
    const double best = static_cast<double>(*std::max_element(vScratch.begin(), vScratch.end()));
    const double lowestPassing = std::max(0.9 * best, best - 200.0);
    const double floor = std::min(kFloorShare * lowestPassing, static_cast<double>(ranked));
    const std::int32_t H = floor < 1.0 ? 1 : static_cast<std::int32_t>(std::floor(floor));
    if (H >= iFloor) {
        iFloor = H;
        iListAt = 2 * H;
        return;
    }
    iFloor = H;
    iListAt = 2 * H;
    const std::int32_t s = CurrentStart();
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const std::int32_t last = vMaxStart[static_cast<std::size_t>(j)] - 1;
        if (j == iQuery || last < 0) continue;
        // Every diagonal of gene j whose start is scanned now or later: -n .. last - s.
        const std::int64_t base = vBase[static_cast<std::size_t>(j)];
        std::int32_t* c = vCounters.data() + base;
        for (std::int32_t d = -n; d <= last - s; ++d) {
            if (c[d] >= iListAt && (c[d] & 1) == 0) {
                c[d] |= 1;
                vListed.push_back(Listed{j, d});
            }
        }
    }
}

void CSparseHitScores::FillHitRow(HitRecord* pRow) {
    FillRowFromScans(pRow);
    if (iM >= 0) SetFloor(pRow);
}

std::int32_t CSparseHitScores::FillPartialRow(HitRecord* pRow) {
    if (iM < 0 || iFloor == INT_MAX) {
        FillHitRow(pRow);
        return INT_MIN;
    }
    ++iRound;
    vTopGenes.clear();
    const std::int32_t s = CurrentStart();
    std::size_t end = vListed.size();
    for (std::size_t i = 0; i < end;) {
        const Listed e = vListed[i];
        const std::size_t gene = static_cast<std::size_t>(e.iGene);
        std::int32_t& raw = vCounters[static_cast<std::size_t>(vBase[gene] + e.iDiag)];
        if (raw < iListAt) {  // fell below the floor: unlisted, listed again when it comes back
            raw &= ~1;
            vListed[i] = vListed[--end];
            continue;
        }
        const std::int32_t t = e.iDiag + s;
        if (t >= vMaxStart[gene]) {  // past the last scanned start for good: keeps its bit
            vListed[i] = vListed[--end];
            continue;
        }
        ++i;
        if (t < 0) continue;
        const std::int32_t v = raw >> 1;
        WordHitBest& top = vTop[gene];
        if (vTopStamp[gene] != iRound) {
            vTopStamp[gene] = iRound;
            vTopGenes.push_back(e.iGene);
            top = WordHitBest{v, t};
        } else if (v > top.iScore || (v == top.iScore && t < top.iStart)) {
            top = WordHitBest{v, t};
        }
    }
    vListed.resize(end);

    const std::int32_t nGenes = static_cast<std::int32_t>(vBase.size());
    for (std::int32_t j = 0; j < nGenes; ++j) {
        HitRecord& r = pRow[j];
        r.iOtherGene = j;
        r.iPosition = -1;
        if (j == iQuery) r.iWordScore = INT_MAX;
        else if (vMaxStart[static_cast<std::size_t>(j)] - 1 < 0) r.iWordScore = INT_MIN;
        else r.iWordScore = iFloor - 1;
    }
    for (const std::int32_t j : vTopGenes) {
        pRow[j].iWordScore = vTop[static_cast<std::size_t>(j)].iScore;
        pRow[j].iPosition = vTop[static_cast<std::size_t>(j)].iStart;
    }
    return iFloor;
}

}  // namespace mirovel
