// Word-hit scores of one gene being designed, read without scanning the whole file at every probe
// start. Instead of the scores themselves, the table keeps per other gene and diagonal how many
// words of the probe window meet the same word on that diagonal (one byte each); a score is worked
// out from the seven diagonals around it and the few words at the window's ends whose pairs the
// score does not count. Moving the window then touches one byte per hit of the word that leaves
// and of the word that enters, and a row can be given exactly for the genes near the top from a
// short list of diagonals.
//
// The score of target start t at probe start s (diagonal d = t - s) is the sum over k = -3..3 of
// (L - 10|k|) times the number of word matches on diagonal d + k whose query offset o lies in
// max(0, -k) .. (L - W) - max(0, k), so at most L times the matches on diagonals d - 3 .. d + 3.
// The bound of a start is that sum with every match counted (at the weights that are positive);
// it rises only when a match enters one of its seven diagonals. A diagonal is listed when a match
// enters it and the bound of a start within three diagonals of it reaches the floor score H (the
// matches on the 13 diagonals around reaching ceil(H / L) is tested first, as a cheap necessary
// condition); a listed diagonal is dropped when no start near it has that bound any more, or for
// good once its starts pass the last scanned start. Every start scoring H or more then lies
// within three diagonals of a listed one, so the best start of every gene whose best score reaches
// H is found from the list alone.
//
// The design decides from a partial row whether it knows enough (the screen of the unique pass
// and the ranks the group pass walks only ever reach genes near the top). When it does not, the
// unique pass lowers the floor to what its screen needs (LowerFloor: the diagonals reaching it are
// found through the window's hits) and reads again; the group pass, and the screen when no gene
// scores above 0, ask for the whole row, worked out from every diagonal that holds a match, and
// the floor is set again from that row, low enough that the next rows are likely to decide. The
// floor passes from gene to gene, so a gene's first row needs no whole row either.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/WordHitScore.h"
#include "compare/WordIndex.h"
#include "core/Records.h"
#include "input/GeneRecord.h"

namespace mirovel {

class CWordIndex;

class CSparseHitScores {
public:
    // Table for the query gene iGene and probe length iProbeLength over the gene index of genes;
    // the index must stay unchanged while the object lives.
    CSparseHitScores(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t iProbeLength,
                     std::int32_t iGene);
    // Not copied: the query's codes are read through a pointer into the object.
    CSparseHitScores(const CSparseHitScores&) = delete;
    CSparseHitScores& operator=(const CSparseHitScores&) = delete;

    // Makes the table serve gene iGene from its first start: every row and score as if newly built
    // for it; the floor of the last gene stays, so partial rows know genes from the first read on.
    // The cost grows with the hits of the last window, not with the file, so one table serves
    // every gene a worker designs.
    void SetQuery(std::int32_t iGene);

    // The floor set from a whole row keeps at least the genes down to rank nRanks known (the group
    // pass asks for more when its family runs deeper than the default); until the next SetQuery.
    void WantRanks(std::size_t nRanks);

    // Bytes the table of a file takes: one match count per base of the file, plus per gene the
    // diagonals a run of probe starts (an epoch) adds and some padding.
    static std::uint64_t TableBytes(const std::vector<GeneRecord>& genes, const GeneIndex& index,
                                    std::int32_t iProbeLength);

    // Brings the table to probe start s (0 .. n - L): filled from the words of the window at the
    // first call, when s goes back or jumps far ahead and at the start of each epoch, otherwise
    // updated one start at a time.
    void AdvanceTo(std::int32_t s);

    std::int32_t Position() const { return iPos; }
    std::int32_t QueryGene() const { return iQuery; }

    // Score of target start t (0 <= t <= length(j) - L) of gene j at the current start; the same
    // value the dense table holds.
    std::int32_t Score(std::int32_t j, std::int32_t t) const;

    // Same result as CWordHitScores::BestStart.
    WordHitBest BestStart(std::int32_t j) const;

    // The whole row: iWordScore, iPosition and iOtherGene of pRow[j] for every gene j from
    // BestStart(j); iDistance is left as it is. Sets the floor again from the row.
    void FillHitRow(HitRecord* pRow);

    // The row as far as the listed diagonals tell it. Every gene whose best score is at least the
    // returned floor F gets its exact entry; every other gene (but those without a scanned start,
    // which get INT_MIN and -1, and the query gene) gets F - 1, a bound on its score, and start -1.
    // Returns INT_MIN, with the whole row exact, when there is no floor yet (the first read of the
    // table, or no word in a window); the whole row is then filled as FillHitRow does.
    std::int32_t FillPartialRow(HitRecord* pRow);

