#include "compare/SparseHitScore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compare/WordIndex.h"

namespace mirovel {

namespace {

constexpr std::uint8_t kListedBit = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;
// Bytes before and after the match counts, so that the 13 diagonals around any diagonal can be
// read without a bounds test (the few that belong to a neighbouring gene only loosen the bound).
constexpr std::int64_t kPad = 16;
// A floor is set from a whole row so that the genes down to this rank are known at that start:
// the group pass walks the top ranks and a few more (WantRanks asks for more).
constexpr std::size_t kListedRanks = 12;
// Share of the screen's lowest passing score used as the floor, so that the best score may drop
// by about a fifth before a row no longer decides.
constexpr double kFloorShare = 0.8;

// Matches on the 13 diagonals x[-6] .. x[6].
inline std::int32_t Around13(const std::uint8_t* x) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x - 6));
    const __m128i mask = _mm_setr_epi8(0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0);
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(bytes, mask), _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
#else
    std::int32_t sum = 0;
    for (int i = -6; i <= 6; ++i) sum += x[i] & kCountMask;
    return sum;
#endif
}

// The match counts a word's hits touch are spread over the whole table, one cache line each: the
// line of a hit a few ahead is fetched while the current one is updated.
constexpr std::size_t kPrefetchAhead = 16;

// The listed diagonals lie as far apart: the walk over them fetches a few ahead.
constexpr std::size_t kPrefetchListed = 8;

inline void Prefetch(const std::uint8_t* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

// Whether any of the 8 bytes at x holds a match count.
inline bool AnyCount8(const std::uint8_t* x) {
    std::uint64_t v;
    std::memcpy(&v, x, sizeof v);
    return (v & 0x7F7F7F7F7F7F7F7FULL) != 0;
}

// Starts per epoch: a new epoch costs as many updates as M + 1 starts, so an epoch of 4 to 16
// times that keeps the cost small; the average gene length picks within those bounds (a file of
// short genes rarely runs far into an epoch, and each gene's region grows by E bytes).
// No query has more starts than the longest gene, so no epoch needs more: in a file of short genes
// the regions, and with them the table the hits spread over, stay small.
std::int32_t EpochLength(const std::vector<GeneRecord>& genes, std::int32_t iWindowWords, std::int32_t iProbeLength) {
    std::uint64_t iTotal = 0;
    std::uint64_t iLongest = 0;
    for (const GeneRecord& gene : genes) {
        iTotal += gene.vSequence.size();
        iLongest = std::max<std::uint64_t>(iLongest, gene.vSequence.size());
    }
    const std::uint64_t iAverage = genes.empty() ? 0 : iTotal / genes.size();
    const std::uint64_t lo = 4 * static_cast<std::uint64_t>(iWindowWords);
    const std::uint64_t hi = 16 * static_cast<std::uint64_t>(iWindowWords);
    const std::uint64_t iMostStarts =
        iLongest > static_cast<std::uint64_t>(iProbeLength) ? iLongest - static_cast<std::uint64_t>(iProbeLength) + 1 : 1;
    return static_cast<std::int32_t>(std::min(std::clamp<std::uint64_t>(iAverage, lo, hi), iMostStarts));
}

// Bytes of gene j's region (length(j) - W + E + M; at least 0) and the padding after it.
std::int64_t RegionBytes(std::size_t iLength, std::int32_t W, std::int32_t E, std::int32_t M) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(iLength) - W + E + M, 0) + kPad;
}

}  // namespace

