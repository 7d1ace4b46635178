#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "compare/WordHitScore.h"
#include "design/Specificity.h"
#include "run/GenePasses.h"

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::PlainDistance;
using test::StageSetup;

constexpr int kL = 50;
constexpr int kProbeStart = 50;  // the probe examined in gene 0

// Edit distance of the whole probe against the substring of the window ending at each column
// 1..n (plain DP); entry 0 is the probe length.
std::vector<int> PlainColumnScores(const Codes& probe, const Codes& window) {
    const std::size_t m = probe.size();
    std::vector<int> col(m + 1);
    for (std::size_t i = 0; i <= m; ++i) col[i] = static_cast<int>(i);
    std::vector<int> scores = {col[m]};
    for (BaseCode w : window) {
        int diag = 0;  // D[0][j-1]
        col[0] = 0;
        for (std::size_t i = 1; i <= m; ++i) {
            const int up = col[i];
            col[i] = std::min({diag + (probe[i - 1] == w ? 0 : 1), col[i - 1] + 1, up + 1});
            diag = up;
        }
        scores.push_back(col[m]);
    }
    return scores;
}

// Start of the probe-long stretch ending at the single best end column, -1 when columns tie.
int PlainSingleEndStart(const Codes& probe, const Codes& window) {
    const std::vector<int> scores = PlainColumnScores(probe, window);
    const int best = *std::min_element(scores.begin(), scores.end());
    int end = -1, count = 0;
    for (std::size_t j = 1; j < scores.size(); ++j)
        if (scores[j] == best) {
            end = static_cast<int>(j);
            ++count;
        }
    return count == 1 ? std::max(end - kL, 0) : -1;
}

// The first of the substitution patterns whose copy of the probe lies at a distance accepted by ok.
template <class Ok>
std::vector<int> FirstPattern(const Codes& probe, const std::vector<std::vector<int>>& patterns, Ok ok) {
    for (const std::vector<int>& pattern : patterns) {
        Codes copy = probe;
        for (int o : pattern) copy[static_cast<std::size_t>(o)] = static_cast<BaseCode>((copy[static_cast<std::size_t>(o)] + 1) % 4);
        if (ok(PlainDistance(probe, copy))) return pattern;
    }
    return {};
}

// The probe with the bases at the given offsets replaced by another base.
Codes Substituted(Codes probe, const std::vector<int>& offsets) {
    for (int o : offsets) probe[static_cast<std::size_t>(o)] = static_cast<BaseCode>((probe[static_cast<std::size_t>(o)] + 1) % 4);
    return probe;
}

// k offsets spread over the probe.
std::vector<int> Spread(int k) {
    std::vector<int> offsets;
    for (int i = 0; i < k; ++i) offsets.push_back(3 + i * (kL - 6) / std::max(k - 1, 1));
    return offsets;
}

Codes Slice(const Codes& src, std::size_t from, std::size_t len) {
    return Codes(src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + len));
}

// A random gene with stretch planted at `at`.
Codes GeneWith(unsigned seed, std::size_t n, const Codes& stretch, std::size_t at) {
    Codes gene = test::RandomBases(n, seed);
    std::copy(stretch.begin(), stretch.end(), gene.begin() + static_cast<long>(at));
    return gene;
}

// Gene table, word indexes, limits and thresholds as a Design run leaves them.
void Prepare(StageSetup& setup, const std::vector<Codes>& seqs, int bOptimal) {
    setup.vGenes.clear();
    for (const Codes& s : seqs) {
        GeneRecord gene;
        gene.vSequence = s;
        setup.vGenes.push_back(gene);
    }
    setup.params.bOptimal = static_cast<std::uint8_t>(bOptimal);
    setup.params.iProbeLength = kL;
    setup.Prepare();
}