    // The exact entries of FillPartialRow alone, in gene order; the whole row (every gene) when
    // it returns INT_MIN. Known down to the ranks a floor keeps, the floor may rise for the next
    // reads (as a whole row would set it), unless bRaise is false.
    std::int32_t FillKnown(std::vector<HitRecord>& vKnown, bool bRaise = true);

    // Lowers the floor to iWanted (at least 1) and lists the diagonals that now reach it, so that
    // the next partial row knows every gene scoring iWanted or more; the cost follows the hits of
    // the window, not the file. False, changing nothing, when there is no floor or it is not above
    // iWanted.
    bool LowerFloor(std::int32_t iWanted);

private:
    // A listed diagonal: gene and diagonal (target position minus query position of its matches).
    struct Listed {
        std::int32_t iGene;
        std::int32_t iDiag;
    };

    std::int32_t CurrentStart() const { return iPos < 0 ? 0 : iPos; }
    // Match count of diagonal 0 of gene j in this epoch (diagonal d at Matches(j) + d).
    std::uint8_t* Matches(std::int32_t j) { return pMatches + (vRegion[static_cast<std::size_t>(j)] + iShift); }
    const std::uint8_t* Matches(std::int32_t j) const {
        return pMatches + (vRegion[static_cast<std::size_t>(j)] + iShift);
    }
    void EnterWord(std::int32_t q);
    void LeaveWord(std::int32_t q);
    void ClearCounts();
    void Refill(std::int32_t s);
    std::int32_t ScoreAt(std::int32_t j, std::int32_t d) const;
    bool ReachesFloor(const std::uint8_t* x) const;
    WordHitBest BestOfGene(std::int32_t j) const;
    void SetFloor(const HitRecord* pRow);
    void SetFloorFromScores(bool bRaiseOnly);
    void ReadListed();
    void ListAll();

    const CWordIndex& wordIndex;
    const std::vector<GeneRecord>& genes;
    std::vector<std::int32_t> vQueryCodes;  // word codes of the query gene (WordCodes)
    const std::int32_t* pQueryCodes = nullptr;
    std::int32_t iQuery = 0;
    std::int32_t n = 0;       // length of the query gene
    std::int32_t iL = 0;      // probe length
    std::int32_t iM = 0;      // L - W (negative: no word in a window)
    std::int32_t iPos = -1;
    std::int32_t iFloor = INT_MAX;     // H; INT_MAX: none yet, nothing listed
    std::int32_t iListAt = INT_MAX;    // ceil(H / L): matches around a diagonal that a listed one needs
    std::int32_t iWeight[7] = {};          // L - 10|k| for k = -3..3
    std::int32_t iPositiveWeight[7] = {};  // the same, 0 where negative
    // The counts of gene j live in a region of length(j) - W + E + M bytes: over an epoch of E
    // starts s0 .. s0 + E - 1 the matches lie on diagonals -(s0 + E - 1 + M) .. length(j) - W - s0,
    // held at vRegion[j] + iShift + d with iShift = s0 + E - 1 + M. A new epoch empties the table
    // and enters the window's words again (as many updates as M + 1 starts).
    std::int32_t iEpoch = 1;           // E
    std::int32_t iEpochEnd = 0;        // s0 + E: the first start of the next epoch
    std::int64_t iShift = 0;
    bool bDirty = false;               // an update was cut short: the counts must be zeroed in full
    std::vector<std::int64_t> vRegion;    // per gene: byte of its region's first diagonal
    std::vector<std::int32_t> vMaxStart;  // per gene: length - L, the last kept target start
    std::vector<std::uint8_t> vMatchBytes;  // matches per diagonal (7 bits) + listed bit, padded
    std::uint8_t* pMatches = nullptr;       // vMatchBytes past its front padding
    std::vector<Listed> vListed;
    // Per gene, while a partial row is read: the best score found and its start, valid when the
    // stamp equals the round.
    std::vector<WordHitBest> vTop;
    std::vector<std::int32_t> vTopStamp;
    std::vector<std::int32_t> vTopGenes;
    std::int32_t iRound = 0;
    std::vector<std::int32_t> vScratch;
    std::int32_t nGenes = 0;
    std::size_t nListedRanks = 0;  // rank down to which a floor set from a whole row keeps genes known
};

}  // namespace mirovel
