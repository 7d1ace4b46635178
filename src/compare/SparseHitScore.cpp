#include "compare/SparseHitScore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "compare/WordIndex.h"
#include "core/MirovelDoc.h"

namespace mirovel {

namespace {

constexpr std::size_t kPrefetchAhead = 8;

inline void Prefetch(const std::int32_t* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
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
    iMaxPos = std::max(0, n - iL);
    const std::size_t nGenes = genes.size();
    vBase.resize(nGenes);
    vMaxStart.resize(nGenes);
    vBest.resize(nGenes);
    vNonZero.resize(nGenes);
    std::int64_t total = 0;
    for (std::size_t j = 0; j < nGenes; ++j) {
        vBase[j] = static_cast<std::int64_t>(n + 1) * static_cast<std::int64_t>(j + 1) + genes[j].iSeqOffset;
        vMaxStart[j] = static_cast<std::int32_t>(genes[j].vSequence.size()) - iL;
        // Genes with no scanned start never take part in the bookkeeping.
        vBest[j].iLast = vMaxStart[j] - 1 >= 0 ? vMaxStart[j] - 1 : INT_MIN;
        total += static_cast<std::int64_t>(genes[j].vSequence.size());
    }
    const std::size_t size = static_cast<std::size_t>(total + static_cast<std::int64_t>(nGenes) * (n + 1));
    vCounters.assign(size, 0);
    vEvents.resize(static_cast<std::size_t>(iMaxPos) + 1);
}

void CSparseHitScores::AddEvent(std::int32_t at, std::int32_t j) {
    if (at <= iMaxPos) vEvents[static_cast<std::size_t>(at)].push_back(j);
}

void CSparseHitScores::MarkStale(std::int32_t j) {
    GeneBest& b = vBest[static_cast<std::size_t>(j)];
    if (b.byState == kStale) return;
    b.byState = kStale;
    vStale.push_back(j);
}

// The best of gene j becomes iScore at diagonal d, scanned while the probe start stays below the one
// that moves d past the last scanned start; a check is booked for that probe start.
void CSparseHitScores::SetPositive(std::int32_t j, std::int32_t iScore, std::int32_t d) {
    GeneBest& b = vBest[static_cast<std::size_t>(j)];
    b.byState = kPositive;
    b.iScore = iScore;
    b.iDiag = d;
    const std::int32_t exit = b.iLast - d + 1;
    if (b.iExitAt < 0 || b.iExitAt > exit) {
        b.iExitAt = exit;
        AddEvent(exit, j);
    }
}

// Adds delta to the counter of gene j at diagonal d, target start t (at most the last kept start), and keeps the gene's list and best start in step.
inline void CSparseHitScores::Update(std::int32_t j, std::int32_t d, std::int32_t t, std::int32_t delta) {
    const std::size_t slot = static_cast<std::size_t>(vBase[static_cast<std::size_t>(j)] + d);
    std::int32_t raw = vCounters[slot];
    const std::int32_t old = Value(raw);
    const std::int32_t v = old + delta;
    raw += 2 * delta;
    GeneBest& b = vBest[static_cast<std::size_t>(j)];
    if (t > b.iLast) {  // never scanned again: starts only grow along a diagonal
        vCounters[slot] = raw;
        return;
    }
    if (old == 0 && (raw & 1) == 0) {
        raw |= 1;
        vNonZero[static_cast<std::size_t>(j)].push_back(d);
    }
    vCounters[slot] = raw;
    if (t < 0) {
        // Reaches start 0 at probe start -d; have the gene looked at then.
        if (old == 0) AddEvent(-d, j);
        return;
    }
    switch (b.byState) {
    case kPositive:
        if (delta > 0) {
            if (v > b.iScore || (v == b.iScore && d < b.iDiag)) SetPositive(j, v, d);
        } else if (d == b.iDiag) {
            MarkStale(j);
        }
        break;
    case kNotPositive:
        // No other counter of the scanned range is positive, so a positive one is the best.
        if (v > 0) SetPositive(j, v, d);
        else MarkStale(j);
        break;
    default:
        break;
    }
}

void CSparseHitScores::ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi,
                                 std::int32_t iSign) {
    const std::int32_t code = pQueryCodes[x];
    if (code < 0) return;
    const std::int32_t o = x - s;
    std::int32_t weight[8];  // by u - uLo; at most seven target offsets
    for (std::int32_t u = uLo; u <= uHi; ++u) weight[u - uLo] = iSign * (iL - 10 * std::abs(u - o));
    const WordBucket bucket = wordIndex.Bucket(code);
    const std::size_t nHits = bucket.size();
    for (std::size_t h = 0; h < nHits; ++h) {
        // The counters of hits a little ahead are fetched while this one is worked on: the updates
        // are scattered over the whole file and each waits on its counter.
        if (h + kPrefetchAhead < nHits) {
            const WordHit& ahead = bucket[h + kPrefetchAhead];
            Prefetch(vCounters.data() + (vBase[static_cast<std::size_t>(ahead.iGene)] + ahead.iPosition - uHi - s));
        }
        const WordHit& hit = bucket[h];
        const std::int32_t j = hit.iGene;
        if (j == iQuery) continue;
        // Target start t = p - u; starts beyond length(j) - L are not kept.
        const std::int32_t uFirst = std::max(uLo, hit.iPosition - vMaxStart[static_cast<std::size_t>(j)]);
        for (std::int32_t u = uFirst; u <= uHi; ++u) {
            const std::int32_t w = weight[u - uLo];
            if (w == 0) continue;
            const std::int32_t t = hit.iPosition - u;
            Update(j, t - s, t, w);
        }
    }
}

// The probe start moves to s: the diagonal at -s reaches start 0, and a best start may pass the last
// scanned start.
void CSparseHitScores::RunEvents(std::int32_t s) {
    std::vector<std::int32_t>& events = vEvents[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::int32_t j = events[i];
        GeneBest& b = vBest[static_cast<std::size_t>(j)];
        if (b.iExitAt == s) b.iExitAt = -1;
        if (b.byState == kStale) continue;
        const std::int32_t first = Value(vCounters[static_cast<std::size_t>(vBase[static_cast<std::size_t>(j)] - s)]);
        if (b.byState == kPositive) {
            if (b.iDiag + s > b.iLast) MarkStale(j);
            else if (first >= b.iScore) SetPositive(j, first, -s);  // start 0 wins ties
            else SetPositive(j, b.iScore, b.iDiag);                 // books the next check
        } else if (first > 0) {
            SetPositive(j, first, -s);
        } else if (first < 0) {
            MarkStale(j);
        }
    }
    std::vector<std::int32_t>().swap(events);
}

// Finds the best start of gene j at probe start s from its nonzero counters, dropping the listed
// ones that are zero or past the last scanned start.
void CSparseHitScores::Rescan(std::int32_t j, std::int32_t s) {
    GeneBest& b = vBest[static_cast<std::size_t>(j)];
    std::vector<std::int32_t>& list = vNonZero[static_cast<std::size_t>(j)];
    const std::int64_t base = vBase[static_cast<std::size_t>(j)];
    const std::int32_t last = b.iLast;
    std::size_t keep = 0;
    std::int32_t inRange = 0;
    bool bPos = false, bNeg = false;
    std::int32_t posScore = 0, posDiag = 0, negScore = 0, negDiag = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t d = list[i];
        const std::size_t slot = static_cast<std::size_t>(base + d);
        const std::int32_t c = Value(vCounters[slot]);
        const std::int32_t t = d + s;
        if (c == 0 || t > last) {
            vCounters[slot] &= ~1;
            continue;
        }
        list[keep++] = d;
        if (t < 0) continue;
        ++inRange;
        if (c > 0) {
            if (!bPos || c > posScore || (c == posScore && d < posDiag)) {
                bPos = true;
                posScore = c;
                posDiag = d;
            }
        } else if (!bNeg || c > negScore || (c == negScore && d < negDiag)) {
            bNeg = true;
            negScore = c;
            negDiag = d;
        }
    }
    list.resize(keep);
    if (bPos) {
        SetPositive(j, posScore, posDiag);
        return;
    }
    b.byState = kNotPositive;
    b.iScore = 0;
    b.iStart = 0;
    if (inRange == 0) return;  // every scanned start scores 0
    // Negative counters (short probes): the result moves with s, so it is worked out at every move.
    vVolatile.push_back(j);
    if (inRange <= last) {
        // Some scanned start is still 0; the first one is among the first inRange + 1.
        std::int32_t t = 0;
        while (Value(vCounters[static_cast<std::size_t>(base + t - s)]) != 0) ++t;
        b.iStart = t;
    } else {
        b.iScore = negScore;
        b.iStart = negDiag + s;
    }
}