// Both stages of the set-up's variant for position s of gene g.
std::optional<SpecificityOutcome> Examine(const StageSetup& setup, int g, int s) {
    const DesignContext ctx = setup.Context();
    std::vector<HitRecord> row(setup.vGenes.size());
    SpecificityWork work;
    test::CRecordingPlatform platform;
    SpecificityOutcome outcome;
    if (setup.params.bOptimal == 0) {
        CWordHitScores scores(setup.vGenes, setup.index, kL, g);
        scores.AdvanceTo(s);
        const CandidateHit hit = ScreenedStage1(scores, g, s, row);
        if (ScreenedStage2(ctx, g, hit, row, work, platform, outcome)) return outcome;
    } else {
        CandidateHit hit;
        if (ExhaustiveStage1(ctx, g, s, row, true, false, work, hit) &&
            ExhaustiveStage2(ctx, g, hit, work, platform, outcome))
            return outcome;
    }
    return std::nullopt;
}

const Codes& Background() {
    static const Codes gene = test::RandomBases(200, 101);
    return gene;
}

Codes Probe() { return Slice(Background(), kProbeStart, kL); }

TEST(SpecificityTest, DistanceBelowTheThresholdRejects) {
    for (int variant : {0, 1}) {
        for (int subs : {7, 8, 9}) {
            const Codes copy = Substituted(Probe(), Spread(subs));
            ASSERT_EQ(PlainDistance(Probe(), copy), subs);
            StageSetup setup;
            setup.params.dMinFreeEnergy = -1000.0;  // only the distance decides
            Prepare(setup, {Background(), GeneWith(202, 200, copy, 60)}, variant);
            ASSERT_DOUBLE_EQ(setup.limits.dMinNonTargetDistance, 7.5);
            const auto outcome = Examine(setup, 0, kProbeStart);
            ASSERT_EQ(outcome.has_value(), subs >= 8) << "variant " << variant << " subs " << subs;
            if (!outcome) continue;
            EXPECT_EQ(outcome->iMinDistance, subs);
            EXPECT_EQ(outcome->iClosestGene, 1);
            if (variant == 0) {
                EXPECT_EQ(outcome->iHitPos, 60);  // the word hits line up at the planted copy
                EXPECT_GT(outcome->iHitScore, 0);
            } else {
                EXPECT_EQ(outcome->iHitScore, subs);
                EXPECT_EQ(outcome->iHitPos, -1);
            }
        }
    }
}

TEST(SpecificityTest, TooStableDuplexRejectsAndTheThresholdItselfPasses) {
    for (int variant : {0, 1}) {
        // Eight substitutions near the probe's end leave a long paired stretch: a very stable duplex.
        std::vector<std::vector<int>> patterns;
        for (int shift = 0; shift < 6; ++shift) {
            patterns.emplace_back();
            for (int i = 0; i < 8; ++i) patterns.back().push_back(31 + shift + 2 * i);
        }
        const std::vector<int> pattern = FirstPattern(Probe(), patterns, [](int d) { return d == 8; });
        ASSERT_FALSE(pattern.empty());
        const Codes copy = Substituted(Probe(), pattern);
        const Codes target = GeneWith(203, 200, copy, 60);
        ASSERT_EQ(PlainDistance(Probe(), target), 8);
        StageSetup setup;
        setup.params.dMinFreeEnergy = -1000.0;
        Prepare(setup, {Background(), target}, variant);
        const auto loose = Examine(setup, 0, kProbeStart);
        ASSERT_TRUE(loose.has_value()) << variant;
        const double G = loose->dFreeEnergy;
        EXPECT_LT(G, -30.0) << variant;

        setup.params.dMinFreeEnergy = -30.0;
        EXPECT_FALSE(Examine(setup, 0, kProbeStart).has_value()) << variant;
        setup.params.dMinFreeEnergy = G;
        EXPECT_TRUE(Examine(setup, 0, kProbeStart).has_value()) << variant;
        setup.params.dMinFreeEnergy = std::nextafter(G, 0.0);
        EXPECT_FALSE(Examine(setup, 0, kProbeStart).has_value()) << variant;
    }
}