CSparseHitScores::CSparseHitScores(const std::vector<GeneRecord>& genes, const GeneIndex& index,
                                   std::int32_t iProbeLength, std::int32_t iGene)
    : wordIndex(index.wordIndex), genes(genes) {
    iL = iProbeLength;
    iM = iL - index.wordIndex.iWordLength;
    for (int k = -3; k <= 3; ++k) {
        iWeight[k + 3] = iL - 10 * std::abs(k);
        iPositiveWeight[k + 3] = std::max(0, iWeight[k + 3]);
    }
    nGenes = static_cast<std::int32_t>(genes.size());
    const std::size_t nCount = genes.size();
    vRegion.resize(nCount);
    vMaxStart.resize(nCount);
    std::int64_t iBytes = kPad;
    if (iM >= 0) {
        const std::int32_t W = index.wordIndex.iWordLength;
        iEpoch = EpochLength(genes, iM + 1, iL);
        for (std::size_t j = 0; j < nCount; ++j) {
            vRegion[j] = iBytes;
            iBytes += RegionBytes(genes[j].vSequence.size(), W, iEpoch, iM);
        }
    }
    for (std::size_t j = 0; j < nCount; ++j)
        vMaxStart[j] = static_cast<std::int32_t>(genes[j].vSequence.size()) - iL;
    vMatchBytes.assign(static_cast<std::size_t>(iBytes + kPad), 0);
    pMatches = vMatchBytes.data();
    vTop.resize(nCount);
    vTopStamp.assign(nCount, -1);
    SetQuery(iGene);
}

std::uint64_t CSparseHitScores::TableBytes(const std::vector<GeneRecord>& genes, const GeneIndex& index,
                                           std::int32_t iProbeLength) {
    const std::int32_t W = index.wordIndex.iWordLength;
    const std::int32_t M = iProbeLength - W;
    // Per gene besides its region: its region offset, last start and best of a partial row.
    std::uint64_t iBytes = 2 * kPad + genes.size() * (sizeof(std::int64_t) + sizeof(std::int32_t) +
                                                      sizeof(WordHitBest) + sizeof(std::int32_t));
    if (M < 0) return iBytes;
    const std::int32_t E = EpochLength(genes, M + 1, iProbeLength);
    for (const GeneRecord& gene : genes) iBytes += static_cast<std::uint64_t>(RegionBytes(gene.vSequence.size(), W, E, M));
    return iBytes;
}

void CSparseHitScores::SetQuery(std::int32_t iGene) {
    ClearCounts();
    iQuery = iGene;
    const GeneRecord& query = genes[static_cast<std::size_t>(iGene)];
    WordCodes(query.vSequence, wordIndex.iWordLength, vQueryCodes);
    pQueryCodes = vQueryCodes.data();
    n = static_cast<std::int32_t>(query.vSequence.size());
    iPos = -1;
    // The floor of the last gene stays: genes of one file score alike, so the first row of this
    // gene most often decides without a scan of the file (LowerFloor when it does not).
    nListedRanks = kListedRanks;
}

void CSparseHitScores::WantRanks(std::size_t nRanks) { nListedRanks = std::max(nListedRanks, nRanks); }

// The word at query position q joins the window: one more match on the diagonal of each of its
// hits in other genes, and the diagonal is listed when a start near it now reaches the floor.
void CSparseHitScores::EnterWord(std::int32_t q) {
    const std::int32_t code = pQueryCodes[q];
    if (code < 0) return;
    const std::int32_t listAt = iListAt;
    const OtherGeneHits others = HitsBesides(wordIndex.Bucket(code), iQuery);
    // Held in locals: a byte written through x could alias the members, which would then be read
    // again after every write.
    std::uint8_t* const base = pMatches + (iShift - q);
    const std::int64_t* const region = vRegion.data();
    for (const WordBucket& bucket : {others.before, others.after}) {
        const WordHit* const hits = bucket.pBegin;
        const std::size_t nHits = bucket.size();
        for (std::size_t h = 0; h < nHits; ++h) {
            if (h + kPrefetchAhead < nHits)
                Prefetch(base + region[hits[h + kPrefetchAhead].iGene] + hits[h + kPrefetchAhead].iPosition);
            const WordHit hit = hits[h];
            std::uint8_t* x = base + region[hit.iGene] + hit.iPosition;
            // The matches around are read before the count rises: a read of the bytes just
            // written would wait for the write to land.
            const std::int32_t around = Around13(x) + 1;
            const std::uint8_t v = static_cast<std::uint8_t>(*x + 1);
            *x = v;
            if ((v & kListedBit) == 0 && around >= listAt && ReachesFloor(x)) {
                *x = static_cast<std::uint8_t>(v | kListedBit);
                vListed.push_back(Listed{hit.iGene, hit.iPosition - q});
            }
        }
    }
}

