#include "compare/ScreenSweep.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirovel {

namespace {

// Bytes before and after the diagonal counts, so that the 13 around any diagonal (and the 16
// bytes from 6 before it) are read and written without a bounds test.
constexpr std::int64_t kPad = 16;
constexpr std::int32_t kBlockBits = 5;  // blocks of 32 starts (and of 32 query positions)
// The counts of a diagonal in both blocks' arrays hold the matches of two blocks of M + 7 target
// positions, and their sum must fit a byte: M + 7 <= 127, windows of at most 121 words.
constexpr std::int32_t kMostWindowWords = 121;

// Matches on the 13 diagonals x[-6] .. x[6] and y[-6] .. y[6] (this block's counts and the other
// block's), read before x[0] rises by one. The count rises by a write of the same 16 bytes: a
// later read at the same diagonal (a run of matches on it) then takes them straight from that
// write, where a one-byte write would make it wait for the write to land.
inline std::int32_t Around13ThenRaise(std::uint8_t* x, const std::uint8_t* y) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x - 6));
    const __m128i others = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y - 6));
    const __m128i mask = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    const __m128i one = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(_mm_add_epi8(bytes, others), mask), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x - 6), _mm_add_epi8(bytes, one));
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
#else
    std::int32_t sum = 0;
    for (int i = -6; i <= 6; ++i) sum += x[i] + y[i];
    ++x[0];
    return sum;
#endif
}

// The lowest score that passes the screen against best (best >= 1).
std::int32_t LowestPassing(std::int32_t best) {
    std::int64_t x = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(0.9 * static_cast<double>(best))),
                                            static_cast<std::int64_t>(best) - 200);
    while (PassesHitScreen(static_cast<std::int32_t>(x - 1), best)) --x;
    while (!PassesHitScreen(static_cast<std::int32_t>(x), best)) ++x;
    return static_cast<std::int32_t>(x);
}

// A floor below most of the thresholds given (not empty): three quarters of the tenth lowest
// share, at least 1.
std::int32_t FloorBelowMost(std::vector<std::int32_t>& thresholds) {
    const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(thresholds.size() / 10);
    std::nth_element(thresholds.begin(), thresholds.begin() + k, thresholds.end());
    return std::max(1, thresholds[static_cast<std::size_t>(k)] * 3 / 4);
}

}  // namespace

CScreenSweep::CScreenSweep(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t iProbeLength)
    : genes(genes), index(index) {
    W = index.wordIndex.iWordLength;
    iL = iProbeLength;
    iM = iL - W;
    for (int k = -3; k <= 3; ++k) {
        iWeight[k + 3] = iL - 10 * std::abs(k);
        iPositiveWeight[k + 3] = std::max(0, iWeight[k + 3]);
    }
}

bool CScreenSweep::Serves(std::int32_t iWordLength, std::int32_t iProbeLength) {
    return iWordLength >= 1 && iWordLength <= kLongestWord && iProbeLength >= iWordLength &&
           iProbeLength - iWordLength + 1 <= kMostWindowWords;
}

// Sets the object to the genes of vBatch (their bases one after another, gene k's start s at
// vBatch[k].iBase + s) and their wanted starts, all with a threshold of 1; false when none is
// wanted (or the lengths are not served).
bool CScreenSweep::Start(const std::vector<const std::vector<bool>*>& vpWanted, std::int32_t nRanks) {
    nTop = nRanks;
    std::int64_t iBase = 0;
    nStarts = 0;
    for (std::size_t k = 0; k < vBatch.size(); ++k) {
        BatchGene& gene = vBatch[k];
        const std::int32_t n = static_cast<std::int32_t>(genes[static_cast<std::size_t>(gene.iGene)].vSequence.size());
        gene.iBase = static_cast<std::int32_t>(iBase);
        gene.nStarts = static_cast<std::int32_t>(
            std::min<std::size_t>(vpWanted[k]->size(), static_cast<std::size_t>(std::max(n - iL + 1, 0))));
        if (gene.nStarts > 0) nStarts = gene.iBase + gene.nStarts;
        iBase += n;
    }
    // Where each gene of a run begins (-1: not in the run).
    if (vBaseOf.size() != genes.size()) vBaseOf.assign(genes.size(), -1);
    for (const std::int32_t g : vBaseSet) vBaseOf[static_cast<std::size_t>(g)] = -1;
    vBaseSet.clear();
    for (const BatchGene& gene : vBatch) {
        vBaseOf[static_cast<std::size_t>(gene.iGene)] = gene.iBase;
        vBaseSet.push_back(gene.iGene);
    }
    vBest.assign(static_cast<std::size_t>(nStarts), 0);
    vWanted.assign(static_cast<std::size_t>(nStarts), 0);
    vThreshold.assign(static_cast<std::size_t>(nStarts), kNotWanted);
    vStartGene.assign(static_cast<std::size_t>(nStarts), -1);
    vRowStart.assign(static_cast<std::size_t>(nStarts) + 1, 0);
    vRows.clear();
    vFound.clear();
    if (!Serves(W, iL) || nStarts == 0) return false;
    bool bAny = false;
    for (std::size_t k = 0; k < vBatch.size(); ++k) {
        const BatchGene& gene = vBatch[k];
        for (std::int32_t s = 0; s < gene.nStarts; ++s) {
            const std::size_t is = static_cast<std::size_t>(gene.iBase + s);
            vStartGene[is] = gene.iGene;
            if ((*vpWanted[k])[static_cast<std::size_t>(s)]) {
                vWanted[is] = 1;
                vThreshold[is] = 1;
                bAny = true;
            }
        }
    }
    if (!bAny) return false;
    if (nTop > 0) {
        vTopScores.assign(static_cast<std::size_t>(nStarts) * static_cast<std::size_t>(nTop), 0);
        vTopCount.assign(static_cast<std::size_t>(nStarts), 0);
    }
    SetUpQuery();
    return true;
}

