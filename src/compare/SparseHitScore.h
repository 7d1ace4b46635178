// Word-hit scores of one gene being designed, with the best target start of every other gene kept
// up to date as the probe start moves, so that reading a row costs no scan of the whole file.
//
// The counters are the same as in CWordHitScores (one per other gene and diagonal, same layout,
// same values), updated by the same entering and leaving words. Beside them each gene keeps the
// list of its counters that are not zero, and its best start:
//  - positive: the best score is > 0 at a known diagonal. A counter that grows is compared with it
//    on the spot; the best counter shrinking, or the best start passing the last scanned start,
//    makes the gene stale.
//  - not positive: no counter in the scanned range is > 0. With no nonzero counter there at all the
//    best is 0 at start 0; otherwise (negative counters, short probes only) the best is worked out
//    again at every move.
//  - stale: the best is found again from the gene's list of nonzero counters when the move ends.
// Counters of starts below 0 (near the start of the other gene) wait until they reach start 0; an
// event at that probe start has the gene looked at again. The work per move is thus the counter
// updates of the words entering and leaving the window plus a walk over the nonzero counters of the
// genes whose best changed, and a row is read in one constant-time step per gene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/WordHitScore.h"
#include "core/Records.h"

namespace mirovel {

class CMirovelDoc;
class CWordIndex;

class CSparseHitScores {
public:
    // Table for the query gene iGene; the word index and the genes' vWordCode and iSeqOffset must
    // be current and stay unchanged while the object lives.
    CSparseHitScores(const CMirovelDoc& doc, std::int32_t iGene);

    // Brings the table to probe start s (0 .. n - L): filled from scratch at the first call (or
    // when s goes back), then updated one start at a time; the best starts are settled at the end.
    void AdvanceTo(std::int32_t s);

    std::int32_t Position() const { return iPos; }
    std::int32_t QueryGene() const { return iQuery; }

    // Score of target start t (0 <= t <= length(j) - L) of gene j at the current start; the same
    // value the dense table holds.
    std::int32_t Score(std::int32_t j, std::int32_t t) const {
        return Value(vCounters[static_cast<std::size_t>(vBase[static_cast<std::size_t>(j)] + t - CurrentStart())]);
    }

    // Same result as CWordHitScores::BestStart: the highest score over t = 0 .. length(j) - L - 1,
    // the smallest t among equal scores; (INT_MIN, -1) when there is no such t, (INT_MAX, -1) for
    // the query gene.
    WordHitBest BestStart(std::int32_t j) const;

    // Sets iWordScore, iPosition and iOtherGene of pRow[j] for every gene j from BestStart(j);
    // iDistance is left as it is.
    void FillHitRow(HitRecord* pRow) const;

    std::int64_t SlotBase(std::int32_t j) const { return vBase[static_cast<std::size_t>(j)]; }

private:
    enum : std::uint8_t { kNotPositive = 0, kPositive = 1, kStale = 2 };
    struct GeneBest {
        std::int32_t iScore = 0;      // positive: the best score; not positive: the result's score
        std::int32_t iDiag = 0;       // positive: diagonal of the best start
        std::int32_t iStart = 0;      // not positive: the result's start
        std::int32_t iLast = -1;      // last scanned start, length - L - 1 (below 0: none)
        std::int32_t iExitAt = -1;    // probe start of the pending check that the best is still scanned
        std::int32_t iStamp = -1;     // last settle round that looked at the gene
        std::uint8_t byState = kNotPositive;
    };

    std::int32_t CurrentStart() const { return iPos < 0 ? 0 : iPos; }
    // A counter holds twice its score plus 1 while it is in its gene's list (one memory access
    // for both on the hot path).
    static std::int32_t Value(std::int32_t raw) { return (raw - (raw & 1)) / 2; }
    void ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi, std::int32_t iSign);
    void Update(std::int32_t j, std::int32_t d, std::int32_t t, std::int32_t delta);
    void SetPositive(std::int32_t j, std::int32_t iScore, std::int32_t d);
    void MarkStale(std::int32_t j);
    void AddEvent(std::int32_t at, std::int32_t j);
    void RunEvents(std::int32_t s);
    void Rescan(std::int32_t j, std::int32_t s);
    void Settle();
    void Reset();
    void Fill();
    void Step(std::int32_t s);

    const CWordIndex& wordIndex;
    const std::int32_t* pQueryCodes = nullptr;
    std::int32_t iQuery = 0;
    std::int32_t n = 0;       // length of the query gene
    std::int32_t iL = 0;      // probe length
    std::int32_t iM = 0;      // L - W (negative: no word in a window)
    std::int32_t iMaxPos = 0; // last probe start, n - L
    std::int32_t iPos = -1;
    std::int32_t iRound = 0;
    std::vector<std::int64_t> vBase;      // per gene: first counter, as in the dense table
    std::vector<std::int32_t> vMaxStart;  // per gene: length - L, the last kept target start
    std::vector<std::int32_t> vCounters;  // 2 x score + listed bit, dense layout
    std::vector<std::vector<std::int32_t>> vNonZero;  // per gene: diagonals of possibly nonzero counters
    std::vector<GeneBest> vBest;
    std::vector<std::vector<std::int32_t>> vEvents;   // per probe start: genes to look at again
    std::vector<std::int32_t> vStale;
    std::vector<std::int32_t> vVolatile;  // not positive with negative counters: settled at every move
    std::vector<std::int32_t> vScratch;
};

}  // namespace mirovel
