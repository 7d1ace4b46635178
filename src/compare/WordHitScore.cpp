#include "compare/WordHitScore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "compare/SparseHitScore.h"
#include "compare/WordIndex.h"

namespace mirovel {

DiagonalLayout MakeDiagonalLayout(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t n,
                                  std::int32_t L) {
    DiagonalLayout layout;
    const std::size_t nGenes = genes.size();
    layout.vBase.resize(nGenes);
    layout.vMaxStart.resize(nGenes);
    std::int64_t total = 0;
    for (std::size_t j = 0; j < nGenes; ++j) {
        layout.vBase[j] = static_cast<std::int64_t>(n + 1) * static_cast<std::int64_t>(j + 1) + index.vGeneCodes[j].iSeqOffset;
        layout.vMaxStart[j] = static_cast<std::int32_t>(genes[j].vSequence.size()) - L;
        total += static_cast<std::int64_t>(genes[j].vSequence.size());
    }
    layout.iSlots = total + static_cast<std::int64_t>(nGenes) * (n + 1);
    return layout;
}

CWordHitScores::CWordHitScores(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t iProbeLength,
                               std::int32_t iGene, HitScoreMethod method)
    : genes(genes), index(index), wordIndex(index.wordIndex), nGenes(static_cast<std::int32_t>(genes.size())),
      iQuery(iGene), iL(iProbeLength) {
    iM = iL - index.wordIndex.iWordLength;
    if (method == HitScoreMethod::kSparse) {
        pSparse = std::make_unique<CSparseHitScores>(genes, index, iProbeLength, iGene);
        return;
    }
    SetDenseQuery(iGene);
}

void CWordHitScores::SetDenseQuery(std::int32_t iGene) {
    iQuery = iGene;
    WordCodes(genes[static_cast<std::size_t>(iGene)].vSequence, index.wordIndex.iWordLength, vQueryCodes);
    pQueryCodes = vQueryCodes.data();
    n = static_cast<std::int32_t>(genes[static_cast<std::size_t>(iGene)].vSequence.size());
    iPos = -1;
    DiagonalLayout layout = MakeDiagonalLayout(genes, index, n, iL);
    vBase = std::move(layout.vBase);
    vMaxStart = std::move(layout.vMaxStart);
    vCounters.assign(static_cast<std::size_t>(layout.iSlots), 0);
}

void CWordHitScores::WantRanks(std::size_t nRanks) {
    if (pSparse) pSparse->WantRanks(nRanks);
}

void CWordHitScores::SetQuery(std::int32_t iGene) {
    if (pSparse) {
        iQuery = iGene;
        pSparse->SetQuery(iGene);
        return;
    }
    SetDenseQuery(iGene);
}

CWordHitScores::~CWordHitScores() = default;
CWordHitScores::CWordHitScores(CWordHitScores&&) noexcept = default;

std::int32_t CWordHitScores::Position() const { return pSparse ? pSparse->Position() : iPos; }

std::int32_t CWordHitScores::Score(std::int32_t j, std::int32_t t) const {
    if (pSparse) return pSparse->Score(j, t);
    return vCounters[static_cast<std::size_t>(vBase[j] + t - CurrentStart())];
}

void CWordHitScores::ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi,
                               std::int32_t iSign) {
    const std::int32_t code = pQueryCodes[x];
    if (code < 0) return;
    const std::int32_t o = x - s;
    std::int32_t weight[8];  // by u - uLo; at most seven target offsets
    for (std::int32_t u = uLo; u <= uHi; ++u) weight[u - uLo] = iSign * (iL - 10 * std::abs(u - o));
    std::int32_t* counters = vCounters.data();
    for (const WordHit& hit : wordIndex.Bucket(code)) {
        const std::int32_t j = hit.iGene;
        if (j == iQuery) continue;
        // Target start t = p - u; starts beyond length(j) - L are not kept.
        const std::int32_t uFirst = std::max(uLo, hit.iPosition - vMaxStart[j]);
        std::int32_t* diag = counters + (vBase[j] + hit.iPosition - s);  // entry of u = 0
        for (std::int32_t u = uFirst; u <= uHi; ++u) diag[-u] += weight[u - uLo];
    }
}

