#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "compare/EditAligner.h"
#include "thermo/FreeEnergy.h"
#include "thermo/FreeEnergyTables.h"

namespace mirovel {
namespace {

using test::CRecordingPlatform;

// ---- Parameter tables -------------------------------------------------------------------------

int Code(char c) { return c == 'A' ? 0 : c == 'T' ? 1 : c == 'G' ? 2 : c == 'C' ? 3 : 4; }

float Stack(const char* sz) { return fStackDG[Code(sz[0])][Code(sz[1])][Code(sz[3])][Code(sz[4])]; }

TEST(FreeEnergyTablesTest, EveryStackIsStoredUnderBothReadings) {
    for (std::size_t k = 0; k < nStackParams; ++k) {
        const StackParam& e = kStackParams[k];
        const std::string s = e.szStack;
        const std::string other = {s[4], s[3], '/', s[1], s[0]};  // XY/X'Y' -> Y'X'/YX
        EXPECT_EQ(other, e.szOther) << s;
        EXPECT_EQ(Stack(e.szStack), e.fDG) << s;
        EXPECT_EQ(Stack(e.szOther), e.fDG) << s;
    }
    // The whole table is symmetric under the reading swap; only pairs and single mismatches without
    // gaps carry a value.
    int nNonZero = 0;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
            for (int c = 0; c < 5; ++c)
                for (int d = 0; d < 5; ++d) {
                    EXPECT_EQ(fStackDG[a][b][c][d], fStackDG[d][c][b][a]);
                    if (fStackDG[a][b][c][d] == 0.0f) continue;
                    ++nNonZero;
                    bool bPair1 = a < 4 && c < 4 && (a ^ 1) == c;
                    bool bPair2 = b < 4 && d < 4 && (b ^ 1) == d;
                    EXPECT_TRUE(a < 4 && b < 4 && c < 4 && d < 4 && (bPair1 || bPair2)) << a << b << c << d;
                }
    EXPECT_EQ(nNonZero, 16 + 48 * 2);
    EXPECT_FLOAT_EQ(Stack("CG/GC"), -2.8f);
    EXPECT_FLOAT_EQ(Stack("TG/AC"), -1.7f);
    EXPECT_FLOAT_EQ(Stack("GC/GG"), -1.11f);
}

// ---- DuplexFreeEnergy -------------------------------------------------------------------------

struct DuplexCase {
    std::string strProbe;
    std::string strTarget;
    double dExpected;
    const char* szWhat;
};

TEST(DuplexFreeEnergyTest, WorkedDuplexes) {
    const double dLoop31 = 6.7 + 1.07874046875 * std::log(31.0 / 30.0);
    const DuplexCase cases[] = {
        {"AAAA", "AAAA", 3.4 - 3 * 1.2, "perfect A4"},
        {"A", "A", 3.4, "one letter"},
        {"A", "C", 3.4, "one mismatched letter"},
        {"", "", 3.4, "empty"},
        {"ACAGT", "ACTGT", 3.4 - 1.5 + (4.1 + 0.43 + 0.43) - 1.5, "single mismatch, N = 2"},
        {"acagt", "actgt", 5.36, "lower case"},
        {"ACAgt", "acTGT", 5.36, "mixed case"},
        {"ACA-GT", "ACATGT", 3.4 - 1.5 - 1.7 + (3.9 - 1.5) - 1.5, "one-base bulge on the target side"},
        {"ACATGT", "ACA-GT", 3.4 - 1.5 - 1.7 + (3.9 - 1.5) - 1.5, "one-base bulge on the probe side"},
        {"ANA", "ACA", 0.2, "N in probe reads as a pair"},
        {"ACA", "ANA", 0.2, "N in target reads as a pair"},
        {"AXA", "ACA", 0.2, "any other letter reads like N"},
        {"AAA", "ANA", 3.4 - 2.4, "N in target opposite A reads as T"},
        {"ANNA", "ANNA", 3.4 - 1.5 - 2.1 - 1.7, "N against N becomes C.G"},
        // pair, mismatch, lone pair, mismatch, pair, pair: one loop of N = 6 from column 0 to 4.
        {"AAAAAA", "ACACAA", 3.4 + (5.7 + 0.14 + 0.74) - 1.2, "lone pair stays inside the loop"},
        {"AAAT", "AAAA", 3.4 - 2.4, "mismatch in the last column"},
        {"AAATA", "AAAAA", 3.4 - 2.4, "lone pair in the last column"},
        {"AAA-", "AAAA", 3.4 - 2.4, "gap in the last column"},
        {"TAAA", "AAAA", 3.4 - 2.4, "mismatch in column 0: empty loop"},
        // Two unpaired columns at the start: loop from column 0 over column 1 only.
        {"TTAAA", "AAAAA", 3.4 + (4.1 + 0.0 + 0.68) - 2.4, "loop at the start"},
        {"TAAT", "AAAA", 3.4 - 1.2, "lone pair after a starting mismatch"},
        // x = 2, y = 1: unequal loop N = 3, asymmetry 1 x 0.7, mismatch stack AC/TT, gap stack 0.
        {"AACGAA", "AAA-AA", 3.4 - 1.2 + (3.5 + 0.7 + 0.64 + 0.0) - 1.2, "asymmetric internal loop"},
        // x = 7, y = 6: the asymmetry factor index stops at 5 (factor 0).
        {"AACCCCCCCAA", "AAAAAAAA-AA", 3.4 - 1.2 + (5.8 + 0.0 + 0.64 + 0.0) - 1.2, "large asymmetric loop"},
        // Loop wider than the table: N = 31.
        {"AA" + std::string(31, '-') + "AA", "AA" + std::string(31, 'A') + "AA", 3.4 - 2.4 + dLoop31, "loop of 31"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DuplexFreeEnergy(c.strProbe, c.strTarget), c.dExpected, 1e-5) << c.szWhat;
    }
}

TEST(DuplexFreeEnergyTest, SumsInSinglePrecision) {
    float fExpected = 3.4f;
    fExpected += -1.2f;
    fExpected += -1.2f;
    fExpected += -1.2f;
    const float f = DuplexFreeEnergy("AAAA", "AAAA");
    EXPECT_EQ(f, fExpected);
    char sz[16];
    std::snprintf(sz, sizeof sz, "%.2f", static_cast<double>(f));
    EXPECT_STREQ(sz, "-0.20");
}

TEST(DuplexFreeEnergyTest, UnusableTextsGiveTheSentinel) {
    const char* cases[][2] = {
        {"AAA", "AA"}, {"AA", "AAA"}, {"A*A", "AAA"}, {"AAA", "A1A"}, {"A A", "AAA"}, {"", "A"}, {"AA\n", "AAA"},
    };
    for (const auto& c : cases) EXPECT_EQ(DuplexFreeEnergy(c[0], c[1]), 100000.0f) << c[0] << " / " << c[1];
}

// ---- LoopFreeEnergy ---------------------------------------------------------------------------

TEST(LoopFreeEnergyTest, EmptyAndReversedSpansCostNothing) {
    const std::vector<std::uint8_t> p = {0, 0, 0, 0}, t = {1, 2, 2, 1};
    EXPECT_EQ(LoopFreeEnergy(2, 2, p, t), 0.0);
    EXPECT_EQ(LoopFreeEnergy(3, 1, p, t), 0.0);
    // Columns 1 and 2 form a loop of N = 4 with equal sides closed by A.T pairs: 4.9 + AA/TG + AA/GT.
    EXPECT_NEAR(LoopFreeEnergy(0, 3, p, t), 4.9 + 0.14 + 0.74, 1e-6);
}

// ---- PathFreeEnergy ---------------------------------------------------------------------------

std::vector<BaseCode> Codes(const std::string& text) {
    std::vector<BaseCode> v;
    for (char c : text) v.push_back(EncodeBase(c));
    return v;
}

// A path from its columns in alignment order (stored from the last one back).
AlignPath PathOf(std::vector<std::pair<int, int>> columns) {
    AlignPath path;
    path.vColumns.assign(columns.rbegin(), columns.rend());
    return path;
}

struct PathResult {
    double dEnergy = 0.0;
    double dDev = -1.0;
    CRecordingPlatform platform;
};

void Evaluate(const std::string& strProbe, const std::string& strTarget, const std::vector<AlignPath>& vPaths,
         int iScore, PathResult& r) {
    auto probe = Codes(strProbe);
    auto target = Codes(strTarget);
    PathFreeEnergy(probe.data(), static_cast<int>(probe.size()), target.data(), static_cast<int>(target.size()),
                   vPaths, iScore, r.platform, r.dEnergy, r.dDev);
}

TEST(PathFreeEnergyTest, PerfectMatchHasNoDeviationAndNoMessage) {
    PathResult r;
    Evaluate("ACGT", "TTACGTTT", {PathOf({{1, 3}, {2, 4}, {3, 5}, {4, 6}})}, 0, r);
    EXPECT_FLOAT_EQ(r.dEnergy, 3.4f - 1.5f - 2.8f - 1.5f);
    EXPECT_EQ(r.dDev, 0.0);
    EXPECT_TRUE(r.platform.vMessages.empty());
}

TEST(PathFreeEnergyTest, NoPathsLeaveTheStartValues) {
    PathResult r;
    Evaluate("ACGT", "ACGT", {}, 0, r);
    EXPECT_EQ(r.dEnergy, DBL_MAX);
    EXPECT_EQ(r.dDev, 0.0);
}

TEST(PathFreeEnergyTest, KeepsLowestEnergyAndHighestDeviation) {
    // Probe ACAGT, target ACTGTA, distance 1. Path 0: substitution in the middle column
    // (|2 - 2.5| = 0.5, energy 5.36). Path 1: mismatch in the last column (|4 - 2.5| = 1.5,
    // energy 3.4 - 1.5 - 1.7 + stack AG/TC -1.5 = -1.3 after the A.C mismatch adds nothing).
    PathResult r;
    const AlignPath middle = PathOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    Evaluate("ACAGT", "ACTGTA", {middle}, 1, r);
    EXPECT_NEAR(r.dEnergy, 5.36, 1e-5);
    EXPECT_DOUBLE_EQ(r.dDev, 0.5);

    PathResult r2;
    Evaluate("ACAGC", "ACAGT", {middle, middle}, 1, r2);
    EXPECT_NEAR(r2.dEnergy, 3.4 - 1.5 - 1.7 - 1.5, 1e-5);
    EXPECT_DOUBLE_EQ(r2.dDev, 1.5);

    // Deviation is per unit of best score, energy the minimum over both paths.
    PathResult r3;
    const AlignPath twoEnds = PathOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}});  // ACAG vs TCAA: c = 0 and 3
    const AlignPath inner = PathOf({{1, 2}, {2, 3}, {3, 4}, {4, 1}});    // ACAG vs CAAT: c = 0, 1, 3
    Evaluate("ACAG", "TCAA", {twoEnds, inner}, 2, r3);
    EXPECT_DOUBLE_EQ(r3.dDev, (2.0 + 1.0 + 1.0) / 2);  // beats (2 + 1) / 2 of the first path
    EXPECT_NEAR(r3.dEnergy, std::min(DuplexFreeEnergy("ACAG", "TCAA"), DuplexFreeEnergy("ACAG", "CAAT")), 1e-6);
    // The second path has three mismatches against a score of 2.
    ASSERT_EQ(r3.platform.vMessages.size(), 1u);
}