void CSparseHitScores::LeaveWord(std::int32_t q) {
    const std::int32_t code = pQueryCodes[q];
    if (code < 0) return;
    const OtherGeneHits others = HitsBesides(wordIndex.Bucket(code), iQuery);
    std::uint8_t* const base = pMatches + (iShift - q);
    const std::int64_t* const region = vRegion.data();
    for (const WordBucket& bucket : {others.before, others.after}) {
        const WordHit* const hits = bucket.pBegin;
        const std::size_t nHits = bucket.size();
        for (std::size_t h = 0; h < nHits; ++h) {
            if (h + kPrefetchAhead < nHits)
                Prefetch(base + region[hits[h + kPrefetchAhead].iGene] + hits[h + kPrefetchAhead].iPosition);
            --base[region[hits[h].iGene] + hits[h].iPosition];  // the count is at least 1: the listed bit stays
        }
    }
}

// Back to an empty table: the window's words leave and the listed diagonals lose their mark, so
// the cost follows the hits of one window. After an update cut short (an allocation failed while
// listing), every count is zeroed instead.
void CSparseHitScores::ClearCounts() {
    if (bDirty) {
        std::fill(vMatchBytes.begin(), vMatchBytes.end(), 0);
        bDirty = false;
    } else {
        if (iPos >= 0 && iM >= 0)
            for (std::int32_t q = iPos; q <= iPos + iM; ++q) LeaveWord(q);
        for (const Listed& e : vListed) {
            std::uint8_t& x = Matches(e.iGene)[e.iDiag];
            x = static_cast<std::uint8_t>(x & kCountMask);
        }
    }
    vListed.clear();
    iPos = -1;
}

// The table at start s from the words of its window, in a new epoch starting at s.
void CSparseHitScores::Refill(std::int32_t s) {
    ClearCounts();
    iShift = static_cast<std::int64_t>(s) + iEpoch - 1 + iM;
    iEpochEnd = s + iEpoch;
    bDirty = true;
    for (std::int32_t q = s; q <= s + iM; ++q) EnterWord(q);
    bDirty = false;
    iPos = s;
}

void CSparseHitScores::AdvanceTo(std::int32_t s) {
    if (s < 0 || s > n - iL) return;
    if (iM < 0) {  // no word in a window: nothing to count
        iPos = s;
        return;
    }
    // Stepping costs two words per start, filling M + 1 words twice.
    if (iPos < 0 || s < iPos || s >= iEpochEnd || s - iPos > iM + 1) {
        Refill(s);
        return;
    }
    bDirty = true;
    while (iPos < s) {
        LeaveWord(iPos);
        EnterWord(iPos + 1 + iM);
        ++iPos;
    }
    bDirty = false;
}

// Whether a start within three diagonals of x could reach the floor: the score of its seven
// diagonals with every match counted (at positive weights) reaches it. A diagonal is listed only
// then; since such a bound rises only when a match enters one of the seven, the entry that lifts a
// start to the floor lists a diagonal near it.
bool CSparseHitScores::ReachesFloor(const std::uint8_t* x) const {
    std::int32_t count[13];
    for (int c = 0; c < 13; ++c) count[c] = x[c - 6] & kCountMask;
    for (int c0 = 0; c0 < 7; ++c0) {
        std::int32_t b = 0;
        for (int k = 0; k < 7; ++k) b += iPositiveWeight[k] * count[c0 + k];
        if (b >= iFloor) return true;
    }
    return false;
}