void CSparseHitScores::Settle() {
    ++iRound;
    vScratch.swap(vVolatile);
    vVolatile.clear();
    for (const std::vector<std::int32_t>* pList : {&vStale, &vScratch}) {
        for (const std::int32_t j : *pList) {
            GeneBest& b = vBest[static_cast<std::size_t>(j)];
            if (b.iStamp == iRound) continue;
            b.iStamp = iRound;
            Rescan(j, iPos);
        }
    }
    vStale.clear();
    vScratch.clear();
}

void CSparseHitScores::Reset() {
    std::fill(vCounters.begin(), vCounters.end(), 0);
    for (std::vector<std::int32_t>& list : vNonZero) list.clear();
    for (std::vector<std::int32_t>& events : vEvents) std::vector<std::int32_t>().swap(events);
    for (GeneBest& b : vBest) {
        b.iScore = 0;
        b.iDiag = 0;
        b.iStart = 0;
        b.iExitAt = -1;
        b.byState = kNotPositive;
    }
    vStale.clear();
    vVolatile.clear();
}

void CSparseHitScores::Fill() {
    for (std::int32_t o = 0; o <= iM; ++o) ApplyWord(o, 0, std::max(0, o - 3), std::min(iM, o + 3), +1);
}

// Same word pairs as the dense table: a pair leaves once its query or target offset has reached 0
// and enters when the higher one reaches L - W. The check of start 0 and of best starts leaving
// the scanned range runs between the two, when the probe start moves.
void CSparseHitScores::Step(std::int32_t s) {
    const std::int32_t near = std::min(3, iM);
    ApplyWord(s, s, 0, near, -1);
    for (std::int32_t o = 1; o <= near; ++o) ApplyWord(s + o, s, 0, 0, -1);
    const std::int32_t s1 = s + 1;
    RunEvents(s1);
    ApplyWord(s1 + iM, s1, iM - near, iM, +1);
    for (std::int32_t o = iM - near; o < iM; ++o) ApplyWord(s1 + o, s1, iM, iM, +1);
}

