#include <gtest/gtest.h>

#include <vector>

#include "run/TimeLeft.h"

namespace mirovel {
namespace {

// The estimate follows the bases done, not the genes done: with a long first gene, half the
// genes can be a small share of the work.
TEST(TimeLeftTest, EstimateFollowsTheBasesOfTheGenesDone) {
    CTimeLeft estimate({3000, 500, 500, 1000});  // 5,000 bases
    EXPECT_EQ(estimate.Phase(), RunPhase::kStarting);
    EXPECT_LT(estimate.SecondsLeft(1.0), 0.0);  // nothing known before a gene shows

    estimate.Note(0, 2.0);  // the unique pass starts at 2 s (indexes done)
    EXPECT_EQ(estimate.Phase(), RunPhase::kUniquePass);
    EXPECT_LT(estimate.SecondsLeft(3.0), 0.0);  // no gene done yet

    estimate.Note(1, 8.0);  // 3,000 of 5,000 bases in 6 s
    EXPECT_DOUBLE_EQ(estimate.PassShare(), 0.6);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(8.0), 4.0);
    estimate.Note(3, 10.0);  // 4,000 bases in 8 s: 1,000 left
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(10.0), 2.0);
    // Time passing without progress raises the estimate.
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(14.0), 3.0);
}

// The counter returns below N after the unique pass: the group pass is a new pass with its own
// clock; N between and N + 1 at the end have no estimate and none is needed.
TEST(TimeLeftTest, PassesAndPhases) {
    CTimeLeft estimate({100, 100, 100, 100});
    const struct {
        int iCounter;
        double dSeconds;
        RunPhase ePhase;
        double dLeft;  // negative: no estimate
    } steps[] = {
        {0, 1.0, RunPhase::kUniquePass, -1.0}, {2, 3.0, RunPhase::kUniquePass, 2.0},
        {4, 5.0, RunPhase::kFinishing, -1.0},  {1, 6.0, RunPhase::kGroupPass, 3.0},  // the group pass began at 5 s
        {3, 8.0, RunPhase::kGroupPass, 1.0},   {5, 9.0, RunPhase::kComplete, 0.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.iCounter);
        estimate.Note(step.iCounter, step.dSeconds);
        EXPECT_EQ(estimate.Phase(), step.ePhase);
        const double dLeft = estimate.SecondsLeft(step.dSeconds);
        if (step.dLeft < 0)
            EXPECT_LT(dLeft, 0.0);
        else
            EXPECT_NEAR(dLeft, step.dLeft, 1e-9);
    }
}

// A run resumed from a checkpoint shows the journaled genes at once: the estimate follows the
// bases designed after them, from when the pass was resumed (in either pass).
TEST(TimeLeftTest, AResumedPassCountsOnlyTheGenesDesignedAfterTheJournaledOnes) {
    CTimeLeft estimate({100, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    estimate.Replaying(true, 1.0);
    estimate.Note(0, 1.0);
    estimate.Note(6, 1.5);  // genes 0 .. 6 taken from the journal within half a second
    EXPECT_LT(estimate.SecondsLeft(1.5), 0.0);  // none while they are shown
    estimate.Replaying(false, 1.5);
    EXPECT_LT(estimate.SecondsLeft(1.5), 0.0);  // nothing designed yet
    estimate.Note(7, 31.5);  // gene 7 shown: gene 6 was the journal's, still nothing designed
    EXPECT_LT(estimate.SecondsLeft(31.5), 0.0);
    estimate.Note(8, 61.5);  // gene 7 designed in 60 s; genes 8 and 9 left
    EXPECT_DOUBLE_EQ(estimate.PassShare(), 0.8);
    EXPECT_NEAR(estimate.SecondsLeft(61.5), 120.0, 1e-9);

    // The group pass: a new pass forgets the resumption, and may be resumed itself.
    estimate.Note(10, 70.0);
    estimate.Note(2, 70.5);
    EXPECT_EQ(estimate.Phase(), RunPhase::kGroupPass);
    estimate.Note(4, 71.0);
    EXPECT_NEAR(estimate.SecondsLeft(71.0), 1.5, 1e-9);  // 400 bases in 1 s since 70 s
    estimate.Replaying(true, 71.0);
    estimate.Note(5, 71.0);
    estimate.Replaying(false, 71.0);  // genes 2 .. 5 were the journal's
    estimate.Note(9, 81.0);  // genes 6 .. 8 in 10 s
    EXPECT_NEAR(estimate.SecondsLeft(81.0), 10.0 / 3.0, 1e-9);
}

// A gene range: genes outside it count for nothing.
TEST(TimeLeftTest, LengthsOutsideTheGeneRangeCountForNothing) {
    std::vector<GeneRecord> vGenes(4);
    for (std::size_t g = 0; g < vGenes.size(); ++g) vGenes[g].vSequence.resize(100 * (g + 1));
    EXPECT_EQ(CTimeLeft::Lengths(vGenes, 1, 3), (std::vector<std::uint64_t>{0, 200, 300, 0}));
    CTimeLeft estimate(CTimeLeft::Lengths(vGenes, 1, 3));
    estimate.Note(1, 0.0);
    estimate.Note(2, 4.0);  // 200 of 500 bases in 4 s
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(4.0), 6.0);
}

TEST(TimeLeftTest, Texts) {
    EXPECT_EQ(DurationText(42.4), "42 s");
    EXPECT_EQ(DurationText(185), "3 min 05 s");
    EXPECT_EQ(DurationText(3725), "1 h 02 min");
    CTimeLeft estimate({10, 10});
    EXPECT_EQ(ElapsedAndLeftText(estimate, 3), "elapsed 3 s");
    estimate.Note(0, 0.0);
    estimate.Note(1, 70.0);
    EXPECT_EQ(ElapsedAndLeftText(estimate, 70), "elapsed 1 min 10 s, about 1 min 10 s left in the unique pass");
}

}  // namespace
}  // namespace mirovel