// Score at diagonal d of gene j: per neighbouring diagonal d + k, its matches less those whose
// query offset lies outside max(0, -k) .. M - max(0, k) (at most three at either end of the
// window, tested base word against word).
std::int32_t CSparseHitScores::ScoreAt(std::int32_t j, std::int32_t d) const {
    const std::uint8_t* D = Matches(j);
    const std::int32_t s = CurrentStart();
    const std::vector<BaseCode>& target = genes[static_cast<std::size_t>(j)].vSequence;
    const std::vector<BaseCode>& query = genes[static_cast<std::size_t>(iQuery)].vSequence;
    const std::int32_t len = static_cast<std::int32_t>(target.size());
    const std::int32_t W = wordIndex.iWordLength;
    // Whether the query word at q meets the same word of gene j on diagonal delta: a coded query
    // word (no N) and the same W bases there.
    auto meets = [&](std::int32_t q, std::int32_t delta) {
        const std::int32_t p = q + delta;
        return pQueryCodes[q] >= 0 && p >= 0 && p <= len - W &&
               std::equal(query.begin() + q, query.begin() + q + W, target.begin() + p);
    };
    std::int32_t score = 0;
    for (std::int32_t k = -3; k <= 3; ++k) {
        const std::int32_t delta = d + k;
        std::int32_t count = D[delta] & kCountMask;
        if (count == 0) continue;
        const std::int32_t lo = std::max(0, -k);
        const std::int32_t hi = iM - std::max(0, k);
        if (lo > hi) continue;
        for (std::int32_t o = 0; o < lo; ++o) count -= meets(s + o, delta);
        for (std::int32_t o = hi + 1; o <= iM; ++o) count -= meets(s + o, delta);
        score += iWeight[k + 3] * count;
    }
    return score;
}

std::int32_t CSparseHitScores::Score(std::int32_t j, std::int32_t t) const {
    if (iM < 0) return 0;
    return ScoreAt(j, t - CurrentStart());
}

// Best start of gene j from the diagonals that have a match within three of them; every other
// start scores 0.
WordHitBest CSparseHitScores::BestOfGene(std::int32_t j) const {
    const std::int32_t last = vMaxStart[static_cast<std::size_t>(j)] - 1;
    const std::int32_t s = CurrentStart();
    const std::uint8_t* D = Matches(j);
    const std::int32_t dFirst = -s, dLast = last - s;
    WordHitBest best{INT_MIN, -1};
    std::int32_t nextD = dFirst;  // lowest diagonal not yet worked out
    std::int32_t zeroD = INT_MAX; // lowest diagonal known to score 0 without working it out
    for (std::int32_t delta = dFirst - 3; delta <= dLast + 3;) {
        if (delta + 8 <= dLast + 4 && !AnyCount8(D + delta)) {
            delta += 8;
            continue;
        }
        if ((D[delta] & kCountMask) == 0) {
            ++delta;
            continue;
        }
        const std::int32_t from = std::max(nextD, delta - 3);
        const std::int32_t to = std::min(dLast, delta + 3);
        if (from > nextD && nextD <= dLast && zeroD == INT_MAX) zeroD = nextD;
        for (std::int32_t d = from; d <= to; ++d) {
            // A start whose matches, all counted, cannot beat the best so far is passed over: it
            // comes later, so it could not win a tie either.
            std::int32_t bound = 0;
            for (int k = 0; k < 7; ++k) bound += iPositiveWeight[k] * (D[d - 3 + k] & kCountMask);
            if (best.iScore != INT_MIN && bound <= best.iScore) continue;
            const std::int32_t v = ScoreAt(j, d);
            if (v > best.iScore) best = WordHitBest{v, d + s};
        }
        nextD = std::max(nextD, to + 1);
        ++delta;
    }
    if (nextD <= dLast && zeroD == INT_MAX) zeroD = nextD;
    if (zeroD != INT_MAX && (best.iScore < 0 || (best.iScore == 0 && zeroD + s < best.iStart)))
        best = WordHitBest{0, zeroD + s};
    return best;
}

