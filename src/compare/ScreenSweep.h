// The screen of one gene being designed at all its probe starts at once: for each start s, the best
// word-hit score B over the other genes and every gene whose best score passes the screen against it
// (PassesHitScreen), with its best target start. The values are those of the word-hit table
// (CWordHitScores::BestStart), found without a count per base of the file, so the work stays in the
// cache at any file size and threads do not wait on memory.
//
// The other genes are taken one at a time. A word match of query position q and target position p
// lies on diagonal p - q. The score of target start t at probe start s adds up the matches on the
// seven diagonals around t - s whose query positions lie in the window: a box of 7 diagonals and
// M + 1 query positions (M = L - W), trimmed by up to three positions at its ends. Walking the
// target's positions in blocks of M + 7, the matches of the block and the one before are counted per
// diagonal in a small array, so all matches of a box are counted when its last match (highest p)
// enters. When a match enters and the bound of a box around it (its 7 diagonals' counts at the
// positive weights) reaches the lowest threshold of the starts whose windows hold it, the box's
// diagonal and those starts are marked; once the gene's matches are all listed, each run of marked
// boxes on a diagonal is scored exactly from them. Every box that reaches its start's threshold is
// marked at its last match, so the best of a gene at a start is exact wherever it reaches the
// threshold.
//
// The threshold of a start is the lowest score that passes against the best found so far, which
// only rises, and not below a floor. The first sweep of a gene takes its floor from the last four
// genes (the lowest of theirs, each below most of that gene's thresholds), which spares the many
// boxes the first genes would mark from a floor of 1; the starts whose passing scores may lie below
// that floor are swept again from 1. A
// start is decided when its best score is above 0; the others (no gene scores above 0 there) are
// left to the word-hit table.
//
// The group pass walks the top ranks of a row instead (RunTop): there the threshold of a start is
// the nRanks-th highest score found so far (at least 1, and at least the floor taken from the gene
// before: a start with fewer genes at or above it is swept again from 1), which also only rises,
// and the row holds every gene scoring at least the last threshold: the top ranks, exact, as a
// partial row of the word-hit table gives them (CWordHitScores::FillKnown).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/WordIndex.h"
#include "core/Records.h"
#include "core/StopFlag.h"
#include "input/GeneRecord.h"

namespace mirovel {

// Whether a gene scoring iScore passes the screen of a candidate whose best score is iBest: at least
// 0.9 x the best and at least the best - 200.
inline bool PassesHitScreen(std::int32_t iScore, std::int32_t iBest) {
    return static_cast<double>(iScore) >= 0.9 * static_cast<double>(iBest) &&
           static_cast<std::int64_t>(iScore) >= static_cast<std::int64_t>(iBest) - 200;
}

// Work counted by the sweeps of one object (the bench reads them).
struct ScreenSweepCounts {
    std::uint64_t nMatches = 0;   // word matches entered
    std::uint64_t nScored = 0;    // diagonals of boxes marked for scoring around a match
    std::uint64_t nDecided = 0;   // wanted starts decided
    std::uint64_t nUndecided = 0; // wanted starts left to the word-hit table
    std::uint64_t nSweptAgain = 0; // wanted starts swept a second time from a floor of 1
    std::uint64_t nScoredEarly = 0;  // times the boxes marked were scored before a gene was all listed
};

class CScreenSweep {
public:
    // For probe length iProbeLength over the gene index of genes (its word length); both must stay
    // unchanged while the object lives.
    CScreenSweep(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t iProbeLength);

    // Whether the sweep serves these lengths: a window holds a word, words of at most 8 bases (the
    // query's words are found through a table of 4^W entries) and windows of at most 121 words (a
    // diagonal's count over two blocks of M + 7 target positions fits a byte).
    static bool Serves(std::int32_t iWordLength, std::int32_t iProbeLength);

    // Whether sweeping pays for a gene with nStarts starts to screen: the sweep visits every base of
    // the file once per gene, the word-hit table only the hits of the words the gene's windows hold
    // (about nStarts / 4^W per base of the file). Below half a hit per base, as for genes of a few
    // hundred bases among many, the table does less work. Genes of more than a million starts keep
    // the table too: the sweep's arrays take about 30 bytes per start of the gene, and RunTop 4
    // more per rank (nRanks), at most 2^24 of those in all.
    static bool Pays(std::int64_t nStarts, std::int32_t iWordLength, std::int32_t nRanks = 0) {
        return iWordLength >= 1 && iWordLength <= kLongestWord && 2 * nStarts >= (std::int64_t{1} << (2 * iWordLength)) &&
               KeepsRanks(nStarts, nRanks);
    }

    // Whether the sweep's arrays stay within bounds for a gene of nStarts starts and nRanks ranks
    // (RunTop holds 4 bytes per rank and start; 0 for Run).
    static bool KeepsRanks(std::int64_t nStarts, std::int32_t nRanks) {
        return nStarts <= kMostStarts && nStarts * nRanks <= kMostRankEntries;
    }