void CScreenSweep::Run(std::int32_t iGene, const std::vector<bool>& vbWanted, const StopFlag* pStop) {
    iQuery = iGene;
    vBatch.assign(1, BatchGene{iGene, 0, 0});
    vpBatchWanted.assign(1, &vbWanted);
    if (Start(vpBatchWanted, 0)) RunScreen(pStop);
}

void CScreenSweep::RunBatch(const std::vector<std::int32_t>& vGenes, const std::vector<std::vector<bool>>& vWanted,
                            const StopFlag* pStop) {
    // Each gene of the batch is swept against the others too: its own starts skip it as they
    // are scored (vStartGene).
    iQuery = -1;
    vBatch.clear();
    vpBatchWanted.clear();
    for (std::size_t k = 0; k < vGenes.size(); ++k) {
        vBatch.push_back(BatchGene{vGenes[k], 0, 0});
        vpBatchWanted.push_back(&vWanted[k]);
    }
    try {
        if (Start(vpBatchWanted, 0)) RunScreen(pStop);
    } catch (...) {
        vBatch.clear();  // a stopped run holds no gene's rows
        throw;
    }
}

std::int32_t CScreenSweep::StartOf(std::int32_t iGene) const {
    for (const BatchGene& gene : vBatch)
        if (gene.iGene == iGene) return gene.iBase;
    return -1;
}

// Run and RunBatch once the object is set to the genes.
void CScreenSweep::RunScreen(const StopFlag* pStop) {

    // First with the floor the last gene's thresholds suggest; the starts whose passing scores may
    // lie below it are swept again from a floor of 1.
    const std::int32_t iFloor = iNextFloor;
    Sweep(iFloor, pStop);
    if (iFloor > 1) {
        bool bAgain = false;
        for (std::int32_t s = 0; s < nStarts; ++s) {
            const std::size_t is = static_cast<std::size_t>(s);
            if (!vWanted[is]) continue;
            if (PassesHitScreen(iFloor - 1, vBest[is])) {
                vThreshold[is] = 1;
                vBest[is] = 0;
                bAgain = true;
                ++counts.nSweptAgain;
            } else {
                vThreshold[is] = kNotWanted;
            }
        }
        if (bAgain) SweepAgain(pStop);
    }
    // The next gene starts from a floor below most of this gene's thresholds: three quarters of
    // the tenth lowest share.
    std::vector<std::int32_t>& lowest = vScratch;
    lowest.clear();
    for (std::int32_t s = 0; s < nStarts; ++s)
        if (vWanted[static_cast<std::size_t>(s)] && vBest[static_cast<std::size_t>(s)] > 0)
            lowest.push_back(LowestPassing(vBest[static_cast<std::size_t>(s)]));
    if (!lowest.empty()) {
        // The lowest of the last genes' floors: after a gene of high scores (a family member) the
        // next one would otherwise sweep most of its starts twice.
        std::rotate(iLastFloors, iLastFloors + 1, iLastFloors + kFloorsKept);
        iLastFloors[kFloorsKept - 1] = FloorBelowMost(lowest);
        iNextFloor = *std::min_element(iLastFloors, iLastFloors + kFloorsKept);
    }
    Rows();
    for (std::int32_t s = 0; s < nStarts; ++s) {
        if (!vWanted[static_cast<std::size_t>(s)]) continue;
        if (vBest[static_cast<std::size_t>(s)] > 0) ++counts.nDecided;
        else ++counts.nUndecided;
    }
}

