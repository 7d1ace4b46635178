#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "MixedGenes.h"
#include "TestSupport.h"
#include "compare/ScreenSweep.h"
#include "compare/WordHitScore.h"
#include "compare/WordIndex.h"

// The sweep of all starts of a gene against the dense scan kept as its reference: at every wanted
// start, a start is decided exactly when some other gene scores above 0, and its row holds every
// gene passing the screen against the best score, in gene order, with the dense scan's best score
// and target start.

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::StageSetup;

// Genes with copies of each other (whole, mutated, overlapping), repeats, N bases, genes at and
// below the probe length, and a tail of plain random genes, whose best scores come from chance
// matches alone.
std::vector<Codes> MixedGenes(unsigned seed, int L, int nRandom) {
    std::vector<Codes> seqs = test::MixedGenes(seed, L);
    std::mt19937 rng(seed);
    for (int i = 0; i < nRandom; ++i) seqs.push_back(test::RandomWithNs(100 + rng() % 400, seed + 100u + static_cast<unsigned>(i)));
    seqs.push_back(seqs[0]);  // an identical copy: equal scores, the lower gene first
    return seqs;
}

// Compares gene g's wanted starts of the last run (at sweep.StartOf(g) + s) with the dense scan.
testing::AssertionResult SameRows(const StageSetup& setup, const CScreenSweep& sweep, int g, const std::vector<bool>& wanted,
                                  long& nDecided) {
    const int nGenes = static_cast<int>(setup.vGenes.size());
    const int L = setup.params.iProbeLength;
    const int base = sweep.StartOf(g);
    if (base < 0) return testing::AssertionFailure() << "g=" << g << ": not in the run";
    CWordHitScores dense(setup.vGenes, setup.index, L, g, HitScoreMethod::kDense);
    std::vector<HitRecord> whole(static_cast<std::size_t>(nGenes));
    std::vector<HitRecord> row;
    for (int s = 0; s < static_cast<int>(wanted.size()); ++s) {
        if (!wanted[static_cast<std::size_t>(s)]) {
            if (sweep.Decided(base + s)) return testing::AssertionFailure() << "g=" << g << " s=" << s << ": decided, not wanted";
            continue;
        }
        dense.AdvanceTo(s);
        dense.FillHitRow(whole.data());
        std::int32_t best = INT_MIN;
        for (int j = 0; j < nGenes; ++j)
            if (j != g) best = std::max(best, whole[static_cast<std::size_t>(j)].iWordScore);
        if (sweep.Decided(base + s) != (best > 0))
            return testing::AssertionFailure() << "g=" << g << " s=" << s << ": decided " << sweep.Decided(base + s)
                                               << ", best score " << best;
        if (best <= 0) continue;
        ++nDecided;
        std::vector<HitRecord> expected;
        for (int j = 0; j < nGenes; ++j) {
            const HitRecord& r = whole[static_cast<std::size_t>(j)];
            if (j != g && PassesHitScreen(r.iWordScore, best)) expected.push_back(HitRecord{r.iWordScore, r.iPosition, j, 0});
        }
        sweep.Row(base + s, row);
        if (row.size() != expected.size())
            return testing::AssertionFailure() << "g=" << g << " s=" << s << ": " << row.size() << " genes pass, the scan has "
                                               << expected.size() << " (best " << best << ")";
        for (std::size_t i = 0; i < row.size(); ++i)
            if (row[i].iOtherGene != expected[i].iOtherGene || row[i].iWordScore != expected[i].iWordScore ||
                row[i].iPosition != expected[i].iPosition || row[i].iDistance != 0)
                return testing::AssertionFailure()
                       << "g=" << g << " s=" << s << " entry " << i << ": gene " << row[i].iOtherGene << " score "
                       << row[i].iWordScore << " at " << row[i].iPosition << ", the scan: gene " << expected[i].iOtherGene
                       << " score " << expected[i].iWordScore << " at " << expected[i].iPosition;
    }
    return testing::AssertionSuccess();
}

// Sweeps gene g at the wanted starts and compares every one with the dense scan.
testing::AssertionResult SameScreen(const StageSetup& setup, CScreenSweep& sweep, int g, const std::vector<bool>& wanted,
                                    long& nDecided) {
    sweep.Run(g, wanted);
    return SameRows(setup, sweep, g, wanted, nDecided);
}

struct Shape {
    int L;
    int W;
};