// Stage 2 of the screened variant on a hand-made row: gene 1 holds the best score and a copy of the
// probe at distance 10, gene 2 a copy at distance d2 and the score under test.
TEST(SpecificityTest, ScreenedVariantAlignsOnlyGenesNearTheBestScore) {
    struct Case {
        std::int32_t best, score2;
        int d2;
        std::optional<int> D;  // expected smallest distance, none when rejected
    };
    const std::vector<Case> cases = {
        {1000, 899, 8, 10}, {1000, 900, 8, 8},      // 90 % of the best
        {1001, 900, 8, 10}, {1001, 901, 8, 8},      // 900.9: compared in floating point
        {3000, 2799, 8, 10}, {3000, 2800, 8, 8},    // at most 200 below the best
        {1000, 900, 5, std::nullopt},               // a gene that is too close rejects
        {1000, 899, 5, 10},                         // unless it is screened out
        {-100, -100, 8, std::nullopt},              // a negative best screens out every gene
    };
    const Codes copy1 = Substituted(Probe(), Spread(10));
    ASSERT_EQ(PlainDistance(Probe(), copy1), 10);
    for (const Case& c : cases) {
        const Codes copy2 = Substituted(Probe(), Spread(c.d2));
        ASSERT_EQ(PlainDistance(Probe(), copy2), c.d2);
        StageSetup setup;
        setup.params.dMinFreeEnergy = -1000.0;
        Prepare(setup, {Background(), GeneWith(204, 200, copy1, 60), GeneWith(205, 200, copy2, 60)}, 0);
        std::vector<HitRecord> row(3);
        row[0] = HitRecord{INT_MAX, -1, 0, 0};
        row[1] = HitRecord{c.best, 60, 1, 0};
        row[2] = HitRecord{c.score2, 60, 2, 0};
        const CandidateHit hit{c.best, 60, 1, kProbeStart};
        SpecificityWork work;
        test::CRecordingPlatform platform;
        SpecificityOutcome outcome;
        const bool accepted = ScreenedStage2(setup.Context(), 0, hit, row, work, platform, outcome);
        ASSERT_EQ(accepted, c.D.has_value()) << c.best << " " << c.score2 << " " << c.d2;
        if (!accepted) continue;
        EXPECT_EQ(outcome.iMinDistance, *c.D) << c.best << " " << c.score2;
        EXPECT_EQ(outcome.iHitScore, c.best);
        EXPECT_EQ(outcome.iHitPos, 60);
        EXPECT_EQ(outcome.iClosestGene, 1);  // the best word score, not the smallest distance
    }
}

TEST(SpecificityTest, ScreenedStretchIsClippedToTheGene) {
    const Codes copy = Substituted(Probe(), Spread(8));
    struct Case {
        Codes gene;
        std::int32_t t;
    };
    const std::vector<Case> cases = {
        {GeneWith(206, 300, copy, 2), 2},                           // stretch from base 0
        {GeneWith(207, 53, copy, 3), 3},                            // cut at the gene's end
        {GeneWith(208, 300, copy, 240), 240},
    };
    for (const Case& c : cases) {
        StageSetup setup;
        setup.params.dMinFreeEnergy = -1000.0;
        Prepare(setup, {Background(), c.gene}, 0);
        std::vector<HitRecord> row = {HitRecord{INT_MAX, -1, 0, 0}, HitRecord{500, c.t, 1, 0}};
        SpecificityWork work;
        test::CRecordingPlatform platform;
        SpecificityOutcome outcome;
        ASSERT_TRUE(ScreenedStage2(setup.Context(), 0, CandidateHit{500, c.t, 1, kProbeStart}, row, work, platform, outcome)) << c.t;
        EXPECT_EQ(outcome.iMinDistance, 8) << c.t;
        // Starts 5 bases off still hold the whole copy; 6 bases off leave its first or last base out.
        for (const int shift : {-6, -5, 5, 6}) {
            const int t = c.t + shift;
            if (t < 0 || t + kL > static_cast<int>(c.gene.size())) continue;
            row[1].iPosition = t;
            ASSERT_TRUE(ScreenedStage2(setup.Context(), 0, CandidateHit{500, t, 1, kProbeStart}, row, work, platform, outcome));
            const std::size_t from = static_cast<std::size_t>(std::max(t - 5, 0));
            const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(t + kL + 5), c.gene.size());
            const int expected = PlainDistance(Probe(), Slice(c.gene, from, end - from));
            EXPECT_EQ(outcome.iMinDistance, expected) << c.t << " " << shift;
            EXPECT_EQ(expected > 8, shift == -6 || shift == 6) << c.t << " " << shift;
        }
    }
}