void CSparseHitScores::AdvanceTo(std::int32_t s) {
    if (s < 0 || s > n - iL) return;
    if (iPos < 0 || s < iPos) {
        if (iPos >= 0) Reset();  // a new object is already clear
        iPos = 0;
        if (iM >= 0) Fill();
    } else if (s == iPos) {
        return;
    }
    while (iPos < s) {
        if (iM >= 0) Step(iPos);
        ++iPos;
    }
    Settle();
}

WordHitBest CSparseHitScores::BestStart(std::int32_t j) const {
    if (j == iQuery) return WordHitBest{INT_MAX, -1};
    const GeneBest& b = vBest[static_cast<std::size_t>(j)];
    if (b.iLast < 0) return WordHitBest{INT_MIN, -1};
    if (b.byState == kPositive) return WordHitBest{b.iScore, b.iDiag + CurrentStart()};
    return WordHitBest{b.iScore, b.iStart};
}

void CSparseHitScores::FillHitRow(HitRecord* pRow) const {
    const std::int32_t nGenes = static_cast<std::int32_t>(vBest.size());
    for (std::int32_t j = 0; j < nGenes; ++j) {
        const WordHitBest best = BestStart(j);
        pRow[j].iWordScore = best.iScore;
        pRow[j].iPosition = best.iStart;
        pRow[j].iOtherGene = j;
    }
}

}  // namespace mirovel