// Every gene of mixed files at several probe and word lengths (short ones give negative weights and
// starts where no gene scores above 0), every start wanted or a random half, one object serving the
// genes in turn.
TEST(ScreenSweepTest, RowsMatchDenseScanAtEveryStart) {
    std::uint64_t nSweptAgain = 0;  // starts whose first sweep (from the last gene's floor) did not decide
    for (const Shape shape : {Shape{50, 5}, Shape{24, 4}, Shape{36, 8}, Shape{30, 3}, Shape{12, 6}}) {
        for (unsigned seed : {3u, 17u}) {
            SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W << " seed=" << seed);
            StageSetup setup;
            test::BuildStageSetup(setup, MixedGenes(seed, shape.L, 25), shape.W, shape.L);
            ASSERT_TRUE(CScreenSweep::Serves(shape.W, shape.L));
            CScreenSweep sweep(setup.vGenes, setup.index, shape.L);
            std::mt19937 rng(seed);
            long nDecided = 0;
            for (int g = 0; g < static_cast<int>(setup.vGenes.size()); ++g) {
                const int n = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size());
                const int nStarts = std::max(n - shape.L, 0);
                std::vector<bool> wanted(static_cast<std::size_t>(nStarts), true);
                if (g % 2 == 1)
                    for (std::size_t s = 0; s < wanted.size(); ++s) wanted[s] = rng() % 2 == 0;
                ASSERT_TRUE(SameScreen(setup, sweep, g, wanted, nDecided));
            }
            EXPECT_GT(nDecided, 1000);
            EXPECT_GT(sweep.Counts().nScored, 0u);
            nSweptAgain += sweep.Counts().nSweptAgain;
        }
    }
    EXPECT_GT(nSweptAgain, 0u);
}

// Genes screened together in one sweep (RunBatch) get the rows each would get alone: runs of
// neighbouring genes and of scattered ones, with copies of one another in the same run (each must
// find the other, and not itself), genes shorter than the probe, a gene with no start wanted, and
// every start or a random half wanted; one object serves the runs in turn, and a gene alone between
// them. The boxes marked are scored a few at a time, as a gene's sweep does once it has marked
// many.
TEST(ScreenSweepTest, GenesSweptTogetherGetTheirOwnRows) {
    for (const Shape shape : {Shape{50, 5}, Shape{24, 4}, Shape{30, 3}}) {
        for (unsigned seed : {5u, 23u}) {
            SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W << " seed=" << seed);
            StageSetup setup;
            test::BuildStageSetup(setup, MixedGenes(seed, shape.L, 25), shape.W, shape.L);
            const int nGenes = static_cast<int>(setup.vGenes.size());
            CScreenSweep sweep(setup.vGenes, setup.index, shape.L);
            sweep.SetMostMarked(40);
            std::mt19937 rng(seed);
            std::vector<std::vector<int>> runs;
            for (int g = 0; g < nGenes; g += 7) {  // neighbours, the first run with the copy of gene 0
                std::vector<int> run;
                for (int k = g; k < std::min(g + 7, nGenes); ++k) run.push_back(k);
                if (g == 0) run.push_back(nGenes - 1);
                runs.push_back(run);
            }
            runs.push_back({nGenes - 2, 3, 11, 0, nGenes - 1});  // scattered, out of order
            long nDecided = 0;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                std::vector<std::vector<bool>> wanted;
                for (const int g : runs[r]) {
                    const int n = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size());
                    std::vector<bool> w(static_cast<std::size_t>(std::max(n - shape.L, 0)), true);
                    if ((g + static_cast<int>(r)) % 3 == 1)
                        for (std::size_t s = 0; s < w.size(); ++s) w[s] = rng() % 2 == 0;
                    if (g == 5) std::fill(w.begin(), w.end(), false);
                    wanted.push_back(w);
                }
                sweep.RunBatch(runs[r], wanted);
                for (std::size_t k = 0; k < runs[r].size(); ++k)
                    ASSERT_TRUE(SameRows(setup, sweep, runs[r][k], wanted[k], nDecided)) << "run " << r;
                if (r == 0) {  // the genes' starts one after another, from where their bases begin
                    EXPECT_EQ(sweep.StartOf(0), 0);
                    EXPECT_EQ(sweep.StartOf(1), static_cast<int>(setup.vGenes[0].vSequence.size()));
                    EXPECT_EQ(sweep.StartOf(20), -1);
                }
                if (r == 1) {  // a gene alone between the runs
                    const int g = 2;
                    const int n = static_cast<int>(setup.vGenes[2].vSequence.size());
                    std::vector<bool> w(static_cast<std::size_t>(std::max(n - shape.L, 0)), true);
                    ASSERT_TRUE(SameScreen(setup, sweep, g, w, nDecided));
                }
            }
            EXPECT_GT(nDecided, 1000);
            EXPECT_GT(sweep.Counts().nScoredEarly, 0u);
        }
    }
}