TEST(PathFreeEnergyTest, GapColumnsAndNInTheRows) {
    // Gap on the target (-1) and the first-base rule's window position 0 both read "-";
    // N against N is no mismatch.
    PathResult r;
    Evaluate("ANAGT", "ANGT", {PathOf({{1, 1}, {2, 2}, {3, -1}, {4, 3}, {5, 4}})}, 1, r);
    EXPECT_TRUE(r.platform.vMessages.empty());
    EXPECT_NEAR(r.dEnergy, DuplexFreeEnergy("ANAGT", "AN-GT"), 1e-6);
    EXPECT_DOUBLE_EQ(r.dDev, 0.5);

    PathResult r0;
    Evaluate("TACG", "ACG", {PathOf({{1, 0}, {2, 1}, {3, 2}, {4, 3}})}, 1, r0);
    EXPECT_TRUE(r0.platform.vMessages.empty());
    EXPECT_DOUBLE_EQ(r0.dDev, 2.0);
    EXPECT_NEAR(r0.dEnergy, 3.4 - 1.5 - 2.8, 1e-5);  // loop from column 0 over nothing costs 0

    // A column with a gap on both sides still counts as a mismatch.
    PathResult r2;
    Evaluate("AC", "AC", {PathOf({{1, 1}, {-1, 0}, {2, 2}})}, 1, r2);
    EXPECT_TRUE(r2.platform.vMessages.empty()) << r2.platform.vMessages.front();
    EXPECT_DOUBLE_EQ(r2.dDev, 0.5);
}