WordHitBest CSparseHitScores::BestStart(std::int32_t j) const {
    if (j == iQuery) return WordHitBest{INT_MAX, -1};
    if (vMaxStart[static_cast<std::size_t>(j)] - 1 < 0) return WordHitBest{INT_MIN, -1};
    if (iM < 0) return WordHitBest{0, 0};  // no word in a window: every start scores 0
    return BestOfGene(j);
}

// Lists every diagonal holding a match near which a start's bound reaches the floor: after the
// floor is lowered, every start at or above it lies near a listed diagonal again.
void CSparseHitScores::ListAll() {
    const std::int32_t s = CurrentStart();
    bDirty = true;
    // Every count comes from a hit of a word in the window: when those hits are fewer than the
    // table's bytes to scan, the diagonals are reached through them.
    std::uint64_t iHits = 0;
    for (std::int32_t q = s; q <= s + iM; ++q)
        if (pQueryCodes[q] >= 0) iHits += wordIndex.Bucket(pQueryCodes[q]).size();
    if (iHits < (vMatchBytes.size() >> 3)) {
        // In locals, as in EnterWord: a byte written could alias the members.
        const std::int64_t* const region = vRegion.data();
        const std::int32_t* const maxStart = vMaxStart.data();
        const std::int32_t listAt = iListAt;
        for (std::int32_t q = s; q <= s + iM; ++q) {
            const std::int32_t code = pQueryCodes[q];
            if (code < 0) continue;
            const OtherGeneHits others = HitsBesides(wordIndex.Bucket(code), iQuery);
            std::uint8_t* const base = pMatches + (iShift - q);
            for (const WordBucket& bucket : {others.before, others.after}) {
                const WordHit* const hits = bucket.pBegin;
                const std::size_t nHits = bucket.size();
                for (std::size_t h = 0; h < nHits; ++h) {
                    if (h + kPrefetchAhead < nHits)
                        Prefetch(base + region[hits[h + kPrefetchAhead].iGene] + hits[h + kPrefetchAhead].iPosition);
                    const WordHit hit = hits[h];
                    const std::int32_t delta = hit.iPosition - q;
                    const std::int32_t last = maxStart[hit.iGene] - 1;
                    if (last < 0 || delta > last - s + 3) continue;
                    std::uint8_t* x = base + region[hit.iGene] + hit.iPosition;
                    if ((*x & kListedBit) == 0 && Around13(x) >= listAt && ReachesFloor(x)) {
                        *x = static_cast<std::uint8_t>(*x | kListedBit);
                        vListed.push_back(Listed{hit.iGene, delta});
                    }
                }
            }
        }
        bDirty = false;
        return;
    }
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const std::int32_t last = vMaxStart[static_cast<std::size_t>(j)] - 1;
        if (j == iQuery || last < 0) continue;
        std::uint8_t* D = Matches(j);
        // Diagonals of the starts scanned now or later, and three beyond, from the lowest that
        // can hold a match (target position 0, query position s + M).
        const std::int32_t dHigh = last - s + 3;
        for (std::int32_t delta = -(s + iM); delta <= dHigh;) {
            if (delta + 8 <= dHigh + 1 && !AnyCount8(D + delta)) {
                delta += 8;
                continue;
            }
            std::uint8_t& x = D[delta];
            if ((x & kCountMask) != 0 && (x & kListedBit) == 0 && Around13(&x) >= iListAt && ReachesFloor(&x)) {
                x = static_cast<std::uint8_t>(x | kListedBit);
                vListed.push_back(Listed{j, delta});
            }
            ++delta;
        }
    }
    bDirty = false;
}