    // Pays for a gene of which only a few starts are screened (nStarts: those, or the query positions
    // their windows cover), in a file of nFileBases bases. Up to 2^23 bases as Pays; past that the
    // word-hit table's counts leave the caches and each of its touches costs from twice (at 2^23
    // bases) to four times (at 2^24) one in the cache, while the sweep's stay there: the sweep
    // pays from an eighth of a hit per base.
    static bool PaysInFile(std::int64_t nStarts, std::int32_t iWordLength, std::int64_t nFileBases) {
        if (nFileBases <= kCachedFileBases || iWordLength < 1 || iWordLength > kLongestWord) return Pays(nStarts, iWordLength);
        return 8 * nStarts >= (std::int64_t{1} << (2 * iWordLength)) && nStarts <= kMostStarts;
    }

    // Works out the screen of gene iGene at every start s with vbWanted[s] (starts 0 ..
    // vbWanted.size() - 1, at most length - L + 1 of them). Throws RunStopped, between two other
    // genes, once pStop is set (null: never).
    void Run(std::int32_t iGene, const std::vector<bool>& vbWanted, const StopFlag* pStop = nullptr);

    // Run for the genes vGenes (distinct) at once, gene vGenes[k] at the starts s with
    // vWanted[k][s]: one sweep of the file serves them all, which pays where each gene alone has too
    // few starts, and shares the walk over the file among a few long genes. The rows of gene g's
    // start s are then at start StartOf(g) + s.
    void RunBatch(const std::vector<std::int32_t>& vGenes, const std::vector<std::vector<bool>>& vWanted,
                  const StopFlag* pStop = nullptr);

    // Where the starts of gene iGene begin among those of the last run (0 after Run and RunTop);
    // -1 when the run did not take the gene.
    std::int32_t StartOf(std::int32_t iGene) const;

    // The top ranks of gene iGene at every start s with vbWanted[s]: every gene whose best score
    // there is at least the nRanks-th highest of the other genes' (and at least 1). Throws
    // RunStopped as Run does.
    void RunTop(std::int32_t iGene, const std::vector<bool>& vbWanted, std::int32_t nRanks,
                const StopFlag* pStop = nullptr);

    // Whether start s of the last run is decided: wanted, and some gene scores above 0.
    bool Decided(std::int32_t s) const {
        return s >= 0 && static_cast<std::size_t>(s) < vBest.size() && vBest[static_cast<std::size_t>(s)] > 0 &&
               vWanted[static_cast<std::size_t>(s)] != 0;
    }

    // The genes of wanted start s in gene order: after Run those passing the screen (s decided),
    // after RunTop the top ranks; iWordScore (their best score), iPosition (its lowest target
    // start), iOtherGene; iDistance 0.
    void Row(std::int32_t s, std::vector<HitRecord>& row) const;

    // How many marked boxes the sweep of one gene keeps before it scores them (12 bytes each): where
    // low thresholds mark most matches of a long gene, the list stays short.
    void SetMostMarked(std::size_t n) { nMostMarked = std::max<std::size_t>(n, 1); }

    const ScreenSweepCounts& Counts() const { return counts; }

private:
    static constexpr std::int32_t kNotWanted = INT32_MAX;
    static constexpr std::int32_t kLongestWord = 8;
    static constexpr std::int64_t kMostStarts = std::int64_t{1} << 20;
    static constexpr std::int64_t kMostRankEntries = std::int64_t{1} << 24;
    static constexpr std::int64_t kCachedFileBases = std::int64_t{1} << 23;
    struct Found {
        std::int32_t iStart;  // probe start
        std::int32_t iGene;
        std::int32_t iScore;
        std::int32_t iTarget;  // target start
    };

    // A gene of the run: where its bases begin among the run's, and its starts there.
    struct BatchGene {
        std::int32_t iGene;
        std::int32_t iBase;
        std::int32_t nStarts;
    };
    bool Start(const std::vector<const std::vector<bool>*>& vpWanted, std::int32_t nRanks);
    void RunScreen(const StopFlag* pStop);
    void Rows();
    void SetUpQuery();
    void IndexQuery();
    void Sweep(std::int32_t iFloor, const StopFlag* pStop);
    void SweepAgain(const StopFlag* pStop);
    void SweepGene(std::int32_t j);
    template <int AtOnce, typename Code>
    std::size_t ListMatches(const Code* tc, std::int32_t pFrom, std::int32_t pTo, std::size_t k);
    // Boxes to score: diagonal, first and last start.
    struct Marked {
        std::int32_t iDiag;
        std::int32_t iFrom;
        std::int32_t iTo;
    };
    void ScoreBoxes(const Marked& run, std::int32_t tMax, std::int32_t pEnd);
    void ScoreMarked(std::int32_t tMax, std::int32_t pEnd);
    void Settle(std::int32_t j);
    void SettleTop(std::int32_t j);
    void UpdateBlockMins();