void CScreenSweep::RunTop(std::int32_t iGene, const std::vector<bool>& vbWanted, std::int32_t nRanks,
                          const StopFlag* pStop) {
    iQuery = iGene;
    vBatch.assign(1, BatchGene{iGene, 0, 0});
    vpBatchWanted.assign(1, &vbWanted);
    if (!Start(vpBatchWanted, std::max(1, nRanks))) return;
    // The thresholds rise once nRanks genes are found at a start. First from the floor the last
    // gene's thresholds suggest: a start with fewer genes at or above it is swept again from 1.
    const std::int32_t iFloor = iNextTopFloor;
    Sweep(iFloor, pStop);
    if (iFloor > 1) {
        std::vector<std::int32_t>& kept = vKeptThreshold;  // of the starts that found their ranks
        kept = vThreshold;
        bool bAgain = false;
        for (std::int32_t s = 0; s < nStarts; ++s) {
            const std::size_t is = static_cast<std::size_t>(s);
            if (!vWanted[is]) continue;
            if (vTopCount[is] < nTop) {
                vThreshold[is] = 1;
                vTopCount[is] = 0;
                bAgain = true;
                ++counts.nSweptAgain;
            } else {
                vThreshold[is] = kNotWanted;
            }
        }
        if (bAgain) SweepAgain(pStop);
        for (std::int32_t s = 0; s < nStarts; ++s) {
            const std::size_t is = static_cast<std::size_t>(s);
            if (vWanted[is] && kept[is] != kNotWanted && vThreshold[is] == kNotWanted) vThreshold[is] = kept[is];
        }
    }
    // The next gene's floor: three quarters of the tenth lowest threshold of the starts that found
    // their ranks.
    std::vector<std::int32_t>& lowest = vScratch;
    lowest.clear();
    for (std::int32_t s = 0; s < nStarts; ++s)
        if (vWanted[static_cast<std::size_t>(s)] && vTopCount[static_cast<std::size_t>(s)] >= nTop)
            lowest.push_back(vThreshold[static_cast<std::size_t>(s)]);
    if (!lowest.empty()) iNextTopFloor = FloorBelowMost(lowest);
    Rows();
    nTop = 0;
}

// The second sweep, from a floor of 1, of the starts whose threshold is 1 (the others
// kNotWanted): only they keep what it finds, and only the query positions in their windows are
// looked up.
void CScreenSweep::SweepAgain(const StopFlag* pStop) {
    vFound.erase(std::remove_if(vFound.begin(), vFound.end(),
                                [&](const Found& f) { return vThreshold[static_cast<std::size_t>(f.iStart)] != kNotWanted; }),
                 vFound.end());
    IndexQuery();
    Sweep(1, pStop);
}

// The rows: the genes found per start in gene order (they were found gene after gene), those that
// pass against the start's best (Run) or reach its last threshold (RunTop).
void CScreenSweep::Rows() {
    std::vector<std::int32_t> cursor(static_cast<std::size_t>(nStarts) + 1, 0);
    std::vector<std::uint8_t> keep(vFound.size(), 0);
    for (std::size_t i = 0; i < vFound.size(); ++i) {
        const Found& f = vFound[i];
        const std::size_t is = static_cast<std::size_t>(f.iStart);
        if (nTop > 0 ? f.iScore >= vThreshold[is] : PassesHitScreen(f.iScore, vBest[is])) {
            keep[i] = 1;
            ++cursor[is + 1];
        }
    }
    for (std::int32_t s = 0; s < nStarts; ++s) cursor[static_cast<std::size_t>(s) + 1] += cursor[static_cast<std::size_t>(s)];
    vRowStart = cursor;
    vRows.resize(static_cast<std::size_t>(cursor.back()));
    for (std::size_t i = 0; i < vFound.size(); ++i) {
        if (!keep[i]) continue;
        const Found& f = vFound[i];
        vRows[static_cast<std::size_t>(cursor[static_cast<std::size_t>(f.iStart)]++)] =
            HitRecord{f.iScore, f.iTarget, f.iGene, 0};
    }
}