TEST(SpecificityTest, EqualBestScoresNameTheEarlierGene) {
    // Substitutions at both ends keep the words of the middle, so the copy's start scores best.
    const std::vector<int> pattern = FirstPattern(
        Probe(), {{2, 4, 6, 8, 10, 39, 41, 43, 45, 47}, {1, 3, 5, 7, 9, 11, 38, 40, 42, 44, 46, 48}},
        [](int d) { return d >= 8; });
    ASSERT_FALSE(pattern.empty());
    const Codes copy = Substituted(Probe(), pattern);
    const Codes twin = GeneWith(209, 200, copy, 60);
    ASSERT_GE(PlainDistance(Probe(), twin), 8);
    StageSetup setup;
    setup.params.dMinFreeEnergy = -1000.0;
    Prepare(setup, {Background(), test::RandomBases(200, 210), twin, twin}, 0);
    std::vector<HitRecord> row(4);
    CWordHitScores scores(setup.vGenes, setup.index, kL, 0);
    scores.AdvanceTo(kProbeStart);
    const CandidateHit hit = ScreenedStage1(scores, 0, kProbeStart, row);
    EXPECT_EQ(hit.iGene, 2);
    EXPECT_EQ(hit.iPosition, 60);
    EXPECT_EQ(row[2].iWordScore, row[3].iWordScore);
    EXPECT_EQ(row[0].iWordScore, INT_MAX);
    EXPECT_EQ(row[0].iPosition, -1);
    EXPECT_EQ(row[0].iOtherGene, 0);
    for (int variant : {0, 1}) {
        Prepare(setup, {Background(), test::RandomBases(200, 210), twin, twin}, variant);
        const auto outcome = Examine(setup, 0, kProbeStart);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->iClosestGene, 2) << variant;
    }
}