// The top ranks at every start against the dense scan: every gene scoring at least the nRanks-th
// highest score of the other genes (and at least 1), in gene order. One object serves the screen
// and the top ranks in turn, as a worker's unique and group passes do.
TEST(ScreenSweepTest, TopRanksMatchDenseScanAtEveryStart) {
    for (const Shape shape : {Shape{50, 5}, Shape{24, 4}, Shape{36, 8}}) {
        SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W);
        StageSetup setup;
        test::BuildStageSetup(setup, MixedGenes(11, shape.L, 25), shape.W, shape.L);
        const int nGenes = static_cast<int>(setup.vGenes.size());
        CScreenSweep sweep(setup.vGenes, setup.index, shape.L);
        std::mt19937 rng(11);
        long nRows = 0, nDeep = 0;
        std::uint64_t nTopAgain = 0;  // starts whose first sweep (from the last gene's floor) did not find their ranks
        for (int g = 0; g < nGenes; ++g) {
            const int nRanks = std::vector<int>{1, 3, 12, 40}[static_cast<std::size_t>(g % 4)];
            SCOPED_TRACE(testing::Message() << "g=" << g << " ranks=" << nRanks);
            const int n = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size());
            std::vector<bool> wanted(static_cast<std::size_t>(std::max(n - shape.L, 0)), true);
            if (g % 3 == 1)
                for (std::size_t s = 0; s < wanted.size(); ++s) wanted[s] = rng() % 2 == 0;
            long nDecided = 0;
            if (g % 2 == 0) {
                ASSERT_TRUE(SameScreen(setup, sweep, g, wanted, nDecided));
            }
            const std::uint64_t nAgainBefore = sweep.Counts().nSweptAgain;
            sweep.RunTop(g, wanted, nRanks);
            nTopAgain += sweep.Counts().nSweptAgain - nAgainBefore;
            CWordHitScores dense(setup.vGenes, setup.index, shape.L, g, HitScoreMethod::kDense);
            std::vector<HitRecord> whole(static_cast<std::size_t>(nGenes));
            std::vector<HitRecord> row;
            for (int s = 0; s < static_cast<int>(wanted.size()); ++s) {
                if (!wanted[static_cast<std::size_t>(s)]) continue;
                dense.AdvanceTo(s);
                dense.FillHitRow(whole.data());
                std::vector<std::int32_t> scores;
                for (int j = 0; j < nGenes; ++j)
                    if (j != g) scores.push_back(whole[static_cast<std::size_t>(j)].iWordScore);
                std::sort(scores.begin(), scores.end(), std::greater<>());
                const std::int32_t floor =
                    static_cast<int>(scores.size()) >= nRanks ? std::max(1, scores[static_cast<std::size_t>(nRanks - 1)]) : 1;
                std::vector<HitRecord> expected;
                for (int j = 0; j < nGenes; ++j) {
                    const HitRecord& r = whole[static_cast<std::size_t>(j)];
                    if (j != g && r.iWordScore >= floor) expected.push_back(HitRecord{r.iWordScore, r.iPosition, j, 0});
                }
                sweep.Row(s, row);
                ASSERT_EQ(row.size(), expected.size()) << "s=" << s << " floor " << floor;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    EXPECT_EQ(row[i].iOtherGene, expected[i].iOtherGene) << "s=" << s << " entry " << i;
                    EXPECT_EQ(row[i].iWordScore, expected[i].iWordScore) << "s=" << s << " entry " << i;
                    ASSERT_EQ(row[i].iPosition, expected[i].iPosition) << "s=" << s << " entry " << i;
                }
                ++nRows;
                nDeep += static_cast<long>(row.size()) > nRanks ? 1 : 0;
            }
        }
        EXPECT_GT(nRows, 1000);
        EXPECT_GT(nDeep, 0);  // ties at the last rank keep every gene of that score
        EXPECT_GT(nTopAgain, 0u);
    }
}