// The query's words by code: those at positions in the window of a start with a threshold.
void CScreenSweep::IndexQuery() {
    const std::int32_t qLast = nStarts - 1 + iM;  // last query position of a window
    // Per position, whether a start q - M .. q has a threshold (a running count of such starts).
    std::vector<std::uint8_t>& inWindow = vInWindow;
    inWindow.assign(static_cast<std::size_t>(qLast) + 1, 0);
    std::int32_t nOpen = 0;
    for (std::int32_t q = 0; q <= qLast; ++q) {
        if (q < nStarts && vThreshold[static_cast<std::size_t>(q)] != kNotWanted) ++nOpen;
        if (q - iM - 1 >= 0 && vThreshold[static_cast<std::size_t>(q - iM - 1)] != kNotWanted) --nOpen;
        inWindow[static_cast<std::size_t>(q)] = nOpen > 0;
    }
    vCodeStart.assign((std::size_t{1} << (2 * W)) + 2, 0);
    for (std::int32_t q = 0; q <= qLast; ++q)
        if (vCodes[static_cast<std::size_t>(q)] >= 0 && inWindow[static_cast<std::size_t>(q)])
            ++vCodeStart[static_cast<std::size_t>(vCodes[static_cast<std::size_t>(q)]) + 1];
    for (std::size_t c = 1; c < vCodeStart.size(); ++c) vCodeStart[c] += vCodeStart[c - 1];
    vQueryPos.resize(static_cast<std::size_t>(vCodeStart.back()));
    vScratch.assign(vCodeStart.begin(), vCodeStart.end() - 1);
    for (std::int32_t q = 0; q <= qLast; ++q) {
        const std::int32_t c = vCodes[static_cast<std::size_t>(q)];
        if (c >= 0 && inWindow[static_cast<std::size_t>(q)]) vQueryPos[static_cast<std::size_t>(vScratch[static_cast<std::size_t>(c)]++)] = q;
    }
    iListedLo = 0;
    iListedHi = 0;
    if (!vQueryPos.empty()) {
        iListedLo = *std::min_element(vQueryPos.begin(), vQueryPos.end());
        iListedHi = *std::max_element(vQueryPos.begin(), vQueryPos.end());
    }
    const std::size_t nCodes = vCodeStart.size() - 1;
    vCodeCount.resize(nCodes);
    // A run of a few long genes lists about as many matches per target position as it has genes:
    // eight are written at a time there. Where the codes hold many more (runs of short genes), most
    // positions take the loop past them either way, and four do better.
    iListedAtOnce = vBatch.size() > 1 && vQueryPos.size() <= 6 * nCodes ? 8 : 4;
    const std::size_t nAtOnce = static_cast<std::size_t>(iListedAtOnce);
    vFirstListed.assign(nAtOnce * nCodes, 0);
    iMostPerPosition = iListedAtOnce;
    for (std::size_t c = 0; c < nCodes; ++c) {
        vCodeCount[c] = vCodeStart[c + 1] - vCodeStart[c];
        iMostPerPosition = std::max(iMostPerPosition, vCodeCount[c]);
        for (std::int32_t i = 0; i < std::min(vCodeCount[c], iListedAtOnce); ++i)
            vFirstListed[nAtOnce * c + static_cast<std::size_t>(i)] = vQueryPos[static_cast<std::size_t>(vCodeStart[c] + i)];
    }
}

// The query's word codes (those of the batch's genes one after another: no word runs from one
// gene into the next) and index, and the tables sized for it.
void CScreenSweep::SetUpQuery() {
    const std::int32_t qLast = nStarts - 1 + iM;  // last query position of a window
    if (vBatch.size() == 1) {
        WordCodes(genes[static_cast<std::size_t>(vBatch[0].iGene)].vSequence, W, vCodes);
    } else {
        vCodes.clear();
        for (const BatchGene& gene : vBatch) {
            WordCodes(genes[static_cast<std::size_t>(gene.iGene)].vSequence, W, vTargetCodes);
            vCodes.insert(vCodes.end(), vTargetCodes.begin(), vTargetCodes.end());
        }
    }
    IndexQuery();

    const std::size_t nBlocks = (static_cast<std::size_t>(nStarts) + 31) >> kBlockBits;
    vBlockMin.assign(nBlocks, kNotWanted);
    vBlockDirty.assign(nBlocks, 1);
    vQueryMin.assign((static_cast<std::size_t>(qLast) >> kBlockBits) + 1, kNotWanted);

    std::size_t iLongest = 0;
    for (const GeneRecord& g : genes) iLongest = std::max(iLongest, g.vSequence.size());
    const std::size_t nCount = iLongest + static_cast<std::size_t>(qLast) + 2 * kPad + 2;
    if (iCountStride < nCount) {
        vCount.assign(2 * nCount, 0);
        iCountStride = nCount;
    }
    iCountZero = kPad + qLast + 1;
    vPairScore.resize(static_cast<std::size_t>(nStarts));
    vPairTarget.resize(static_cast<std::size_t>(nStarts));
}