// The floor for the rows to come, from the whole row at this start: a share of the lowest score
// that passes the screen against this row's best, and no higher than the score of the gene at
// rank kListedRanks. A lower floor lists every diagonal near which a start now reaches it; a
// higher one lets the next read drop the listed diagonals no start near which reaches it.
void CSparseHitScores::SetFloor(const HitRecord* pRow) {
    vScratch.clear();
    for (std::int32_t j = 0; j < nGenes; ++j)
        if (j != iQuery && pRow[j].iWordScore != INT_MIN) vScratch.push_back(pRow[j].iWordScore);
    SetFloorFromScores(false);
}

// The floor SetFloor gives for the scores in vScratch (every gene's, or the known genes' when they
// reach rank nListedRanks, which are then the top ranks of the row). With bRaiseOnly, a lower
// floor is left for LowerFloor to set when a row asks for it.
void CSparseHitScores::SetFloorFromScores(bool bRaiseOnly) {
    if (vScratch.empty()) return;
    const std::size_t k = std::min(nListedRanks, vScratch.size()) - 1;
    std::nth_element(vScratch.begin(), vScratch.begin() + static_cast<std::ptrdiff_t>(k), vScratch.end(),
                     std::greater<std::int32_t>());
    const std::int32_t ranked = vScratch[k];
    const double best = static_cast<double>(*std::max_element(vScratch.begin(), vScratch.end()));
    const double lowestPassing = std::max(0.9 * best, best - 200.0);
    const double floor = std::min(kFloorShare * lowestPassing, static_cast<double>(ranked));
    const std::int32_t iNewFloor = floor < 1.0 ? 1 : static_cast<std::int32_t>(std::floor(floor));
    if (bRaiseOnly && iNewFloor <= iFloor) return;
    const bool bLower = iNewFloor < iFloor;
    iFloor = iNewFloor;
    iListAt = (iFloor + iL - 1) / iL;
    if (bLower) ListAll();
}

void CSparseHitScores::FillHitRow(HitRecord* pRow) {
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const WordHitBest best = BestStart(j);
        pRow[j].iWordScore = best.iScore;
        pRow[j].iPosition = best.iStart;
        pRow[j].iOtherGene = j;
    }
    if (iM >= 0) SetFloor(pRow);
}