TEST(PathFreeEnergyTest, MismatchCountDifferentFromScoreIsReported) {
    PathResult r;
    const AlignPath good = PathOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    const AlignPath bad = PathOf({{1, 1}, {2, 2}, {3, -1}, {-1, 3}, {4, 4}, {5, 5}});
    Evaluate("ACAGT", "ACTGTAA", {good, bad}, 1, r);
    ASSERT_EQ(r.platform.vMessages.size(), 1u);
    EXPECT_EQ(r.platform.vMessages[0],
              "iMisMatch(2)!= sPaths.iScore(1) iPath=1\n+ACA-GT\n-AC-TGT\nP ACAGT\n\nT ACTGT");
    // Processing goes on: the reported path is still evaluated.
    EXPECT_NEAR(r.dEnergy, std::min(5.36, static_cast<double>(DuplexFreeEnergy("ACA-GT", "AC-TGT"))), 1e-5);
}

// ---- With the edit aligner --------------------------------------------------------------------

TEST(PathFreeEnergyTest, AlignerPathsAgreeWithTheirScore) {
    {
        auto probe = Codes("ACGT");
        auto window = Codes("TTACGTTT");
        CEditAligner aligner;
        ASSERT_EQ(aligner.Align(probe.data(), 4, window.data(), 8), 0);
        CRecordingPlatform platform;
        double dEnergy = 0, dDev = -1;
        PathFreeEnergy(probe.data(), 4, window.data(), 8, aligner.Paths(), aligner.iScore, platform, dEnergy, dDev);
        EXPECT_FLOAT_EQ(dEnergy, 3.4f - 1.5f - 2.8f - 1.5f);
        EXPECT_EQ(dDev, 0.0);
        EXPECT_TRUE(platform.vMessages.empty());
    }
    // Every co-optimal alignment has as many mismatch columns as the distance, so no diagnostic
    // appears on random probes against edited copies of themselves.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const int m = 20 + static_cast<int>(seed % 50);
        auto probe = test::RandomBases(static_cast<std::size_t>(m), seed);
        auto flank = test::RandomBases(10, seed + 1000);
        std::vector<BaseCode> window(flank.begin(), flank.begin() + 5);
        window.insert(window.end(), probe.begin(), probe.end());
        window.insert(window.end(), flank.begin() + 5, flank.end());
        window[5 + seed % m] = static_cast<BaseCode>((window[5 + seed % m] + 1) % 4);  // substitution
        window.erase(window.begin() + 5 + (seed * 7) % m);                              // deletion
        const int n = static_cast<int>(window.size());
        CEditAligner aligner;
        const int d = aligner.Align(probe.data(), m, window.data(), n);
        ASSERT_GE(d, 0);
        CRecordingPlatform platform;
        double dEnergy = 0, dDev = -1;
        PathFreeEnergy(probe.data(), m, window.data(), n, aligner.Paths(), aligner.iScore, platform, dEnergy, dDev);
        EXPECT_TRUE(platform.vMessages.empty()) << "seed " << seed << ": " << platform.vMessages.front();
        ASSERT_FALSE(aligner.Paths().empty());
        EXPECT_LT(dEnergy, 100000.0);
        EXPECT_GE(dDev, 0.0);
        if (d == 0) {
            EXPECT_EQ(dDev, 0.0);
        }
    }
}

}  // namespace
}  // namespace mirovel