    const std::vector<GeneRecord>& genes;
    const GeneIndex& index;
    std::int32_t W = 0;
    std::int32_t iL = 0;
    std::int32_t iM = 0;       // L - W
    std::int32_t iWeight[7] = {};
    std::int32_t iPositiveWeight[7] = {};
    std::int32_t iQuery = 0;   // the gene swept (-1: a batch)
    std::vector<BatchGene> vBatch;
    std::vector<std::int32_t> vBaseOf;   // per gene of the file, its iBase in the run, or -1
    std::vector<std::int32_t> vBaseSet;  // the genes whose vBaseOf is set
    std::vector<const std::vector<bool>*> vpBatchWanted;
    std::int32_t nStarts = 0;  // of the genes run, one after another
    std::vector<std::int32_t> vStartGene;  // per start, its gene (-1 between the genes' starts)
    // The query's word positions by code: positions vQueryPos[vCodeStart[c] .. vCodeStart[c + 1]);
    // code 4^W (no word starts there) has none.
    std::vector<std::int32_t> vCodeStart;
    std::vector<std::int32_t> vQueryPos;
    std::vector<std::int32_t> vCodes;   // word codes of the query
    std::vector<std::uint8_t> vInWindow;
    std::vector<std::int32_t> vTargetCodes;  // of the gene swept, where the index keeps none
    // Per code, its first iListedAtOnce query positions and how many there are (the matches of a
    // target position are written that many at a time, without a branch on their number): 8 for
    // a run of a few long genes, 4 otherwise.
    std::int32_t iListedAtOnce = 4;
    std::vector<std::int32_t> vFirstListed;
    std::vector<std::int32_t> vCodeCount;
    std::int32_t iMostPerPosition = 4;  // the most matches a target position can have (at least iListedAtOnce)
    // The matches of the gene being swept in target position order, and where each block of M + 7
    // target positions starts among them: diagonal and query position in two arrays, since the
    // walks over the counts read the diagonals alone.
    std::vector<std::int32_t> vMatchDiag;
    std::vector<std::int32_t> vMatchQuery;
    std::vector<std::size_t> vMatchBlock;
    // Matches per diagonal of the block of target positions being walked and the one before it (at
    // least those of the last M + 7 positions), in two arrays iCountStride apart: the even blocks'
    // and the odd blocks'. A block two back is cleared from its array over the diagonals it can
    // reach (a few cache lines) rather than lowered match by match.
    std::vector<std::uint8_t> vCount;
    std::size_t iCountStride = 0;
    std::int64_t iCountZero = 0;        // index of diagonal 0 in each
    // The lowest and highest query position listed (IndexQuery): the diagonals a block can reach.
    std::int32_t iListedLo = 0;
    std::int32_t iListedHi = 0;
    // Per start: the best score found so far and the threshold (kNotWanted: not wanted).
    std::vector<std::int32_t> vBest;
    std::vector<std::int32_t> vThreshold;
    std::vector<std::uint8_t> vWanted;
    std::int32_t iPassFloor = 1;   // the lowest threshold of the sweep under way
    // RunTop: the ranks kept (0 in Run), and per start the highest scores found (up to nTop each).
    std::int32_t nTop = 0;
    std::vector<std::int32_t> vTopScores;
    std::vector<std::int32_t> vTopCount;
    std::vector<std::int32_t> vKeptThreshold;
    std::int32_t iNextFloor = 1;   // the first sweep's floor for the next gene
    static constexpr int kFloorsKept = 4;
    std::int32_t iLastFloors[kFloorsKept] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};  // the last genes' (Run)
    std::int32_t iNextTopFloor = 1;  // the same for RunTop
    std::vector<std::int32_t> vScratch;
    // Per block of 32 starts, the lowest threshold; per block of 32 query positions, the lowest
    // threshold of the starts whose windows hold one of them.
    std::vector<std::int32_t> vBlockMin;
    std::vector<std::int32_t> vQueryMin;
    std::int32_t iLowestThreshold = kNotWanted;  // of all starts
    std::vector<std::uint8_t> vBlockDirty;
    bool bDirty = false;
    // The best box of the gene being swept per start (valid when its stamp equals the gene).
    std::vector<std::int32_t> vPairScore;
    std::vector<std::int32_t> vPairTarget;
    std::vector<std::int32_t> vPairStamp;
    std::int32_t iStamp = -1;  // the gene being swept
    std::vector<std::int32_t> vTouched;
    // The boxes a gene's sweep marked, and the score changes along the starts of a run of them.
    std::vector<Marked> vMarked;
    std::size_t nMostMarked = std::size_t{1} << 16;
    std::vector<std::int32_t> vDiff;
    std::vector<Found> vFound;
    // The rows: per start, vRowStart[s] .. vRowStart[s + 1] in vRows.
    std::vector<std::int32_t> vRowStart;
    std::vector<HitRecord> vRows;
    ScreenSweepCounts counts;
};

}  // namespace mirovel