// One sweep over every other gene for the starts with a threshold (the others kNotWanted), whose
// thresholds start from iFloor.
void CScreenSweep::Sweep(std::int32_t iFloor, const StopFlag* pStop) {
    iPassFloor = std::max(1, iFloor);
    for (std::int32_t s = 0; s < nStarts; ++s)
        if (vThreshold[static_cast<std::size_t>(s)] != kNotWanted) vThreshold[static_cast<std::size_t>(s)] = iPassFloor;
    std::fill(vBlockDirty.begin(), vBlockDirty.end(), 1);
    bDirty = true;
    UpdateBlockMins();
    vPairStamp.assign(static_cast<std::size_t>(nStarts), -1);
    vTouched.clear();
    const std::int32_t nGenes = static_cast<std::int32_t>(genes.size());
    for (std::int32_t j = 0; j < nGenes; ++j) {
        // Between genes the counts are all zero again: a stop leaves the object ready for a run.
        if ((j & 63) == 0) ThrowIfStopped(pStop);
        if (j == iQuery) continue;
        SweepGene(j);
        Settle(j);
    }
}

void CScreenSweep::Row(std::int32_t s, std::vector<HitRecord>& row) const {
    const std::size_t i = static_cast<std::size_t>(s);
    row.assign(vRows.begin() + vRowStart[i], vRows.begin() + vRowStart[i + 1]);
}

// The lowest threshold per block of starts, and per block of query positions over the starts whose
// windows reach into it (a lower bound of the lowest threshold of any one position's starts).
void CScreenSweep::UpdateBlockMins() {
    if (!bDirty) return;
    bDirty = false;
    const std::size_t nBlocks = vBlockMin.size();
    for (std::size_t b = 0; b < nBlocks; ++b) {
        if (!vBlockDirty[b]) continue;
        vBlockDirty[b] = 0;
        const std::size_t from = b << kBlockBits;
        const std::size_t to = std::min(from + 32, static_cast<std::size_t>(nStarts));
        std::int32_t m = kNotWanted;
        for (std::size_t s = from; s < to; ++s) m = std::min(m, vThreshold[s]);
        vBlockMin[b] = m;
    }
    // Position q serves starts q - M .. q: blocks (qb * 32 - M) / 32 .. qb.
    for (std::size_t qb = 0; qb < vQueryMin.size(); ++qb) {
        const std::int64_t lo = std::max<std::int64_t>(0, (static_cast<std::int64_t>(qb) * 32 - iM) >> kBlockBits);
        const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(qb), static_cast<std::int64_t>(nBlocks) - 1);
        std::int32_t m = kNotWanted;
        for (std::int64_t b = lo; b <= hi; ++b) m = std::min(m, vBlockMin[static_cast<std::size_t>(b)]);
        vQueryMin[qb] = m;
    }
    iLowestThreshold = kNotWanted;
    for (const std::int32_t m : vBlockMin) iLowestThreshold = std::min(iLowestThreshold, m);
}

// Appends the matches of target positions pFrom .. pTo (word codes tc, 4^W where no word starts) at
// k, in position order; returns the new end. The buffer holds room for them (iMostPerPosition per
// position, and AtOnce more). The first AtOnce query positions of a code are written whole, AtOnce / 4
// 16-byte stores of diagonals and as many of query positions, and the end moved by their number.
template <int AtOnce, typename Code>
std::size_t CScreenSweep::ListMatches(const Code* tc, std::int32_t pFrom, std::int32_t pTo, std::size_t k) {
    const std::int32_t* first = vFirstListed.data();
    const std::int32_t* number = vCodeCount.data();
    std::int32_t* outDiag = vMatchDiag.data();
    std::int32_t* outQuery = vMatchQuery.data();
    for (std::int32_t p = pFrom; p <= pTo; ++p) {
        const std::size_t c = tc[p];
        const std::int32_t* f = first + AtOnce * c;
#if defined(__SSE2__)
        const __m128i pp = _mm_set1_epi32(p);
        for (int i = 0; i < AtOnce; i += 4) {
            const __m128i q4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outDiag + k + i), _mm_sub_epi32(pp, q4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outQuery + k + i), q4);
        }
#else
        for (int i = 0; i < AtOnce; ++i) {
            outDiag[k + static_cast<std::size_t>(i)] = p - f[i];
            outQuery[k + static_cast<std::size_t>(i)] = f[i];
        }
#endif
        const std::int32_t m = number[c];
        if (m <= AtOnce) {
            k += static_cast<std::size_t>(m);
            continue;
        }
        k += AtOnce;
        for (std::int32_t i = vCodeStart[c] + AtOnce; i < vCodeStart[c + 1]; ++i) {
            const std::int32_t q = vQueryPos[static_cast<std::size_t>(i)];
            outDiag[k] = p - q;
            outQuery[k++] = q;
        }
    }
    return k;
}