void CWordHitScores::Fill() {
    std::fill(vCounters.begin(), vCounters.end(), 0);
    for (std::int32_t o = 0; o <= iM; ++o) ApplyWord(o, 0, std::max(0, o - 3), std::min(iM, o + 3), +1);
}

// Pairs of a query word at offset o and a target word at offset u are counted while both offsets
// lie in 0 .. L - W; moving the window one base down lowers both by one, so a pair leaves once one
// of them has reached 0 and enters when the higher one reaches L - W.
void CWordHitScores::Step(std::int32_t s) {
    const std::int32_t near = std::min(3, iM);
    // Leaving after s: the word at offset 0 at every u, the words at offsets 1..3 at u = 0.
    ApplyWord(s, s, 0, near, -1);
    for (std::int32_t o = 1; o <= near; ++o) ApplyWord(s + o, s, 0, 0, -1);
    // Entering at s + 1: the word at offset L - W at u = L - W - 3 .. L - W, the words at offsets
    // L - W - 3 .. L - W - 1 at u = L - W.
    const std::int32_t s1 = s + 1;
    ApplyWord(s1 + iM, s1, iM - near, iM, +1);
    for (std::int32_t o = iM - near; o < iM; ++o) ApplyWord(s1 + o, s1, iM, iM, +1);
}

void CWordHitScores::AdvanceTo(std::int32_t s) {
    if (pSparse) {
        pSparse->AdvanceTo(s);
        return;
    }
    if (s < 0 || s > n - iL) return;
    if (iPos < 0 || s < iPos) {
        iPos = 0;
        if (iM >= 0) Fill();
        else std::fill(vCounters.begin(), vCounters.end(), 0);
    }
    while (iPos < s) {
        if (iM >= 0) Step(iPos);
        ++iPos;
    }
}

WordHitBest CWordHitScores::BestStart(std::int32_t j) const {
    if (pSparse) return pSparse->BestStart(j);
    if (j == iQuery) return WordHitBest{INT_MAX, -1};
    const std::int32_t last = vMaxStart[j] - 1;
    if (last < 0) return WordHitBest{INT_MIN, -1};
    const std::int32_t* c = vCounters.data() + (vBase[j] - CurrentStart());
    // The highest score first (a branch-free reduction over eight lanes), then its first start.
    std::int32_t lane[8];
    for (std::int32_t& v : lane) v = c[0];
    std::int32_t t = 0;
    for (; t + 8 <= last + 1; t += 8)
        for (int k = 0; k < 8; ++k) lane[k] = std::max(lane[k], c[t + k]);
    std::int32_t best = lane[0];
    for (int k = 1; k < 8; ++k) best = std::max(best, lane[k]);
    for (; t <= last; ++t) best = std::max(best, c[t]);
    std::int32_t bestT = 0;
    while (c[bestT] != best) ++bestT;
    return WordHitBest{best, bestT};
}

std::int32_t CWordHitScores::FillKnown(std::vector<HitRecord>& vKnown, bool bRaise) {
    if (pSparse) return pSparse->FillKnown(vKnown, bRaise);
    vKnown.resize(vBase.size());
    FillHitRow(vKnown.data());
    return INT_MIN;
}

bool CWordHitScores::LowerFloor(std::int32_t iWanted) { return pSparse ? pSparse->LowerFloor(iWanted) : false; }

std::int32_t CWordHitScores::FillPartialRow(HitRecord* pRow) {
    if (pSparse) return pSparse->FillPartialRow(pRow);
    FillHitRow(pRow);
    return INT_MIN;
}

void CWordHitScores::FillHitRow(HitRecord* pRow) {
    if (pSparse) {
        pSparse->FillHitRow(pRow);
        return;
    }
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const WordHitBest best = BestStart(j);
        pRow[j].iWordScore = best.iScore;
        pRow[j].iPosition = best.iStart;
        pRow[j].iOtherGene = j;
    }
}

}  // namespace mirovel
