/*
 * Tests for melting-temperature selection (best window and absolute bounds), the level scores and
 * how they combine, the ordering of NaN scores, and probe picking. Each test builds a StageSetup
 * one gene at a time, appends probe records and group candidates straight into setup.result, then
 * calls SelectByTm, SelectByTmBestRange or PickProbes on setup.Context() and setup.result. It then
 * reads back the kept marks, the per-gene probe flags, the table order and the recorded traces. A
 * plain re-statement of the best-window rule, ReferenceBestWindow, is checked against
 * SelectByTmBestRange on random tables.
 */
#include "design/Selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "design/ProbeScore.h"

namespace mirovel {
namespace {

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Adds a gene of random bases with the given probe flags and prepares the set-up again, as a run
// prepares it; the flags of the genes added before stay. Add the genes before any candidate.
void AddGene(test::StageSetup& setup, std::size_t length, unsigned seed, std::uint8_t flags = 0) {
    GeneRecord g;
    g.strName = "g" + std::to_string(setup.vGenes.size());
    g.vSequence = test::RandomBases(length, seed);
    setup.vGenes.push_back(std::move(g));
    // The flags are taken out before Prepare and put back after it. Whatever Prepare does to
    // vbyProbeFlags, the result then holds the earlier genes' flags plus this one, one byte per
    // gene in gene order.
    std::vector<std::uint8_t> vFlags = std::move(setup.result.vbyProbeFlags);
    vFlags.push_back(flags);
    setup.Prepare();
    setup.result.vbyProbeFlags = std::move(vFlags);
}

// Fixed secondary values (distance 20, free energy -10, longest contiguous match 10), so a test
// varies only gene, start and Tm unless it overwrites a field afterwards.
ProbeRecord Probe(int gene, int start, double tm) {
    ProbeRecord r;
    r.iGene = gene;
    r.iStart = start;
    r.dTm = tm;
    r.iMinDistance = 20;
    r.dFreeEnergy = -10.0;
    r.iMaxContMatch = 10;
    return r;
}

// selected 0 makes the candidate not live. The selection tests treat it as taking no part in the
// Tm spread or the window count.
void AddGroup(test::StageSetup& setup, int gene1, int start, double tm, int group, std::uint8_t selected = 1) {
    GroupOligo g;
    g.iGene1 = gene1;
    g.iY1 = start;
    g.dTm = tm;
    g.iGroup = group;
    g.bSelected = selected;
    setup.result.vGroupCandidates.push_back(g);
}

// Starts in table order, which after PickProbes is the order the records were ranked in.
std::vector<int> KeptStarts(const test::StageSetup& setup) {
    std::vector<int> v;
    for (const ProbeRecord& r : setup.result.vProbes)
        if (r.bKept) v.push_back(r.iStart);
    return v;
}

// Widens the flag bytes to ints so they compare with int vectors.
std::vector<int> Flags(const test::StageSetup& setup) {
    return std::vector<int>(setup.result.vbyProbeFlags.begin(), setup.result.vbyProbeFlags.end());
}

// Truncates Tm to whole degrees; the tests using it set whole-degree Tms only.
std::vector<int> KeptTms(const test::StageSetup& setup) {
    std::vector<int> v;
    for (const ProbeRecord& r : setup.result.vProbes)
        if (r.bKept) v.push_back(static_cast<int>(r.dTm));
    return v;
}

// ---- Melting-temperature selection, best window ----

TEST(SelectionTmBest, KeepsTheWindowCoveringMostGenes) {
    CRecordingPlatform platform;
    test::StageSetup setup;
    for (unsigned i = 0; i < 5; ++i) AddGene(setup, 200, i, kHasUniqueProbe);
    // Five genes, Tm 70, 71, 85, 86, 87 listed out of Tm order.
    const double tms[5] = {86, 70, 87, 71, 85};
    for (int i = 0; i < 5; ++i) setup.result.vProbes.push_back(Probe(i, 10, tms[i]));

    // dTmRange is 10 here, as the next test's 80/90 case shows. Windows from 70 or 71 hold two
    // genes (85 lies above 81), the window from 85 holds 85, 86 and 87, so it wins. Genes 1 and 3
    // lose their probes and their unique flag; a chosen window records two traces.
    SelectByTm(setup.Context(), setup.result, platform);

    EXPECT_EQ(KeptTms(setup), (std::vector<int>{86, 87, 85}));
    EXPECT_EQ(Flags(setup), (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(platform.Traces(), (std::vector<std::string>{"Tm1", "Tm5"}));
}

TEST(SelectionTmBest, AllWithinRangeChangesNothingFlagsIncluded) {
    CRecordingPlatform platform;
    test::StageSetup setup;
    // Flags that a rewrite would change: gene 0 has a probe but no flag, gene 3 a flag but no probe.
    AddGene(setup, 200, 1, 0);
    AddGene(setup, 200, 2, kHasUniqueProbe);
    AddGene(setup, 200, 3, kHasUniqueProbe);
    AddGene(setup, 200, 4, kHasUniqueProbe | kHasGroupProbe);
    setup.result.vProbes.push_back(Probe(0, 0, 80.0));
    setup.result.vProbes.push_back(Probe(1, 0, 85.0));
    setup.result.vProbes.push_back(Probe(2, 0, 90.0));  // exactly dTmRange above the lowest
    AddGroup(setup, 3, 0, 200.0, 0, 0);  // not live: takes no part
    AddGroup(setup, 3, 0, 82.0, 1);

    // The spread 90 - 80 equals dTmRange, so no window is chosen and every flag stays as given,
    // even ones that disagree with the probes. The live group at 82 lies inside; the unselected
    // one at 200 would otherwise stretch the spread. Only one trace is recorded.
    SelectByTm(setup.Context(), setup.result, platform);

    EXPECT_EQ(KeptTms(setup), (std::vector<int>{80, 85, 90}));
    EXPECT_EQ(Flags(setup), (std::vector<int>{0, 1, 1, 3}));
    EXPECT_EQ(setup.result.vGroupCandidates[0].bSelected, 0);
    EXPECT_EQ(setup.result.vGroupCandidates[1].bSelected, 1);
    EXPECT_EQ(platform.Traces(), (std::vector<std::string>{"Tm1"}));
}

// Two windows (Tm 70 and Tm 85) covering the same two genes: the spread over 8-base blocks decides,
// then the lower Tm.
TEST(SelectionTmBest, EqualCountsDecidedBySpreadThenLowerTm) {
    struct Entry {
        int gene, start;
        double tm;
    };
    struct Case {
        const char* name;
        std::size_t gene0Length;
        std::vector<Entry> entries;
        std::vector<int> keptTms;
    };
    // For the first case, window 70 covers blocks 0 of gene 0 and 0 of gene 1, which is 2 blocks.
    // Window 85 covers blocks 0 and 1 of gene 0 and block 0 of gene 1, which is 3 blocks, so 85
    // wins with equal gene counts. In the third case, counting blocks over joined bases would put
    // gene 0's start 8 and gene 1's start 0 (base 9) in one block, letting 85 win.
    const std::vector<Case> cases = {
        {"more blocks wins", 100, {{0, 0, 70}, {1, 1, 70}, {0, 0, 85}, {0, 8, 85}, {1, 0, 85}}, {85, 85, 85}},
        {"full tie keeps lower Tm", 100, {{0, 0, 70}, {1, 1, 70}, {0, 0, 85}, {1, 0, 85}}, {70, 70}},
        // Gene 0 has 9 bases, so two blocks: its start 8 and gene 1's start 0 are different blocks.
        {"blocks round gene ends up", 9, {{0, 8, 70}, {1, 0, 70}, {0, 0, 85}, {1, 0, 85}}, {70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSilentPlatform platform;
        test::StageSetup setup;
        AddGene(setup, c.gene0Length, 1);
        AddGene(setup, 100, 2);
        for (const Entry& e : c.entries) setup.result.vProbes.push_back(Probe(e.gene, e.start, e.tm));
        SelectByTm(setup.Context(), setup.result, platform);
        EXPECT_EQ(KeptTms(setup), c.keptTms);
    }
}

// Group candidates count once per distinct group number, not per template gene or per entry.
TEST(SelectionTmBest, GroupCandidatesCountByDistinctGroup) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> groups;  // (template gene, group) at Tm 85
        bool groupsWin;
    };
    const std::vector<Case> cases = {
        {"three groups of one template beat two genes", {{2, 0}, {2, 1}, {2, 2}}, true},
        {"one group of three templates loses to two genes", {{2, 5}, {3, 5}, {4, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSilentPlatform platform;
        test::StageSetup setup;
        for (unsigned i = 0; i < 5; ++i) AddGene(setup, 200, i, i < 2 ? kHasUniqueProbe : kHasGroupProbe);
        setup.result.vProbes.push_back(Probe(0, 0, 70));
        setup.result.vProbes.push_back(Probe(1, 0, 70));
        // Starts 16 apart put each group in its own 8-base block of the template gene. Case one
        // counts groups 0, 1 and 2 as three units against two genes. Case two counts one unit,
        // group 5. In both cases every group flag ends at 0, because once a window is chosen the
        // flags come only from kept unique probes.
        for (const auto& g : c.groups) AddGroup(setup, g.first, 16 * g.second, 85, g.second);

        SelectByTm(setup.Context(), setup.result, platform);

        EXPECT_EQ(KeptStarts(setup).size(), c.groupsWin ? 0u : 2u);
        for (const GroupOligo& g : setup.result.vGroupCandidates) EXPECT_EQ(g.bSelected, c.groupsWin ? 1 : 0);
        const int unique = c.groupsWin ? 0 : 1;
        EXPECT_EQ(Flags(setup), (std::vector<int>{unique, unique, 0, 0, 0}));
    }
}

// The best-window selection written plainly: every entry with its gene, start, Tm and unit in one
// record, a stable sort, counters by the rank of each key. Returns the kept flags (probes, then
// group candidates) and the probe flags.
struct WindowOutcome {
    // vKept holds every probe's bKept, then every group candidate's bSelected, in table order.
    std::vector<int> vKept;
    std::vector<int> vFlags;
    bool operator==(const WindowOutcome& o) const { return vKept == o.vKept && vFlags == o.vFlags; }
};

WindowOutcome ReferenceBestWindow(const test::StageSetup& setup) {
    struct Entry {
        double tm;
        std::int64_t unit, block;
        bool group;
        std::size_t index;
    };
    const DesignResult& r = setup.result;
    // Cumulative count of 8-base blocks per gene, rounded up, so each gene's blocks are numbered
    // apart from its neighbours'. For example, lengths 9 and 100 give offsets 0, 2 and 15.
    std::vector<std::int64_t> offset(setup.vGenes.size() + 1, 0);
    for (std::size_t i = 0; i < setup.vGenes.size(); ++i)
        offset[i + 1] = offset[i] + (static_cast<std::int64_t>(setup.vGenes[i].vSequence.size()) + 7) / 8;
    std::vector<Entry> v;
    // Only kept probes and selected groups take part. Units are 2 x gene for probes and 2 x group
    // + 1 for groups, so a gene number and a group number never collide. A group's block comes
    // from its template gene iGene1 and start iY1.
    for (std::size_t k = 0; k < r.vProbes.size(); ++k)
        if (r.vProbes[k].bKept)
            v.push_back({r.vProbes[k].dTm, 2 * std::int64_t{r.vProbes[k].iGene},
                         offset[static_cast<std::size_t>(r.vProbes[k].iGene)] + r.vProbes[k].iStart / 8, false, k});
    for (std::size_t k = 0; k < r.vGroupCandidates.size(); ++k) {
        const GroupOligo& g = r.vGroupCandidates[k];
        if (g.bSelected)
            v.push_back({g.dTm, 2 * std::int64_t{g.iGroup} + 1, offset[static_cast<std::size_t>(g.iGene1)] + g.iY1 / 8,
                         true, k});
    }
    WindowOutcome out;
    for (const ProbeRecord& p : r.vProbes) out.vKept.push_back(p.bKept);
    for (const GroupOligo& g : r.vGroupCandidates) out.vKept.push_back(g.bSelected);
    out.vFlags.assign(r.vbyProbeFlags.begin(), r.vbyProbeFlags.end());
    // With no live entry, kept marks and flags come back as given.
    if (v.empty()) return out;
    // NaN sorts after every number, and two NaNs are not below each other, so stable_sort leaves
    // NaN entries in table order at the back.
    const auto below = [](double a, double b) { return b != b ? a == a : (a != a ? false : a < b); };
    std::stable_sort(v.begin(), v.end(), [&](const Entry& a, const Entry& b) { return below(a.tm, b.tm); });
    // A NaN at the back makes the difference NaN and this test false, so a table with any live NaN
    // Tm always goes on to choose a window.
    if (v.back().tm - v.front().tm <= setup.params.dTmRange) return out;
    std::map<std::int64_t, int> units, blocks;
    std::size_t bestLo = 0, bestHi = 0;
    std::int64_t bestCount = -1, bestSpread = -1;
    for (std::size_t u = 0; u < v.size(); ++u) {
        // A window starts only at the first entry of each Tm value, so tied entries never start a
        // window of their own.
        if (u > 0 && v[u].tm == v[u - 1].tm) continue;
        units.clear(), blocks.clear();
        std::size_t hi = u;
        // A window takes entries up to its start Tm plus dTmRange, inclusive. A NaN Tm never
        // exceeds the bound, so a window that runs to the end of the numbers also takes the NaN
        // tail.
        while (hi < v.size() && !(v[hi].tm > v[u].tm + setup.params.dTmRange)) {
            units[v[hi].unit] = 1, blocks[v[hi].block] = 1;
            ++hi;
        }
        const std::int64_t count = static_cast<std::int64_t>(units.size()), spread = static_cast<std::int64_t>(blocks.size());
        // Only a higher unit count, or an equal count with more blocks, replaces the best. On a
        // full tie the lowest-Tm window stays.
        if (count > bestCount || (count == bestCount && spread > bestSpread))
            bestCount = count, bestSpread = spread, bestLo = u, bestHi = hi;
    }
    // Every flag is cleared, then only genes with a unique probe inside the window get
    // kHasUniqueProbe. Entries outside lose their kept or selected mark; entries already cleared
    // were never in v and stay as they were.
    std::fill(out.vFlags.begin(), out.vFlags.end(), 0);
    for (std::size_t k = 0; k < v.size(); ++k) {
        const bool inside = k >= bestLo && k < bestHi;
        // Group candidates sit after all probes in vKept, matching WindowOutcome's layout.
        const std::size_t slot = v[k].group ? r.vProbes.size() + v[k].index : v[k].index;
        if (!inside) out.vKept[slot] = 0;
        else if (!v[k].group) out.vFlags[static_cast<std::size_t>(r.vProbes[v[k].index].iGene)] = kHasUniqueProbe;
    }
    return out;
}

// Random tables of probes and group candidates: few entries over long genes (counters by rank) and
// many over short ones (counters by key), Tm ties, NaN Tm, records already cleared.
TEST(SelectionTmBest, SameAsThePlainWindowOnRandomTables) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CSilentPlatform platform;
        test::StageSetup setup;
        // Even seeds give 20000-base genes with 1 to 30 probes. Odd seeds give 120-base genes with
        // 50 to 449 probes, so many probes share blocks.
        const bool sparse = seed % 2 == 0;
        const int nGenes = 2 + static_cast<int>(rng() % 6);
        const std::size_t length = sparse ? 20000 : 120;
        // Every gene starts with flag 1, so a cleared flag is visible.
        for (int g = 0; g < nGenes; ++g) AddGene(setup, length, seed * 10 + static_cast<unsigned>(g), 1);
        setup.params.dTmRange = 1.0 + static_cast<double>(rng() % 8);
        const int nProbes = sparse ? 1 + static_cast<int>(rng() % 30) : 50 + static_cast<int>(rng() % 400);
        const auto tm = [&] {
            if (rng() % 40 == 0) return std::numeric_limits<double>::quiet_NaN();
            // Tm from 70 to 99.5, and about one draw in 40 is NaN.
            return 70.0 + static_cast<double>(rng() % 60) / 2.0;  // half-degree steps: many ties
        };
        for (int k = 0; k < nProbes; ++k) {
            ProbeRecord p = Probe(static_cast<int>(rng() % static_cast<unsigned>(nGenes)),
                                  static_cast<int>(rng() % (length - 60)), tm());
            // About one probe in ten and one group in six start cleared, and must stay so.
            p.bKept = rng() % 10 != 0;
            setup.result.vProbes.push_back(p);
        }
        std::sort(setup.result.vProbes.begin(), setup.result.vProbes.end(),
                  [](const ProbeRecord& a, const ProbeRecord& b) { return a.iGene < b.iGene; });
        const int nGroups = static_cast<int>(rng() % 20);
        for (int k = 0; k < nGroups; ++k)
            AddGroup(setup, static_cast<int>(rng() % static_cast<unsigned>(nGenes)),
                     static_cast<int>(rng() % (length - 60)), tm(), static_cast<int>(rng() % 5), rng() % 6 != 0);

        // Computed before the call, since SelectByTmBestRange rewrites setup.result in place.
        const WindowOutcome want = ReferenceBestWindow(setup);
        SelectByTmBestRange(setup.Context(), setup.result, platform);
        WindowOutcome got;
        for (const ProbeRecord& p : setup.result.vProbes) got.vKept.push_back(p.bKept);
        for (const GroupOligo& g : setup.result.vGroupCandidates) got.vKept.push_back(g.bSelected);
        got.vFlags.assign(setup.result.vbyProbeFlags.begin(), setup.result.vbyProbeFlags.end());
        EXPECT_EQ(got.vKept, want.vKept);
        EXPECT_EQ(got.vFlags, want.vFlags);
    }
}

// ---- Melting-temperature selection, absolute bounds ----

TEST(SelectionTmAbsolute, BoundsInclusiveAndFlagsFollowKeptProbes) {
    CRecordingPlatform platform;
    test::StageSetup setup;
    // Bounds mode with [85, 95].
    setup.params.bTmBestRange = 0;
    setup.params.dMinTm = 85.0;
    setup.params.dMaxTm = 95.0;
    AddGene(setup, 200, 1, kHasUniqueProbe);
    AddGene(setup, 200, 2, kHasUniqueProbe);
    AddGene(setup, 200, 3, kHasUniqueProbe);
    AddGene(setup, 200, 4, kHasUniqueProbe | kHasGroupProbe);
    AddGene(setup, 200, 5, kHasUniqueProbe);
    setup.result.vProbes.push_back(Probe(0, 0, 84.99));
    setup.result.vProbes.push_back(Probe(0, 10, 85.0));
    setup.result.vProbes.push_back(Probe(1, 0, 95.0));
    setup.result.vProbes.push_back(Probe(1, 10, 95.01));
    setup.result.vProbes.push_back(Probe(2, 0, 96.0));  // gene 2 loses its only probe
    setup.result.vProbes.push_back(Probe(3, 0, 50.0));  // gene 3 keeps only its group flag
    ProbeRecord dropped = Probe(4, 0, 90.0);   // cleared before: stays cleared and keeps no flag
    dropped.bKept = 0;
    setup.result.vProbes.push_back(dropped);
    AddGroup(setup, 0, 0, 84.0, 0);
    AddGroup(setup, 0, 0, 90.0, 1);

    SelectByTm(setup.Context(), setup.result, platform);

    // Both bounds are inclusive: 85.0 and 95.0 stay, 84.99 and 95.01 go.
    EXPECT_EQ(KeptTms(setup), (std::vector<int>{85, 95}));
    // Flags follow kept probes: gene 2 drops to 0, and gene 3 keeps only its group bit (3 becomes
    // 2). Gene 4's probe was already cleared, so it ends at 0 even though it lies in range. This
    // path records no trace.
    EXPECT_EQ(Flags(setup), (std::vector<int>{1, 1, 0, 2, 0}));
    EXPECT_EQ(setup.result.vGroupCandidates[0].bSelected, 0);
    EXPECT_EQ(setup.result.vGroupCandidates[1].bSelected, 1);
    EXPECT_TRUE(platform.Traces().empty());
}

// ---- Scores ----

TEST(SelectionScore, LevelScoreWorkedValues) {
    const DesignParams p;  // defaults: 0.5 / 0.8 / 1.0
    struct Case {
        double value, score;
    };
    // Contiguous match levels 16 / 12 / 10 (lower is better).
    for (const Case& c : std::vector<Case>{{10, 1.0}, {11, 0.9}, {12, 0.8}, {13, 0.725}, {16, 0.5}, {40, 0.5}, {0, 1.0}}) {
        // The scores run linearly between the levels 0.5 at worst, 0.8 at fair and 1.0 at best,
        // clamped outside. For example, 13 lies a quarter of the way from 12 to 16, so 0.8 - 0.3 /
        // 4 = 0.725.
        EXPECT_NEAR(LevelScore(p, 16, 12, 10, c.value), c.score, 1e-12) << c.value;
        EXPECT_NEAR(ContMatchScore(p, static_cast<int>(c.value)), c.score, 1e-12) << c.value;
    }
    // Free energy levels -30 / 0 / 30 (higher is better).
    for (const Case& c : std::vector<Case>{{-15, 0.65}, {0, 0.8}, {30, 1.0}, {45, 1.0}, {-30, 0.5}, {-50, 0.5}, {15, 0.9}}) {
        // -15 is halfway from -30 (0.5) to 0 (0.8), which gives 0.65.
        EXPECT_NEAR(LevelScore(p, -30, 0, 30, c.value), c.score, 1e-12) << c.value;
        EXPECT_NEAR(FreeEnergyScore(p, c.value), c.score, 1e-12) << c.value;
    }
    // Similarity in percent of 50 bases, levels 85 / 65 / 40: distance 8 is 84 %, 25 is 50 %.
    for (const Case& c : std::vector<Case>{{8, 0.515}, {25, 0.92}, {0, 0.5}, {30, 1.0}, {50, 1.0}})
        EXPECT_NEAR(SimilarityScore(p, static_cast<int>(c.value)), c.score, 1e-12) << c.value;
    // Distance levels 7 / 50 / 100: the fair level is (100 - 85) x 50 / 100 = 7, not 8.
    EXPECT_DOUBLE_EQ(DistanceScore(p, INT_MAX), 1.0);
    EXPECT_DOUBLE_EQ(DistanceScore(p, 7), 0.5);
    // Distance 8 is one step of the 43 between 7 and 50.
    EXPECT_NEAR(DistanceScore(p, 8), 0.5 + 0.3 / 43, 1e-12);
    // Equal fair and best: values from best upwards score best, values below score nothing.
    EXPECT_DOUBLE_EQ(LevelScore(p, 10, 10, 10, 10), 1.0);
    EXPECT_DOUBLE_EQ(LevelScore(p, 10, 20, 10, 5), 0.0);
}

TEST(SelectionScore, CombinationsAverageOrMinimum) {
    DesignParams p;
    // With equal weights the spec score is (0.9 + 0.6 + 0.3) / 3 = 0.6. The final score weighs the
    // spec score by the three spec weights together against the distance weight: (0.6 x 3 + 1.0) /
    // 4 = 0.7.
    EXPECT_NEAR(CombineSpecScore(p, 0.9, 0.6, 0.3), 0.6, 1e-12);
    EXPECT_NEAR(CombineFinalScore(p, 0.6, 1.0), 0.7, 1e-12);
    p.dContMatchWeight = 2.0;
    p.dDistanceWeight = 4.0;
    // The first argument carries dContMatchWeight, which is why 0.9 becomes 1.8. The final score
    // then weighs spec by 2 + 1 + 1 = 4 against distance 4.
    EXPECT_NEAR(CombineSpecScore(p, 0.9, 0.6, 0.3), (0.3 + 1.8 + 0.6) / 4, 1e-12);
    EXPECT_NEAR(CombineFinalScore(p, 0.6, 1.0), (0.6 * 4 + 4.0) / 8, 1e-12);
    // With averaging off, both combinations take the minimum.
    p.bScoreAverage = 0;
    EXPECT_DOUBLE_EQ(CombineSpecScore(p, 0.9, 0.6, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(CombineSpecScore(p, 0.2, 0.6, 0.3), 0.2);
    EXPECT_DOUBLE_EQ(CombineFinalScore(p, 0.6, 0.55), 0.55);
    EXPECT_DOUBLE_EQ(CombineFinalScore(p, 0.6, 1.0), 0.6);
}

TEST(SelectionScore, NaNScoresSortBelowNumbersAndKeepTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<double, int>> v = {{1, 0}, {nan, 1}, {3, 2}, {nan, 3}, {1, 4}, {2, 5}};
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return ScoreAbove(a.first, b.first); });
    std::vector<int> order;
    for (const auto& e : v) order.push_back(e.second);
    // Higher scores come first, NaNs come last, and ties keep their input order: 0 before 4 at
    // score 1, and 1 before 3 for NaN.
    EXPECT_EQ(order, (std::vector<int>{2, 5, 0, 4, 1, 3}));
}

// ---- Pick ----

class SelectionPick : public ::testing::Test {
protected:
    void SetUp() override {
        AddGene(setup, 600, 7, kHasUniqueProbe);  // dMinProbeDistance 8: 50 bases, 85 %
    }
    // The reference returned points into vProbes and is valid only until the next push_back.
    ProbeRecord& Add(int start, int contMatch = 10) {
        setup.result.vProbes.push_back(Probe(0, start, 90.0));
        setup.result.vProbes.back().iMaxContMatch = contMatch;
        return setup.result.vProbes.back();
    }
    void Pick(Pairs* aligned = nullptr, std::vector<PickScore>* scores = nullptr) {
        // Picks over the whole table, from record 0 to its size.
        PickProbes(setup.Context(), setup.result, 0, static_cast<int>(setup.result.vProbes.size()), 0, aligned,
                   nullptr, scores);
    }
    std::vector<int> Starts() const {
        std::vector<int> v;
        for (const ProbeRecord& r : setup.result.vProbes) v.push_back(r.iStart);
        return v;
    }
    CSilentPlatform platform;
    test::StageSetup setup;
};

TEST_F(SelectionPick, NeighboursOfAPickAreSkippedWithoutAlignment) {
    Add(100, 10);  // the best score: picked first
    for (int s = 91; s <= 108; ++s)
        if (s != 100) Add(s, 14);
    Pairs aligned;
    // Pairs are (candidate start, earlier pick start). Starts closer than 8 to a pick are dropped
    // with no alignment; 108 is exactly 8 away, so it is aligned. The equal-score records are
    // tried in list order, so 91 comes first and 108 is then aligned against both picks.
    Pick(&aligned);

    // 92..107 lie within 8 of the pick at 100; 91 and 108 are aligned (108 also against 91).
    EXPECT_EQ(aligned, (Pairs{{91, 100}, {108, 100}, {108, 91}}));
    EXPECT_EQ(KeptStarts(setup), (std::vector<int>{100, 91, 108}));
}

// A pick exactly dMinProbeDistance downstream of earlier picks leaves them picked.
TEST_F(SelectionPick, PicksExactlyTheMinimumDistanceApartAllStay) {
    Add(100);
    Add(108);
    Add(116);
    std::vector<PickScore> probes;
    Pick(nullptr, &probes);
    // All three have equal scores, so they are picked in list order, and each lies exactly 8 from
    // its neighbour.
    EXPECT_EQ(KeptStarts(setup), (std::vector<int>{100, 108, 116}));
    // Distances to the nearest later pick, and the final scores rebuilt from them.
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].iPickDistance, 8);
    EXPECT_EQ(probes[1].iPickDistance, 8);
    EXPECT_EQ(probes[2].iPickDistance, INT_MAX);
    EXPECT_DOUBLE_EQ(probes[0].dScore, CombineFinalScore(setup.params, probes[0].dSpecScore, DistanceScore(setup.params, 8)));
    // The last pick has no later pick, so its distance score is 1.0, the same as DistanceScore at
    // INT_MAX.
    EXPECT_DOUBLE_EQ(probes[2].dScore, CombineFinalScore(setup.params, probes[2].dSpecScore, 1.0));
}

TEST_F(SelectionPick, MaxProbesPerTargetKeepsTheFirstInScoreOrder) {
    const int contMatch[5] = {14, 10, 13, 11, 12};
    for (int k = 0; k < 5; ++k) Add(80 * k, contMatch[k]);
    setup.params.iMaxProbesPerTarget = 2;
    Pick();
    // Lower contiguous match ranks higher: 10 (80), 11 (240), 12 (320), 13 (160), 14 (0). The
    // table is rewritten in that order, and only the first two are kept.
    EXPECT_EQ(Starts(), (std::vector<int>{80, 240, 320, 160, 0}));
    EXPECT_EQ(KeptStarts(setup), (std::vector<int>{80, 240}));
}

TEST_F(SelectionPick, RecordClearedByTmSelectionIsNeverPicked) {
    setup.params.bTmBestRange = 0;
    Add(100, 10).dTm = 80.0;  // best score but outside [85, 95]
    Add(104, 14);
    // Defaults bound Tm to [85, 95], so the record at 80 is cleared. Picking skips it, and 104,
    // only 4 bases away, is neither blocked nor aligned.
    SelectByTm(setup.Context(), setup.result, platform);
    Pairs aligned;
    Pick(&aligned);
    EXPECT_TRUE(aligned.empty());
    EXPECT_EQ(KeptStarts(setup), (std::vector<int>{104}));
}

// Seven records (iMinDistance, dFreeEnergy, iMaxContMatch); r1 and r6 are equal in all three.
TEST_F(SelectionPick, SortOrdersAreStableAndBreakTiesInTurn) {
    struct Values {
        int distance;
        double energy;
        int contMatch;
    };
    const Values values[7] = {{11, -5, 12}, {10, -5, 11}, {10, -2, 14}, {12, -9, 13},
                              {8, -1, 11},  {12, -9, 10}, {10, -5, 11}};
    // Order 0 ranks by distance (larger first), then free energy (higher first), then contiguous
    // match (smaller first). Order 1 is distance, match, energy; 2 is energy, match, distance; 3
    // is energy, distance, match; 4 is match, distance, energy; and 5 is match, energy, distance.
    // Orders 6 and -1 keep list order. In every order r1 stays ahead of r6.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {5, 3, 0, 2, 1, 6, 4}}, {1, {5, 3, 0, 1, 6, 2, 4}}, {2, {4, 2, 1, 6, 0, 5, 3}},
        {3, {4, 2, 0, 1, 6, 5, 3}}, {4, {5, 1, 6, 4, 0, 3, 2}}, {5, {5, 4, 1, 6, 0, 3, 2}},
        {6, {0, 1, 2, 3, 4, 5, 6}}, {-1, {0, 1, 2, 3, 4, 5, 6}},
    };
    setup.params.bCombinedScore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        setup.result.vProbes.clear();
        for (int k = 0; k < 7; ++k) {
            // Starts 70 apart keep every record clear of each other, so all seven are kept.
            ProbeRecord& r = Add(70 * k, values[k].contMatch);
            r.iMinDistance = values[k].distance;
            r.dFreeEnergy = values[k].energy;
        }
        setup.params.iSortOrder = c.first;
        Pick();
        std::vector<int> order;
        for (int s : Starts()) order.push_back(s / 70);
        EXPECT_EQ(order, c.second);
        EXPECT_EQ(KeptStarts(setup).size(), 7u);
    }
}

TEST_F(SelectionPick, AllWeightsZeroStillPicksInListOrder) {
    DesignParams& params = setup.params;
    params.dFreeEnergyWeight = params.dContMatchWeight = params.dSimilarityWeight = params.dDistanceWeight = 0.0;
    for (int k = 0; k < 30; ++k) Add(18 * k, 10 + k % 5);
    // A neighbouring gene's records outside the run stay where they are.
    setup.result.vProbes.push_back(Probe(1, 0, 90.0));
    std::vector<PickScore> scores;
    // The range covers records 0 to 30 only, so record 30, gene 1's, is outside it.
    PickProbes(setup.Context(), setup.result, 0, 30, 0, nullptr, nullptr, &scores);
    ASSERT_EQ(scores.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(setup.result.vProbes[k].iStart, 18 * k);
        // With every weight zero the scores are NaN. NaN ties keep their order, so the table stays
        // in list order.
        EXPECT_TRUE(std::isnan(scores[static_cast<std::size_t>(k)].dScore));
    }
    EXPECT_EQ(setup.result.vProbes[30].iGene, 1);
    EXPECT_EQ(KeptStarts(setup).size(), 21u);  // 20 picks of gene 0, and gene 1's record untouched
}

}  // namespace
}  // namespace mirovel