// Walks the matches of gene j in target position order, counting those of the last blocks per
// diagonal. A match whose box bound reaches the threshold marks the boxes around it (per diagonal,
// the starts whose windows hold it); once the gene's matches are all listed, the marked boxes are
// scored, each run of them on a diagonal once.
void CScreenSweep::SweepGene(std::int32_t j) {
    const std::vector<BaseCode>& seq = genes[static_cast<std::size_t>(j)].vSequence;
    const std::int32_t len = static_cast<std::int32_t>(seq.size());
    const std::int32_t tMax = len - iL - 1;  // last scanned target start
    if (tMax < 0 || iLowestThreshold == kNotWanted) return;
    iStamp = j;
    // Gene j of a run meets its own query positions: the matches there serve only its own starts,
    // which skip it, so they mark nothing (a copy of the gene's whole length on one diagonal).
    std::int32_t iSelfLo = 0, iSelfHi = 0;
    if (iQuery < 0 && vBaseOf[static_cast<std::size_t>(j)] >= 0) {
        iSelfLo = vBaseOf[static_cast<std::size_t>(j)];
        iSelfHi = iSelfLo + len;
    }
    // A match at p lies in boxes of target starts p - M .. p: none past tMax + M.
    const std::int32_t pEnd = std::min(len - W, tMax + iM);
    // The gene's word codes: the index's, or worked out here for longer words.
    const std::uint16_t* pShared = nullptr;
    if (!index.vShortWordCodes.empty()) {
        pShared = index.vShortWordCodes.data() + index.vGeneCodes[static_cast<std::size_t>(j)].iSeqOffset;
    } else {
        WordCodes(seq, W, vTargetCodes);
        const std::int32_t iNoWord = std::int32_t{1} << (2 * W);
        for (std::int32_t& c : vTargetCodes)
            if (c < 0) c = iNoWord;
    }
    const std::int32_t span = iM + 7;
    const std::size_t nBlocks = static_cast<std::size_t>(pEnd / span) + 1;
    vMatchBlock.assign(1, 0);
    const std::int32_t* queryMin = vQueryMin.data();
    // Two count arrays: the matches of the even blocks and those of the odd ones. A block's
    // matches rise in its own array; once it is two blocks back its array is cleared over the
    // diagonals it can touch (or lowered match by match where its matches are fewer than the
    // cache lines of that range).
    std::uint8_t* const countOf[2] = {vCount.data() + iCountZero, vCount.data() + iCountStride + iCountZero};
    const std::int32_t iListedSpan = iListedHi - iListedLo;
    // A box reaching the lowest threshold holds at least this many matches (each weighs L at most):
    // the test every match takes before its own starts' threshold is looked up.
    const std::int32_t iNeed = (iLowestThreshold + iL - 1) / iL;
    const std::size_t iBlockRoom =
        static_cast<std::size_t>(span) * static_cast<std::size_t>(iMostPerPosition) + static_cast<std::size_t>(iListedAtOnce);
    vMarked.clear();
    for (std::size_t b = 0; b < nBlocks; ++b) {
        // The block's matches are listed just before they are walked, while the lines are at hand.
        const std::size_t kBegin = vMatchBlock[b];
        if (vMatchDiag.size() < kBegin + iBlockRoom) {
            vMatchDiag.resize(2 * (kBegin + iBlockRoom));
            vMatchQuery.resize(2 * (kBegin + iBlockRoom));
        }
        const std::int32_t pFrom = static_cast<std::int32_t>(b) * span;
        const std::int32_t pTo = std::min(pEnd, pFrom + span - 1);
        if (iListedAtOnce == 8)
            vMatchBlock.push_back(pShared ? ListMatches<8>(pShared, pFrom, pTo, kBegin)
                                          : ListMatches<8>(vTargetCodes.data(), pFrom, pTo, kBegin));
        else
            vMatchBlock.push_back(pShared ? ListMatches<4>(pShared, pFrom, pTo, kBegin)
                                          : ListMatches<4>(vTargetCodes.data(), pFrom, pTo, kBegin));
        // The boxes marked so far read matches up to this block (a box marked at a match of block
        // b - 1 ends within M + 6 positions of it): many of them are scored now, which keeps their
        // list short where low thresholds mark most matches.
        if (vMarked.size() >= nMostMarked) {
            ScoreMarked(tMax, pEnd);
            ++counts.nScoredEarly;
        }
        const std::int32_t* diag = vMatchDiag.data();
        const std::int32_t* query = vMatchQuery.data();
        std::uint8_t* const count = countOf[b & 1];
        const std::uint8_t* const other = countOf[(b & 1) ^ 1];
        if (b >= 2) {  // the block two back leaves
            const std::size_t kLeave = vMatchBlock[b - 2], kLeaveEnd = vMatchBlock[b - 1];
            if (static_cast<std::int64_t>(kLeaveEnd - kLeave) * 64 < std::int64_t{iListedSpan} + span) {
                for (std::size_t k = kLeave; k < kLeaveEnd; ++k) --count[diag[k]];
            } else {
                const std::int32_t dLo = pFrom - 2 * span - iListedHi;
                std::memset(count + dLo, 0, static_cast<std::size_t>(span + iListedSpan));
            }
        }
        const std::size_t kEnd = vMatchBlock[b + 1];
        const std::size_t kStart = vMatchBlock[b];
        for (std::size_t k = kStart; k < kEnd; ++k) {
            const std::int32_t d = diag[k];
            const std::int32_t around = Around13ThenRaise(count + d, other + d) + 1;
            if (around < iNeed) continue;
            const std::int32_t q = query[k];
            if (q >= iSelfLo && q < iSelfHi) continue;
            const std::int32_t thr = queryMin[q >> kBlockBits];
            std::int32_t near[13];
            for (int i = 0; i < 13; ++i) near[i] = count[d + i - 6] + other[d + i - 6];
            for (int r = 0; r < 7; ++r) {  // the boxes on diagonal d - 3 + r
                std::int32_t bound = 0;
                for (int i = 0; i < 7; ++i) bound += iPositiveWeight[i] * near[r + i];
                if (bound >= thr) vMarked.push_back(Marked{d - 3 + r, std::max(0, q - iM), std::min(nStarts - 1, q)});
            }
        }
    }
    // Back to zero counts for the next gene.
    for (std::size_t b = nBlocks >= 2 ? nBlocks - 2 : 0; b < nBlocks; ++b) {
        std::uint8_t* const count = countOf[b & 1];
        for (std::size_t k = vMatchBlock[b]; k < vMatchBlock[b + 1]; ++k) --count[vMatchDiag[k]];
    }
    counts.nMatches += vMatchBlock.back();
    ScoreMarked(tMax, pEnd);
}

