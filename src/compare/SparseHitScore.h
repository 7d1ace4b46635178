// Word-hit scores of one gene being designed, read without scanning the whole file at every probe
// start: the counters that reach a floor score are listed as the counters change, so a row can
// be given exactly for every gene whose best score reaches the floor, at a cost that follows the
// listed counters, not the file.
//
// The counters are the same as in CWordHitScores (one per other gene and diagonal, same layout,
// same values) and are updated by the same entering and leaving words. Each counter holds twice
// its score plus a bit that says it is listed. An update that lifts an unlisted counter to the
// floor H or above lists it; a listed counter found below H when the list is read is dropped, one
// whose start has passed the last scanned start of its gene is dropped for good (starts only grow
// along a diagonal). So every counter of a scanned start that scores H or more is listed, and the
// best start of every gene whose best score is H or more is found from the list alone.
//
// The design decides from a partial row whether it knows enough (the screen of the unique pass
// and the ranks the group pass walks only ever reach genes near the top). When it does not, it asks
// for the whole row: every counter of every gene is scanned, as the dense method does, and the
// floor is set again from that row, low enough that the next rows are likely to decide.
#pragma once

#include <climits>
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
    // when s goes back), then updated one start at a time.
    void AdvanceTo(std::int32_t s);

    std::int32_t Position() const { return iPos; }
    std::int32_t QueryGene() const { return iQuery; }

    // Score of target start t (0 <= t <= length(j) - L) of gene j at the current start; the same
    // value the dense table holds.
    std::int32_t Score(std::int32_t j, std::int32_t t) const {
        return vCounters[static_cast<std::size_t>(vBase[static_cast<std::size_t>(j)] + t - CurrentStart())] >> 1;
    }

    // Same result as CWordHitScores::BestStart, from a scan of gene j's counters.
    WordHitBest BestStart(std::int32_t j) const;

    // The whole row: iWordScore, iPosition and iOtherGene of pRow[j] for every gene j from
    // BestStart(j); iDistance is left as it is. Sets the floor again from the row.
    void FillHitRow(HitRecord* pRow);

    // The row as far as the listed counters tell it. Every gene whose best score is at least the
    // returned floor F gets its exact entry; every other gene (but those without a scanned start,
    // which get INT_MIN and -1, and the query gene) gets F - 1, a bound on its score, and start -1.
    // Returns INT_MIN, with the whole row exact, when there is no floor yet (the first read of a
    // gene, or no word in a window); the whole row is then filled as FillHitRow does.
    std::int32_t FillPartialRow(HitRecord* pRow);

    std::int64_t SlotBase(std::int32_t j) const { return vBase[static_cast<std::size_t>(j)]; }

private:
    // A listed counter: gene and diagonal (target start minus probe start).
    struct Listed {
        std::int32_t iGene;
        std::int32_t iDiag;
    };

    std::int32_t CurrentStart() const { return iPos < 0 ? 0 : iPos; }
    void ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi, std::int32_t iSign);
    void Fill();
    void Step(std::int32_t s);
    void SetFloor(const HitRecord* pRow);
    void FillRowFromScans(HitRecord* pRow) const;

    const CWordIndex& wordIndex;
    const std::int32_t* pQueryCodes = nullptr;
    std::int32_t iQuery = 0;
    std::int32_t n = 0;       // length of the query gene
    std::int32_t iL = 0;      // probe length
    std::int32_t iM = 0;      // L - W (negative: no word in a window)
    std::int32_t iPos = -1;
    std::int32_t iFloor = INT_MAX;     // H; INT_MAX: none yet, nothing listed
    std::int32_t iListAt = INT_MAX;    // 2 x H, the raw value from which a counter is listed
    std::vector<std::int64_t> vBase;      // per gene: first counter, as in the dense table
    std::vector<std::int32_t> vMaxStart;  // per gene: length - L, the last kept target start
    std::vector<std::int32_t> vCounters;  // 2 x score + listed bit, dense layout
    std::vector<Listed> vListed;
    // Per gene, while a partial row is read: the best listed score and start, valid when the
    // stamp equals the round.
    std::vector<WordHitBest> vTop;
    std::vector<std::int32_t> vTopStamp;
    std::vector<std::int32_t> vTopGenes;
    std::int32_t iRound = 0;
    std::vector<std::int32_t> vScratch;
};

}  // namespace mirovel