// Walks the listed diagonals: drops those near which no start's bound reaches the floor or past
// the last scanned start, and keeps per gene the best start at or above the floor near the
// others (vTopGenes, vTop).
void CSparseHitScores::ReadListed() {
    ++iRound;
    vTopGenes.clear();
    const std::int32_t s = CurrentStart();
    std::size_t end = vListed.size();
    for (std::size_t i = 0; i < end;) {
        // The counts of a listed diagonal a few ahead are fetched while this one is read.
        if (i + kPrefetchListed < end) {
            const Listed& ahead = vListed[i + kPrefetchListed];
            Prefetch(Matches(ahead.iGene) + ahead.iDiag);
        }
        const Listed e = vListed[i];
        std::uint8_t* D = Matches(e.iGene);
        std::uint8_t& x = D[e.iDiag];
        if (Around13(&x) < iListAt) {  // unlisted; listed again when a match brings it back
            x = static_cast<std::uint8_t>(x & kCountMask);
            vListed[i] = vListed[--end];
            continue;
        }
        const std::int32_t dLast = vMaxStart[static_cast<std::size_t>(e.iGene)] - 1 - s;
        if (e.iDiag - 3 > dLast) {  // its starts have passed the last scanned one for good
            x = static_cast<std::uint8_t>(x & kCountMask);
            vListed[i] = vListed[--end];
            continue;
        }
        // Matches on the diagonals e.iDiag - 6 .. + 6, then per start near it the score its own
        // seven would give with every match counted (the ones at the window's ends only lower
        // it, as far as their weight is positive): only a start reaching the floor so is worked out.
        std::int32_t count[13];
        for (int c = 0; c < 13; ++c) count[c] = D[e.iDiag - 6 + c] & kCountMask;
        std::int32_t bound[7];
        std::int32_t iHighest = 0;
        for (int c0 = 0; c0 < 7; ++c0) {  // bound[c0]: diagonal e.iDiag - 3 + c0
            std::int32_t b = 0;
            for (int k = 0; k < 7; ++k) b += iPositiveWeight[k] * count[c0 + k];
            bound[c0] = b;
            iHighest = std::max(iHighest, b);
        }
        if (iHighest < iFloor) {  // no start near it reaches the floor: listed again when one does
            x = static_cast<std::uint8_t>(x & kCountMask);
            vListed[i] = vListed[--end];
            continue;
        }
        ++i;
        const std::int32_t dFrom = std::max(e.iDiag - 3, -s);
        const std::int32_t dTo = std::min(e.iDiag + 3, dLast);
        if (dFrom > dTo) continue;
        std::int32_t dBest = dFrom;
        for (std::int32_t d = dFrom; d <= dTo; ++d)
            if (bound[d - e.iDiag + 3] > bound[dBest - e.iDiag + 3]) dBest = d;
        // The start of the highest bound first: on a gene near the probe it is most often the best,
        // and the starts whose bound cannot beat the gene's best so far are passed over.
        const std::size_t gene = static_cast<std::size_t>(e.iGene);
        WordHitBest& top = vTop[gene];
        auto consider = [&](std::int32_t d) {
            const std::int32_t b = bound[d - e.iDiag + 3];
            if (b < iFloor) return;
            const std::int32_t t = d + s;
            const bool bKnown = vTopStamp[gene] == iRound;
            if (bKnown && (b < top.iScore || (b == top.iScore && t >= top.iStart))) return;
            const std::int32_t v = ScoreAt(e.iGene, d);
            if (v < iFloor) return;
            if (!bKnown) {
                vTopStamp[gene] = iRound;
                vTopGenes.push_back(e.iGene);
                top = WordHitBest{v, t};
            } else if (v > top.iScore || (v == top.iScore && t < top.iStart)) {
                top = WordHitBest{v, t};
            }
        };
        consider(dBest);
        for (std::int32_t d = dFrom; d <= dTo; ++d)
            if (d != dBest) consider(d);
    }
    vListed.resize(end);
}

std::int32_t CSparseHitScores::FillPartialRow(HitRecord* pRow) {
    if (iM < 0 || iFloor == INT_MAX) {
        FillHitRow(pRow);
        return INT_MIN;
    }
    ReadListed();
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

std::int32_t CSparseHitScores::FillKnown(std::vector<HitRecord>& vKnown, bool bRaise) {
    if (iM < 0 || iFloor == INT_MAX) {
        vKnown.resize(static_cast<std::size_t>(nGenes));
        FillHitRow(vKnown.data());
        return INT_MIN;
    }
    ReadListed();
    std::stable_sort(vTopGenes.begin(), vTopGenes.end());
    vKnown.resize(vTopGenes.size());
    for (std::size_t i = 0; i < vTopGenes.size(); ++i) {
        const std::int32_t j = vTopGenes[i];
        const WordHitBest& top = vTop[static_cast<std::size_t>(j)];
        vKnown[i] = HitRecord{top.iScore, top.iStart, j, 0};
    }
    const std::int32_t iRead = iFloor;
    // Known down to rank nListedRanks, the row gives the floor a whole row would: raised when it
    // lies above the current one, so that the next reads list fewer diagonals.
    if (bRaise && vTopGenes.size() >= nListedRanks) {
        vScratch.clear();
        for (const HitRecord& r : vKnown) vScratch.push_back(r.iWordScore);
        SetFloorFromScores(true);
    }
    return iRead;
}

bool CSparseHitScores::LowerFloor(std::int32_t iWanted) {
    iWanted = std::max(iWanted, 1);
    if (iM < 0 || iFloor == INT_MAX || iWanted >= iFloor) return false;
    iFloor = iWanted;
    iListAt = (iFloor + iL - 1) / iL;
    ListAll();
    return true;
}

}  // namespace mirovel