// Scores the boxes marked, each run of them on a diagonal once, and clears their list. A box
// scored again (marked on both sides of an earlier call) gives the same score and target start.
void CScreenSweep::ScoreMarked(std::int32_t tMax, std::int32_t pEnd) {
    if (vMarked.empty()) return;
    counts.nScored += vMarked.size();
    std::sort(vMarked.begin(), vMarked.end(), [](const Marked& x, const Marked& y) {
        return x.iDiag != y.iDiag ? x.iDiag < y.iDiag : x.iFrom < y.iFrom;
    });
    Marked run = vMarked[0];
    for (std::size_t i = 1; i < vMarked.size(); ++i) {
        const Marked& m = vMarked[i];
        if (m.iDiag == run.iDiag && m.iFrom <= run.iTo + 1) {
            run.iTo = std::max(run.iTo, m.iTo);
            continue;
        }
        ScoreBoxes(run, tMax, pEnd);
        run = m;
    }
    ScoreBoxes(run, tMax, pEnd);
    vMarked.clear();
}

// Scores the boxes of diagonal run.iDiag at the starts run.iFrom .. run.iTo from every match of the
// gene on the seven diagonals around, and keeps per start the best at or above its threshold (the
// highest score, then the lowest target start).
void CScreenSweep::ScoreBoxes(const Marked& run, std::int32_t tMax, std::int32_t pEnd) {
    const std::int32_t d = run.iDiag;
    const std::int32_t sLo = run.iFrom, sHi = run.iTo;
    if (sLo > sHi) return;
    // Its matches lie at target positions sLo + d - 3 .. sHi + M + d + 3: the blocks holding them.
    const std::int32_t span = iM + 7;
    const std::int32_t pLo = std::max(0, sLo + d - 3);
    const std::int32_t pHi = std::min(pEnd, sHi + iM + d + 3);
    if (pLo > pHi) return;
    const std::size_t kFrom = vMatchBlock[static_cast<std::size_t>(pLo / span)];
    const std::size_t kTo = vMatchBlock[static_cast<std::size_t>(pHi / span) + 1];
    const std::int32_t width = sHi - sLo + 2;
    if (vDiff.size() < static_cast<std::size_t>(width)) vDiff.resize(static_cast<std::size_t>(width));
    std::fill(vDiff.begin(), vDiff.begin() + width, 0);
    std::int32_t* diff = vDiff.data();
    const std::int32_t* diag = vMatchDiag.data();
    const std::int32_t* query = vMatchQuery.data();
    // Match m on diagonal d + k (|k| <= 3) adds its weight over the starts whose windows hold it:
    // query offset o = q - s within max(0, -k) .. M - max(0, k).
    const auto add = [&](std::size_t m) {
        const std::int32_t k = diag[m] - d;
        const std::int32_t q = query[m];
        const std::int32_t a = std::max(sLo, q - iM + std::max(0, k));
        const std::int32_t b = std::min(sHi, q - std::max(0, -k));
        if (a > b) return;
        diff[a - sLo] += iWeight[k + 3];
        diff[b - sLo + 1] -= iWeight[k + 3];
    };
    std::size_t m = kFrom;
#if defined(__SSE2__)
    // The matches on the seven diagonals are few among the blocks': eight diagonals are compared
    // at a time and only those inside taken.
    const __m128i below = _mm_set1_epi32(d - 4);
    const __m128i above = _mm_set1_epi32(d + 4);
    const auto inside = [&](std::size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(diag + at));
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(x, below), _mm_cmplt_epi32(x, above))));
    };
    for (; m + 8 <= kTo; m += 8) {
        unsigned bits = static_cast<unsigned>(inside(m)) | (static_cast<unsigned>(inside(m + 4)) << 4);
        while (bits != 0) {
            add(m + static_cast<std::size_t>(__builtin_ctz(bits)));
            bits &= bits - 1;
        }
    }