// The longest windows served over long identical stretches (copies, poly-A runs): a diagonal then
// holds a match at every position of the blocks counted.
TEST(ScreenSweepTest, LongestWindowsOverLongIdenticalStretches) {
    for (const Shape shape : {Shape{125, 5}, Shape{121, 1}, Shape{123, 3}}) {
        SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W);
        std::vector<std::vector<BaseCode>> seqs = {test::RandomWithNs(700, 5), test::RandomWithNs(700, 6),
                                                   test::RandomWithNs(500, 7), test::RepeatUnit("A", 600),
                                                   test::RandomWithNs(650, 8)};
        test::PlantCopy(seqs[1], 0, seqs[0], 0, 700);
        test::PlantCopy(seqs[2], 100, seqs[0], 300, 350, 90);
        test::PlantCopy(seqs[4], 20, seqs[3], 0, 560);
        StageSetup setup;
        test::BuildStageSetup(setup, seqs, shape.W, shape.L);
        ASSERT_TRUE(CScreenSweep::Serves(shape.W, shape.L));
        CScreenSweep sweep(setup.vGenes, setup.index, shape.L);
        long nDecided = 0;
        for (int g = 0; g < static_cast<int>(seqs.size()); ++g) {
            const int n = static_cast<int>(seqs[static_cast<std::size_t>(g)].size());
            ASSERT_TRUE(SameScreen(setup, sweep, g, std::vector<bool>(static_cast<std::size_t>(n - shape.L), true), nDecided));
        }
        EXPECT_GT(nDecided, 1000);
    }
}

// A gene whose starts no other gene shares a word with is left undecided; the lengths the sweep
// does not serve leave every start undecided.
TEST(ScreenSweepTest, UndecidedStarts) {
    StageSetup setup;
    test::BuildStageSetup(setup, {test::RepeatUnit("A", 80), test::RepeatUnit("C", 80), test::RandomWithNs(90, 4)}, 5, 30);
    CScreenSweep sweep(setup.vGenes, setup.index, 30);
    long nDecided = 0;
    ASSERT_TRUE(SameScreen(setup, sweep, 0, std::vector<bool>(50, true), nDecided));
    for (int s = 0; s < 50; ++s) EXPECT_FALSE(sweep.Decided(s)) << s;
    EXPECT_FALSE(CScreenSweep::Serves(9, 50));
    EXPECT_FALSE(CScreenSweep::Serves(5, 4));
    EXPECT_FALSE(CScreenSweep::Serves(5, 126));
    EXPECT_TRUE(CScreenSweep::Serves(5, 125));
}

// A stop ends a run between genes with RunStopped; the object then serves the next run as if new.
TEST(ScreenSweepTest, StopEndsTheRunAndLeavesTheObjectReady) {
    StageSetup setup;
    test::BuildStageSetup(setup, MixedGenes(9, 50, 5), 5, 50);
    CScreenSweep sweep(setup.vGenes, setup.index, 50);
    StopFlag stop(true);
    const std::vector<bool> all(210, true);
    EXPECT_THROW(sweep.Run(0, all, &stop), RunStopped);
    long nDecided = 0;
    EXPECT_TRUE(SameScreen(setup, sweep, 0, all, nDecided));
    EXPECT_GT(nDecided, 100);
    // A stopped run of several genes holds none of their rows.
    EXPECT_THROW(sweep.RunBatch({0, 1}, {all, all}, &stop), RunStopped);
    EXPECT_EQ(sweep.StartOf(0), -1);
    EXPECT_EQ(sweep.StartOf(1), -1);
}

// The sweep pays from half a word hit per base of the file (starts / 4^W) up to a million starts,
// and for the top ranks up to 2^24 scores kept.
TEST(ScreenSweepTest, PaysForLongGenesOnly) {
    struct Case {
        std::int64_t nStarts;
        int W;
        int nRanks;
        bool bPays;
    };
    for (const Case c : {Case{512, 5, 0, true}, Case{511, 5, 0, false}, Case{0, 5, 0, false}, Case{1 << 20, 5, 0, true},
                         Case{(1 << 20) + 1, 5, 0, false}, Case{32768, 8, 0, true}, Case{32767, 8, 0, false},
                         Case{1 << 19, 9, 0, false}, Case{1 << 20, 5, 16, true}, Case{1 << 20, 5, 17, false},
                         Case{1 << 18, 5, 64, true}})
        EXPECT_EQ(CScreenSweep::Pays(c.nStarts, c.W, c.nRanks), c.bPays) << c.nStarts << " starts, W=" << c.W << ", " << c.nRanks << " ranks";
}

}  // namespace
}  // namespace mirovel