TEST(SpecificityTest, ExhaustiveRowHoldsWholeGeneDistancesAndSingleEndPositions) {
    const Codes probe = Probe();
    Codes twoCopies = test::RandomBases(300, 211);
    std::copy(probe.begin(), probe.end(), twoCopies.begin() + 20);
    std::copy(probe.begin(), probe.end(), twoCopies.begin() + 200);
    const Codes overhang = GeneWith(212, 200, Slice(probe, 3, kL - 3), 0);  // the probe's first 3 bases missing
    const Codes far = Substituted(probe, Spread(12));
    const std::vector<Codes> genes = {Background(), GeneWith(213, 200, Substituted(probe, {20, 25}), 30), twoCopies,
                                      overhang, GeneWith(214, 200, far, 90)};
    StageSetup setup;
    Prepare(setup, genes, 1);
    SpecificityWork work;
    CandidateHit hit;

    // Full fill (group pass): every gene aligned, positions from single best end columns.
    std::vector<HitRecord> row(genes.size());
    EXPECT_FALSE(ExhaustiveStage1(setup.Context(), 0, kProbeStart, row, false, true, work, hit));  // gene 1 is too close
    EXPECT_EQ(row[0].iWordScore, -1);
    EXPECT_EQ(row[0].iPosition, kProbeStart);
    EXPECT_EQ(row[0].iOtherGene, 0);
    EXPECT_EQ(row[0].iDistance, INT_MIN);
    const std::vector<int> distances = {2, 0, 3, 12};
    EXPECT_EQ(row[2].iPosition, -1);  // two exact copies
    EXPECT_EQ(row[3].iPosition, 0);   // the alignment starts before the gene
    for (std::size_t j = 1; j < genes.size(); ++j) {
        EXPECT_EQ(row[j].iDistance, distances[j - 1]) << j;
        EXPECT_EQ(row[j].iDistance, PlainDistance(probe, genes[j])) << j;
        EXPECT_EQ(row[j].iPosition, PlainSingleEndStart(probe, genes[j])) << j;
        EXPECT_EQ(row[j].iWordScore, -1) << j;
        EXPECT_EQ(row[j].iOtherGene, static_cast<int>(j)) << j;
    }

    // Unique pass: stops at gene 1, later genes are not aligned.
    std::vector<HitRecord> early(genes.size());
    EXPECT_FALSE(ExhaustiveStage1(setup.Context(), 0, kProbeStart, early, true, false, work, hit));
    EXPECT_EQ(early[1].iDistance, 2);
    EXPECT_EQ(early[4].iDistance, 0);
    EXPECT_EQ(early[4].iOtherGene, 0);

    // Without the close genes the smallest distance and its gene form the candidate.
    Prepare(setup, {Background(), genes[4], GeneWith(215, 200, Substituted(probe, Spread(9)), 10)}, 1);
    std::vector<HitRecord> row3(3);
    ASSERT_TRUE(ExhaustiveStage1(setup.Context(), 0, kProbeStart, row3, true, false, work, hit));
    EXPECT_EQ(hit.iScore, 9);
    EXPECT_EQ(hit.iGene, 2);
    EXPECT_EQ(hit.iPosition, -1);
    EXPECT_EQ(hit.iStart, kProbeStart);
}

// With no other gene there is no non-target to measure against: neither variant designs a probe.
TEST(SpecificityTest, SingleGeneFileGivesNoUniqueProbe) {
    for (int variant : {0, 1}) {
        StageSetup setup;
        setup.params.dMinFreeEnergy = -1000.0;
        Prepare(setup, {test::RandomBases(400, 216)}, variant);
        EXPECT_FALSE(Examine(setup, 0, kProbeStart).has_value()) << variant;
        test::CRecordingPlatform platform;
        const DesignContext ctx = setup.Context();
        DesignGenes(ctx, GenePass::kUnique, GenesToDesign(ctx, setup.result), setup.result, platform, 1, DesignGene);
        EXPECT_TRUE(setup.result.vProbes.empty()) << variant;
        EXPECT_EQ(setup.result.vbyProbeFlags[0], 0) << variant;
        const std::vector<bool>& pass = setup.result.vGeneFilters[0].vbLocalPass;
        EXPECT_GT(std::count(pass.begin(), pass.end(), true), 100) << variant;
    }
    StageSetup setup;
    Prepare(setup, {test::RandomBases(400, 216)}, 0);
    std::vector<HitRecord> row(1);
    CWordHitScores scores(setup.vGenes, setup.index, kL, 0);
    scores.AdvanceTo(kProbeStart);
    const CandidateHit hit = ScreenedStage1(scores, 0, kProbeStart, row);
    EXPECT_EQ(hit.iScore, INT_MIN);
    EXPECT_EQ(hit.iGene, -1);
    // The exhaustive variant forms no candidate: it has no closest gene to name.
    SpecificityWork work;
    CandidateHit exhaustive;
    EXPECT_FALSE(ExhaustiveStage1(setup.Context(), 0, kProbeStart, row, true, false, work, exhaustive));
}

}  // namespace
}  // namespace mirovel