#endif
    for (; m < kTo; ++m) {
        const std::int32_t k = diag[m] - d;
        if (k >= -3 && k <= 3) add(m);
    }
    std::int32_t v = 0;
    for (std::int32_t s = sLo; s <= sHi; ++s) {
        v += diff[s - sLo];
        const std::int32_t t = s + d;
        if (t < 0 || t > tMax) continue;
        const std::size_t is = static_cast<std::size_t>(s);
        if (v < vThreshold[is] || vStartGene[is] == iStamp) continue;
        if (vPairStamp[is] != iStamp) {
            vPairStamp[is] = iStamp;
            vPairScore[is] = v;
            vPairTarget[is] = t;
            vTouched.push_back(s);
        } else if (v > vPairScore[is] || (v == vPairScore[is] && t < vPairTarget[is])) {
            vPairScore[is] = v;
            vPairTarget[is] = t;
        }
    }
}

// The gene's best boxes raise the starts' best scores and thresholds and are kept where they reach
// the threshold.
void CScreenSweep::Settle(std::int32_t j) {
    if (nTop > 0) {
        SettleTop(j);
        return;
    }
    for (const std::int32_t s : vTouched) {
        const std::size_t is = static_cast<std::size_t>(s);
        const std::int32_t v = vPairScore[is];
        if (v > vBest[is]) {
            vBest[is] = v;
            const std::int32_t thr = std::max(iPassFloor, LowestPassing(v));
            if (thr != vThreshold[is]) {
                vThreshold[is] = thr;
                vBlockDirty[is >> kBlockBits] = 1;
                bDirty = true;
            }
        }
        if (v >= vThreshold[is]) vFound.push_back(Found{s, j, v, vPairTarget[is]});
    }
    vTouched.clear();
    UpdateBlockMins();
}

// RunTop: the gene's best boxes join the start's highest scores; once nTop are found, the
// threshold is the lowest of them.
void CScreenSweep::SettleTop(std::int32_t j) {
    const std::size_t K = static_cast<std::size_t>(nTop);
    for (const std::int32_t s : vTouched) {
        const std::size_t is = static_cast<std::size_t>(s);
        const std::int32_t v = vPairScore[is];
        if (v < vThreshold[is]) continue;
        vFound.push_back(Found{s, j, v, vPairTarget[is]});
        vBest[is] = std::max(vBest[is], v);
        std::int32_t* top = vTopScores.data() + is * K;
        std::int32_t& m = vTopCount[is];
        if (static_cast<std::size_t>(m) < K) {
            top[m++] = v;
            if (static_cast<std::size_t>(m) < K) continue;
        } else {
            // Replaces the lowest, which v reaches (the threshold is the lowest).
            *std::min_element(top, top + K) = v;
        }
        const std::int32_t thr = std::max(iPassFloor, *std::min_element(top, top + K));
        if (thr != vThreshold[is]) {
            vThreshold[is] = thr;
            vBlockDirty[is >> kBlockBits] = 1;
            bDirty = true;
        }
    }
    vTouched.clear();
    UpdateBlockMins();
}

}  // namespace mirovel
