/*
 * Tests the free-energy code: the stacking parameter table, DuplexFreeEnergy on aligned texts,
 * LoopFreeEnergy on coded rows, and PathFreeEnergy/AlignedFreeEnergy over alignment paths,
 * including paths from CEditAligner. Data flows from base codes, through paths (built by hand with
 * PathOf or taken from the aligner), into two aligned rows, and then into a duplex energy. Each
 * path call returns the lowest energy and the highest mismatch deviation, and reports diagnostics
 * through a CRecordingPlatform. The ref namespace holds a plain string-based version, and the
 * random tests require the production results to match it bit for bit, with identical messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "compare/EditAligner.h"
#include "thermo/FreeEnergy.h"
#include "thermo/FreeEnergyTables.h"

namespace mirovel {
namespace {

using test::CRecordingPlatform;

// ---- Reference --------------------------------------------------------------------------------
// The plain string-based evaluation the production code must reproduce bit for bit: rows built as
// texts, complemented in place, coded into vectors, then the stack and loop walk.

namespace ref {

// Code for a gap column in the coded rows; it is also the fifth index of the 5-wide fStackDG
// table, so a gap column selects the table's gap slot.
constexpr std::uint8_t kGap = 4;

// ASCII letters only. Digits, spaces, punctuation and control characters fail this test, which is
// what makes a duplex text unusable.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A=0, T=1, G=2, C=3, so each Watson-Crick partner differs only in the lowest bit. N, other
// letters and '-' give -1 and are resolved by the caller.
int NucleotideCode(char c) {
    switch (Upper(c)) {
        case 'A': return 0;
        case 'T': return 1;
        case 'G': return 2;
        case 'C': return 3;
        default: return -1;
    }
}

// Case-folding complement. '-' is kept, other letters become 'X', and non-letters pass through
// unchanged, so the usability check after complementing still rejects them. Example: 'n' -> 'X',
// '*' -> '*'.
char Complement(char c) {
    switch (Upper(c)) {
        case 'A': return 'T';
        case 'C': return 'G';
        case 'G': return 'C';
        case 'T': return 'A';
        case '-': return '-';
        default: return IsLetter(c) ? 'X' : c;
    }
}

// Flips the lowest bit: A(0)<->T(1), G(2)<->C(3).
std::uint8_t Partner(std::uint8_t code) { return static_cast<std::uint8_t>(code ^ 1u); }

// After the target row has been complemented, a pair needs p+t == 1 (A with T) or 5 (G with C); no
// other code combination below kGap gives these sums.
bool Pairs(std::uint8_t p, std::uint8_t t) { return p != kGap && t != kGap && (p + t == 1 || p + t == 5); }

// Two-pass snprintf: the first call with a null buffer only measures the length, the second writes
// into a buffer one byte longer for the terminator, and the resize then drops the terminator.
std::string FormatMismatchMessage(int iMisMatch, int iScore, int iPath, const std::string& strProbeRow,
                                  const std::string& strTargetRow, const std::string& strProbe,
                                  const std::string& strTarget) {
    const char* szFormat = "iMisMatch(%d)!= sPaths.iScore(%d) iPath=%d\n+%s\n-%s\nP %s\n\nT %s";
    int nLength = std::snprintf(nullptr, 0, szFormat, iMisMatch, iScore, iPath, strProbeRow.c_str(),
                                strTargetRow.c_str(), strProbe.c_str(), strTarget.c_str());
    std::string strText(static_cast<std::size_t>(nLength) + 1, '\0');
    std::snprintf(strText.data(), strText.size(), szFormat, iMisMatch, iScore, iPath, strProbeRow.c_str(),
                  strTargetRow.c_str(), strProbe.c_str(), strTarget.c_str());
    strText.resize(static_cast<std::size_t>(nLength));
    return strText;
}

// One letter per code via BaseLetter, in the order given; used for the P and T lines of the
// mismatch message.
std::string CodesText(const BaseCode* pCodes, std::int32_t nCodes) {
    std::string strText;
    for (std::int32_t i = 0; i < nCodes; ++i) strText += BaseLetter(pCodes[i]);
    return strText;
}

// iOpen and iClose are the closing paired columns. x and y count non-gap bases strictly between
// them on the probe and target side, and N = x + y indexes fLoopEqual when x == y, otherwise
// fLoopUnequal. Above 30 the value is extrapolated from entry 30 by 1.07874046875*ln(N/30); for N
// = 31 on an unequal loop the duplex test expects 6.7 + 1.0787*ln(31/30).
double ReferenceLoopFreeEnergy(std::int32_t iOpen, std::int32_t iClose, const std::vector<std::uint8_t>& vProbeCodes,
                               const std::vector<std::uint8_t>& vOppositeCodes) {
    // An empty or reversed span costs nothing, so callers may pass any two columns.
    if (iOpen >= iClose) return 0.0;
    const auto& p = vProbeCodes;
    const auto& t = vOppositeCodes;
    int x = 0, y = 0;
    for (std::int32_t i = iOpen + 1; i < iClose; ++i) {
        if (p[i] != kGap) ++x;
        if (t[i] != kGap) ++y;
    }
    const int nLoop = x + y;
    const std::array<float, 31>& fLoop = x == y ? fLoopEqual : fLoopUnequal;
    double dG = nLoop <= 30 ? static_cast<double>(fLoop[nLoop])
                            : fLoop[30] + 1.07874046875 * std::log(nLoop / 30.0);
    // An internal loop with bases on both sides adds an asymmetry term
    // |x-y|*fAsymmetry[min(x,y,5)] and a terminal stack at each closing pair. Example: x=2, y=1
    // adds 1*0.7. Otherwise only a one-column bulge (iClose - iOpen == 2) adds a stack that spans
    // the bulge, as if the closing pairs were adjacent; a wider one-sided loop adds only its loop
    // entry.
    if (x > 0 && y > 0) {
        dG += static_cast<float>(std::abs(x - y)) * fAsymmetry[std::min({x, y, 5})];
        dG += fStackDG[p[iOpen]][p[iOpen + 1]][t[iOpen]][t[iOpen + 1]];
        dG += fStackDG[p[iClose - 1]][p[iClose]][t[iClose - 1]][t[iClose]];
    } else if (iClose - iOpen == 2) {
        dG += fStackDG[p[iOpen]][p[iClose]][t[iOpen]][t[iClose]];
    }
    return dG;
}

// The target is taken by value because it is complemented in place. Rows of different length, or
// any character that is neither a letter nor '-', give kUnusableFreeEnergy; the tests expect this
// to be 100000.0f.
float ReferenceDuplexFreeEnergy(const std::string& strProbeRow, std::string strTargetRow) {
    const std::size_t n = strProbeRow.size();
    if (strTargetRow.size() != n) return kUnusableFreeEnergy;
    for (char& c : strTargetRow) c = Complement(c);

    std::vector<std::uint8_t> vP(n), vT(n);
    std::vector<bool> vbPaired(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char cP = strProbeRow[i];
        const char cQ = strTargetRow[i];
        if ((!IsLetter(cP) && cP != '-') || (!IsLetter(cQ) && cQ != '-')) return kUnusableFreeEnergy;
        const int iP = NucleotideCode(cP);
        const int iQ = NucleotideCode(cQ);
        // Ambiguous letters are resolved so that they pair where possible. A probe N takes the
        // partner of the target's code, or C (3) when the target is also ambiguous or a gap. A
        // target N takes the partner of p, or G (2) opposite a gap. Example: N against N gives
        // C.G.
        std::uint8_t p, t;
        if (iP >= 0) p = static_cast<std::uint8_t>(iP);
        else if (cP == '-') p = kGap;
        else p = iQ >= 0 ? Partner(static_cast<std::uint8_t>(iQ)) : 3;
        if (iQ >= 0) t = static_cast<std::uint8_t>(iQ);
        else if (cQ == '-') t = kGap;
        else t = p == kGap ? 2 : Partner(p);
        vP[i] = p;
        vT[i] = t;
        vbPaired[i] = Pairs(p, t);
    }

    // Starts from fInitDG and walks neighbouring columns. Two paired columns add their stack. A
    // paired->unpaired step opens a loop only if none is open, so lone pairs stay inside it. The
    // loop closes only where two consecutive paired columns follow it. A loop still open at the
    // end adds nothing. Sums are kept in float, with each loop value rounded to float.
    float fTotal = fInitDG;
    bool bLoopOpen = false;
    std::int32_t iOpen = 0;
    for (std::size_t i = 1; i < n; ++i) {
        float fTerm = 0.0f;
        if (vbPaired[i - 1] && vbPaired[i]) {
            fTerm = fStackDG[vP[i - 1]][vP[i]][vT[i - 1]][vT[i]];
        } else if (vbPaired[i - 1]) {
            if (!bLoopOpen) {
                iOpen = static_cast<std::int32_t>(i - 1);
                bLoopOpen = true;
            }
        } else if (vbPaired[i] && i + 1 < n && vbPaired[i + 1]) {
            fTerm = static_cast<float>(ReferenceLoopFreeEnergy(iOpen, static_cast<std::int32_t>(i), vP, vT));
            bLoopOpen = false;
        }
        fTotal += fTerm;
    }
    return fTotal;
}

// For each path, rebuilds the two rows in alignment order. Column entries are 1-based positions,
// and any value below 1 reads as '-'. It then counts mismatch columns, takes the duplex energy,
// and keeps the minimum energy and maximum deviation. With no paths, DBL_MAX and 0 are left in
// place.
void ReferencePathFreeEnergy(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                             std::int32_t iTargetLength, const std::vector<AlignPath>& vPaths, std::int32_t iScore,
                             CPlatform& platform, double& dFreeEnergy, double& dMismatchDev) {
    double dMinEnergy = std::numeric_limits<double>::max();
    double dMaxDev = 0.0;
    for (std::size_t iPath = 0; iPath < vPaths.size(); ++iPath) {
        const auto& vColumns = vPaths[iPath].vColumns;
        const std::size_t nColumns = vColumns.size();
        std::string strProbeRow(nColumns, '-');
        std::string strTargetRow(nColumns, '-');
        for (std::size_t c = 0; c < nColumns; ++c) {
            const auto& column = vColumns[nColumns - 1 - c];
            if (column.first >= 1) strProbeRow[c] = BaseLetter(pProbe[column.first - 1]);
            if (column.second >= 1) strTargetRow[c] = BaseLetter(pTarget[column.second - 1]);
        }
        int iMisMatch = 0;
        double dSum = 0.0;
        for (std::size_t c = 0; c < nColumns; ++c) {
            // Any gap counts as a mismatch, including gap against gap, because the gap check is
            // separate from the letter comparison.
            if (strProbeRow[c] != strTargetRow[c] || strProbeRow[c] == '-' || strTargetRow[c] == '-') {
                ++iMisMatch;
                // Weight is the distance from the row's middle. Example: 5 columns with a mismatch
                // at c=2 give |2 - 2.5| = 0.5.
                dSum += std::fabs(static_cast<double>(c) - static_cast<double>(nColumns) * 0.5);
            }
        }
        // Deviation is the weight sum per unit of score. With a zero score, any off-centre
        // mismatch makes it infinite; a mismatch exactly at the middle adds 0 and leaves it
        // unchanged.
        if (iScore != 0) {
            double dDev = dSum / iScore;
            if (dDev > dMaxDev) dMaxDev = dDev;
        } else if (dSum > 0.0) {
            dMaxDev = std::numeric_limits<double>::infinity();
        }
        if (iMisMatch != iScore) {
            // The target text in the message is cut to the probe length, never below 0. For
            // example, an ACTGTAA window is printed as ACTGT for a 5-base probe.
            std::int32_t nTarget = std::max<std::int32_t>(0, std::min(iProbeLength, iTargetLength));
            platform.MessageBox(FormatMismatchMessage(iMisMatch, iScore, static_cast<int>(iPath), strProbeRow,
                                                      strTargetRow, CodesText(pProbe, iProbeLength),
                                                      CodesText(pTarget, nTarget)));
        }
        // The row is moved in because it is not used again after this call, and the duplex
        // function complements its own copy.
        float fEnergy = ReferenceDuplexFreeEnergy(strProbeRow, std::move(strTargetRow));
        if (fEnergy < dMinEnergy) dMinEnergy = fEnergy;
    }
    dFreeEnergy = dMinEnergy;
    dMismatchDev = dMaxDev;
}

}  // namespace ref

using ref::ReferenceDuplexFreeEnergy;
using ref::ReferenceLoopFreeEnergy;
using ref::ReferencePathFreeEnergy;

// ---- Parameter tables -------------------------------------------------------------------------

int Code(char c) { return c == 'A' ? 0 : c == 'T' ? 1 : c == 'G' ? 2 : c == 'C' ? 3 : 4; }

// Parses "XY/X'Y'": characters 0, 1, 3 and 4 skip the '/'. Any non-ACGT character maps to index 4.
float Stack(const char* sz) { return fStackDG[Code(sz[0])][Code(sz[1])][Code(sz[3])][Code(sz[4])]; }

TEST(FreeEnergyTablesTest, EveryStackIsStoredUnderBothReadings) {
    for (std::size_t k = 0; k < nStackParams; ++k) {
        const StackParam& e = kStackParams[k];
        const std::string s = e.szStack;
        // Swapping the two readings reverses both strands and exchanges them, for example "TG/AC"
        // -> "CA/GT".
        const std::string other = {s[4], s[3], '/', s[1], s[0]};  // XY/X'Y' -> Y'X'/YX
        EXPECT_EQ(other, e.szOther) << s;
        EXPECT_EQ(Stack(e.szStack), e.fDG) << s;
        EXPECT_EQ(Stack(e.szOther), e.fDG) << s;
    }
    // The whole table is symmetric under the reading swap; only pairs and single mismatches without
    // gaps carry a value.
    int nNonZero = 0;
    // Scans all 625 entries. A nonzero entry may hold no gap index, and at least one of its two
    // columns must be a Watson-Crick pair (codes differing in bit 0). That gives 4*4 = 16
    // pair-pair stacks, plus 4 pairs * 12 mismatches = 48 stacks with the pair on either side.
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

// Expected values are written as sums of fInitDG (3.4), stacks and loop entries, in column order.
TEST(DuplexFreeEnergyTest, WorkedDuplexes) {
    // Uses the extrapolation path of the loop term, since 31 lies past the table's last index of
    // 30.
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
    // The tolerance allows for the single-precision sum against the double arithmetic of the
    // expected values.
    for (const auto& c : cases) {
        EXPECT_NEAR(DuplexFreeEnergy(c.strProbe, c.strTarget), c.dExpected, 1e-5) << c.szWhat;
    }
}

// Repeats the production order of float additions, so the result must match bit for bit, and
// prints it to show the visible rounding.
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
    // Length mismatches, and characters that are neither letters nor '-' (star, digit, space,
    // newline), in either row.
    const char* cases[][2] = {
        {"AAA", "AA"}, {"AA", "AAA"}, {"A*A", "AAA"}, {"AAA", "A1A"}, {"A A", "AAA"}, {"", "A"}, {"AA\n", "AAA"},
    };
    for (const auto& c : cases) EXPECT_EQ(DuplexFreeEnergy(c[0], c[1]), 100000.0f) << c[0] << " / " << c[1];
}

// ---- LoopFreeEnergy ---------------------------------------------------------------------------

TEST(LoopFreeEnergyTest, EmptyAndReversedSpansCostNothing) {
    // p is all A; t gives A.T pairs at columns 0 and 3 and A against G mismatches at columns 1 and
    // 2.
    const std::vector<std::uint8_t> p = {0, 0, 0, 0}, t = {1, 2, 2, 1};
    EXPECT_EQ(LoopFreeEnergy(2, 2, p, t), 0.0);
    EXPECT_EQ(LoopFreeEnergy(3, 1, p, t), 0.0);
    // Columns 1 and 2 form a loop of N = 4 with equal sides closed by A.T pairs: 4.9 + AA/TG + AA/GT.
    EXPECT_NEAR(LoopFreeEnergy(0, 3, p, t), 4.9 + 0.14 + 0.74, 1e-6);
}

// ---- PathFreeEnergy ---------------------------------------------------------------------------

std::vector<BaseCode> Codes(const std::string& text) {
    // One code per character via EncodeBase, with no validation.
    std::vector<BaseCode> v;
    for (char c : text) v.push_back(EncodeBase(c));
    return v;
}

// A path from its columns in alignment order (stored from the last one back).
AlignPath PathOf(std::vector<std::pair<int, int>> columns) {
    // vColumns is kept last column first, so the list is reversed here; the reference reads it
    // back from the end.
    AlignPath path;
    path.vColumns.assign(columns.rbegin(), columns.rend());
    return path;
}

// dDev starts at -1 so that a missing write is visible; the platform records every MessageBox
// text.
struct PathResult {
    double dEnergy = 0.0;
    double dDev = -1.0;
    CRecordingPlatform platform;
};

void Evaluate(const std::string& strProbe, const std::string& strTarget, const std::vector<AlignPath>& vPaths,
         int iScore, PathResult& r) {
    auto probe = Codes(strProbe);
    auto target = Codes(strTarget);
    // Sizes are passed as int lengths that match the vectors, so the positions in the paths must
    // stay within 1..size.
    PathFreeEnergy(probe.data(), static_cast<int>(probe.size()), target.data(), static_cast<int>(target.size()),
                   vPaths, iScore, r.platform, r.dEnergy, r.dDev);
}

TEST(PathFreeEnergyTest, PerfectMatchHasNoDeviationAndNoMessage) {
    PathResult r;
    // ACGT matches window positions 3..6 exactly with score 0, so the energy is init plus three
    // stacks.
    Evaluate("ACGT", "TTACGTTT", {PathOf({{1, 3}, {2, 4}, {3, 5}, {4, 6}})}, 0, r);
    EXPECT_FLOAT_EQ(r.dEnergy, 3.4f - 1.5f - 2.8f - 1.5f);
    EXPECT_EQ(r.dDev, 0.0);
    EXPECT_TRUE(r.platform.Messages().empty());
}

TEST(PathFreeEnergyTest, NoPathsLeaveTheStartValues) {
    PathResult r;
    Evaluate("ACGT", "ACGT", {}, 0, r);
    // No paths means the initial minimum and maximum are returned untouched.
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
    // Mismatch C vs T at c=4 of 5: |4 - 2.5| = 1.5 per score 1.
    Evaluate("ACAGC", "ACAGT", {middle, middle}, 1, r2);
    EXPECT_NEAR(r2.dEnergy, 3.4 - 1.5 - 1.7 - 1.5, 1e-5);
    EXPECT_DOUBLE_EQ(r2.dDev, 1.5);

    // Deviation is per unit of best score, energy the minimum over both paths.
    PathResult r3;
    // Path weights: twoEnds has 2 + 1 = 3 (|0 - 2| + |3 - 2|), and inner has 2 + 1 + 1 = 4, so the
    // maximum is 4/2.
    const AlignPath twoEnds = PathOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}});  // ACAG vs TCAA: c = 0 and 3
    const AlignPath inner = PathOf({{1, 2}, {2, 3}, {3, 4}, {4, 1}});    // ACAG vs CAAT: c = 0, 1, 3
    Evaluate("ACAG", "TCAA", {twoEnds, inner}, 2, r3);
    EXPECT_DOUBLE_EQ(r3.dDev, (2.0 + 1.0 + 1.0) / 2);  // beats (2 + 1) / 2 of the first path
    EXPECT_NEAR(r3.dEnergy, std::min(DuplexFreeEnergy("ACAG", "TCAA"), DuplexFreeEnergy("ACAG", "CAAT")), 1e-6);
    // The second path has three mismatches against a score of 2.
    ASSERT_EQ(r3.platform.Messages().size(), 1u);
}

TEST(PathFreeEnergyTest, GapColumnsAndNInTheRows) {
    // Gap on the target (-1) and the first-base rule's window position 0 both read "-";
    // N against N is no mismatch.
    PathResult r;
    // Column {3,-1} reads a gap at c=2 of 5, giving |2 - 2.5| = 0.5, the only mismatch, so it
    // equals score 1.
    Evaluate("ANAGT", "ANGT", {PathOf({{1, 1}, {2, 2}, {3, -1}, {4, 3}, {5, 4}})}, 1, r);
    EXPECT_TRUE(r.platform.Messages().empty());
    EXPECT_NEAR(r.dEnergy, DuplexFreeEnergy("ANAGT", "AN-GT"), 1e-6);
    EXPECT_DOUBLE_EQ(r.dDev, 0.5);

    PathResult r0;
    // Window position 0 reads '-', giving a mismatch at c=0 of 4: |0 - 2| = 2 per score 1.
    Evaluate("TACG", "ACG", {PathOf({{1, 0}, {2, 1}, {3, 2}, {4, 3}})}, 1, r0);
    EXPECT_TRUE(r0.platform.Messages().empty());
    EXPECT_DOUBLE_EQ(r0.dDev, 2.0);
    EXPECT_NEAR(r0.dEnergy, 3.4 - 1.5 - 2.8, 1e-5);  // loop from column 0 over nothing costs 0

    // A column with a gap on both sides still counts as a mismatch.
    PathResult r2;
    // The {-1,0} column is gap against gap at c=1 of 3: |1 - 1.5| = 0.5.
    Evaluate("AC", "AC", {PathOf({{1, 1}, {-1, 0}, {2, 2}})}, 1, r2);
    EXPECT_TRUE(r2.platform.Messages().empty()) << r2.platform.Messages().front();
    EXPECT_DOUBLE_EQ(r2.dDev, 0.5);
}

TEST(PathFreeEnergyTest, MismatchCountDifferentFromScoreIsReported) {
    PathResult r;
    const AlignPath good = PathOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    // Gaps on each side in consecutive columns give two mismatches against score 1, so only this
    // second path (iPath=1) is reported.
    const AlignPath bad = PathOf({{1, 1}, {2, 2}, {3, -1}, {-1, 3}, {4, 4}, {5, 5}});
    Evaluate("ACAGT", "ACTGTAA", {good, bad}, 1, r);
    ASSERT_EQ(r.platform.Messages().size(), 1u);
    EXPECT_EQ(r.platform.Messages()[0],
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
        // Passes the aligner's own paths and score, so mismatch counts and score come from the
        // same alignment.
        PathFreeEnergy(probe.data(), 4, window.data(), 8, aligner.Paths(), aligner.iScore, platform, dEnergy, dDev);
        EXPECT_FLOAT_EQ(dEnergy, 3.4f - 1.5f - 2.8f - 1.5f);
        EXPECT_EQ(dDev, 0.0);
        EXPECT_TRUE(platform.Messages().empty());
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
        // Substitutes one probe base by adding 1 mod 4, then deletes one base, so the window holds
        // the probe with up to two edits between flanks of 5.
        window[5 + seed % m] = static_cast<BaseCode>((window[5 + seed % m] + 1) % 4);  // substitution
        window.erase(window.begin() + 5 + (seed * 7) % m);                              // deletion
        const int n = static_cast<int>(window.size());
        CEditAligner aligner;
        const int d = aligner.Align(probe.data(), m, window.data(), n);
        ASSERT_GE(d, 0);
        CRecordingPlatform platform;
        double dEnergy = 0, dDev = -1;
        PathFreeEnergy(probe.data(), m, window.data(), n, aligner.Paths(), aligner.iScore, platform, dEnergy, dDev);
        EXPECT_TRUE(platform.Messages().empty()) << "seed " << seed << ": " << platform.Messages().front();
        ASSERT_FALSE(aligner.Paths().empty());
        EXPECT_LT(dEnergy, 100000.0);
        EXPECT_GE(dDev, 0.0);
        if (d == 0) {
            EXPECT_EQ(dDev, 0.0);
        }
    }
}


// ---- Against the reference --------------------------------------------------------------------

std::uint64_t Bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Random codes 0..4 with about one N in iNRate bases (none when iNRate is 0).
std::vector<BaseCode> RandomCodes(std::mt19937& rng, int n, int iNRate) {
    std::vector<BaseCode> v(static_cast<std::size_t>(n));
    // When iNRate > 0, a draw divisible by iNRate yields kBaseN; otherwise a second draw picks A,
    // T, G or C.
    for (auto& b : v) b = static_cast<BaseCode>(iNRate > 0 && rng() % iNRate == 0 ? kBaseN : rng() % 4);
    return v;
}

// A copy of the probe with nEdits random substitutions, insertions and deletions (N included),
// between random flanks.
std::vector<BaseCode> EditedCopy(std::mt19937& rng, const std::vector<BaseCode>& probe, int nEdits, int nLeft,
                                 int nRight) {
    // The flanks carry N at about one in 20 bases; inside the body, an inserted or substituted
    // base is N at about one in 9.
    std::vector<BaseCode> v = RandomCodes(rng, nLeft, 20);
    std::vector<BaseCode> body = probe;
    // Each edit picks a position in the current body, so later edits see earlier insertions and
    // deletions; an emptied body stops the edits.
    for (int e = 0; e < nEdits && !body.empty(); ++e) {
        const std::size_t at = rng() % body.size();
        const BaseCode b = static_cast<BaseCode>(rng() % 9 == 0 ? kBaseN : rng() % 4);
        switch (rng() % 3) {
            case 0: body[at] = b; break;
            case 1: body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), b); break;
            default: body.erase(body.begin() + static_cast<std::ptrdiff_t>(at)); break;
        }
    }
    v.insert(v.end(), body.begin(), body.end());
    const auto right = RandomCodes(rng, nRight, 20);
    v.insert(v.end(), right.begin(), right.end());
    return v;
}

// With an aligner, the aligned variant reads the aligner's paths and requires pWork to be
// non-null. Without one, the explicit list is used. In both cases the results are compared with
// the reference on the same vPaths and score.
void ExpectSameAsReference(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& target,
                           const std::vector<AlignPath>& vPaths, int iScore, const std::string& strWhat,
                           CEditAligner* pAligner = nullptr, PathEnergyWork* pWork = nullptr) {
    CRecordingPlatform platform, refPlatform;
    // Distinct start values, so an output left unwritten on either side fails the bit comparison.
    double dEnergy = -1.0, dDev = -1.0, dRefEnergy = -2.0, dRefDev = -2.0;
    const int m = static_cast<int>(probe.size()), n = static_cast<int>(target.size());
    if (pAligner != nullptr)  // the aligner's own paths, with what they share
        AlignedFreeEnergy(*pAligner, probe.data(), m, target.data(), n, platform, dEnergy, dDev, *pWork);
    else
        PathFreeEnergy(probe.data(), m, target.data(), n, vPaths, iScore, platform, dEnergy, dDev);
    ReferencePathFreeEnergy(probe.data(), m, target.data(), n, vPaths, iScore, refPlatform, dRefEnergy, dRefDev);
    EXPECT_EQ(Bits(dEnergy), Bits(dRefEnergy)) << strWhat << ": " << dEnergy << " vs " << dRefEnergy;
    EXPECT_EQ(Bits(dDev), Bits(dRefDev)) << strWhat << ": " << dDev << " vs " << dRefDev;
    EXPECT_EQ(platform.Messages(), refPlatform.Messages()) << strWhat;
    // The production code may only show messages; any refresh or trace call fails the case.
    EXPECT_TRUE(platform.Refreshes().empty() && platform.Traces().empty()) << strWhat;
}

TEST(FreeEnergyReferenceTest, AlignerPathsGiveTheReferenceResults) {
    std::mt19937 rng(20240611u);
    // Shared across cases, so leftovers from a longer earlier alignment must not affect a shorter
    // later one.
    PathEnergyWork work;  // reused from alignment to alignment
    int nPaths = 0, nMessages = 0, nSharedStarts = 0, nBranches = 0;
    for (int iCase = 0; iCase < 600; ++iCase) {
        const int m = 8 + static_cast<int>(rng() % 121);  // 8..128
        const auto probe = RandomCodes(rng, m, iCase % 3 == 0 ? 15 : 0);
        std::vector<BaseCode> target;
        // Five kinds of target: unrelated, edited without flanks, edited with short flanks,
        // truncated below the probe length, and edited with long flanks.
        switch (iCase % 5) {
            case 0: target = RandomCodes(rng, m + 10, 30); break;  // unrelated: many mismatches
            case 1: target = EditedCopy(rng, probe, 1 + static_cast<int>(rng() % 4), 0, 0); break;
            case 2: target = EditedCopy(rng, probe, static_cast<int>(rng() % 8), 5, 5); break;
            case 3:  // shorter than the probe
                target = EditedCopy(rng, probe, static_cast<int>(rng() % 6), 0, 0);
                target.resize(std::min(target.size(), static_cast<std::size_t>(1 + rng() % m)));
                break;
            default: target = EditedCopy(rng, probe, static_cast<int>(rng() % m / 4), 20, 30); break;  // longer
        }
        CEditAligner aligner;
        const int d = aligner.Align(probe.data(), m, target.data(), static_cast<int>(target.size()));
        ASSERT_GE(d, 0);
        const auto& vPaths = aligner.Paths();
        nPaths += static_cast<int>(vPaths.size());
        // Counts paths that reuse another path's start or branch off one, checked at the end to
        // ensure the shared-structure handling ran.
        for (const AlignPath& path : vPaths) {
            nSharedStarts += path.iSharedStartWith >= 0 ? 1 : 0;
            nBranches += path.iBranchOf >= 0 ? 1 : 0;
        }
        const std::string strWhat = "case " + std::to_string(iCase);
        ExpectSameAsReference(probe, target, vPaths, aligner.iScore, strWhat, &aligner, &work);
        ExpectSameAsReference(probe, target, vPaths, aligner.iScore, strWhat + " as a list");
        // A score the paths do not have: every path is reported (and a zero score with mismatching
        // paths gives an unbounded deviation).
        const int iOther = iCase % 2 == 0 ? aligner.iScore + 1 : 0;
        if (iOther != aligner.iScore) {
            ExpectSameAsReference(probe, target, vPaths, iOther, strWhat + " with score " + std::to_string(iOther));
            nMessages += static_cast<int>(vPaths.size());
        }
    }
    EXPECT_GT(nPaths, 600);
    EXPECT_GT(nMessages, 0);
    // The paths' shared starts and ends were taken, not only the paths on their own.
    EXPECT_GT(nSharedStarts, 1000);
    EXPECT_GT(nBranches, 1000);
}

TEST(FreeEnergyReferenceTest, AListOfPathsIsTakenPathByPath) {
    // Paths handed over as a list, with what they share told wrong (other paths, lengths too long
    // or too short, later paths): each is evaluated on its own, as the reference does.
    std::mt19937 rng(31u);
    for (int iCase = 0; iCase < 300; ++iCase) {
        const int m = 10 + static_cast<int>(rng() % 80);
        const auto probe = RandomCodes(rng, m, iCase % 4 == 0 ? 10 : 0);
        const auto target = iCase % 2 == 0 ? RandomCodes(rng, m + 10, 30)
                                            : EditedCopy(rng, probe, 1 + static_cast<int>(rng() % 8), 5, 5);
        CEditAligner aligner(false);
        aligner.Align(probe.data(), m, target.data(), static_cast<int>(target.size()));
        std::vector<AlignPath> vPaths = aligner.Paths();
        const int nPaths = static_cast<int>(vPaths.size());
        for (AlignPath& path : vPaths) {
            if (rng() % 2 == 0) {
                // Shared-start links point anywhere from -1 to nPaths (including out of range),
                // and their lengths shift by -3..+3.
                path.iSharedStartWith = static_cast<std::int32_t>(rng() % (nPaths + 2)) - 1;
                path.nSharedStart = path.nSharedStart + static_cast<std::int32_t>(rng() % 7) - 3;
            }
            if (rng() % 2 == 0) {
                path.iBranchOf = static_cast<std::int32_t>(rng() % (nPaths + 2)) - 1;
                // Branch lengths range from -2 up to about twice the probe length, beyond any real
                // path.
                path.nBranchShared = static_cast<std::int32_t>(rng() % (2 * m + 20)) - 2;
            }
        }
        CRecordingPlatform platform, refPlatform;
        double dEnergy = -1.0, dDev = -1.0, dRefEnergy = -2.0, dRefDev = -2.0;
        const int n = static_cast<int>(target.size());
        PathFreeEnergy(probe.data(), m, target.data(), n, vPaths, aligner.iScore, platform, dEnergy, dDev);
        ReferencePathFreeEnergy(probe.data(), m, target.data(), n, vPaths, aligner.iScore, refPlatform, dRefEnergy,
                                dRefDev);
        EXPECT_EQ(Bits(dEnergy), Bits(dRefEnergy)) << "case " << iCase << ": " << dEnergy << " vs " << dRefEnergy;
        EXPECT_EQ(Bits(dDev), Bits(dRefDev)) << "case " << iCase;
        EXPECT_EQ(platform.Messages(), refPlatform.Messages()) << "case " << iCase;
    }
}

TEST(FreeEnergyReferenceTest, ArbitraryColumnsGiveTheReferenceResults) {
    // Paths the aligner would not make: gap against gap, window position 0, long runs of gaps,
    // paths longer than any probe.
    std::mt19937 rng(77u);
    for (int iCase = 0; iCase < 400; ++iCase) {
        const int m = 1 + static_cast<int>(rng() % 40);
        const int n = 1 + static_cast<int>(rng() % 40);
        const auto probe = RandomCodes(rng, m, 6);
        const auto target = RandomCodes(rng, n, 6);
        // Between one and four paths, each with independent random columns.
        std::vector<AlignPath> vPaths(1 + rng() % 4);
        for (auto& path : vPaths) {
            // Every 50th case builds 600..799 columns, far longer than the probe and past the loop
            // table's range.
            const int nColumns = iCase % 50 == 0 ? 600 + static_cast<int>(rng() % 200) : static_cast<int>(rng() % 90);
            const int iGapRate = 2 + static_cast<int>(rng() % 6);
            for (int c = 0; c < nColumns; ++c) {
                // A gap draw gives 0 or -1, both read as '-'; otherwise a valid 1-based position.
                const int a = rng() % iGapRate == 0 ? -static_cast<int>(rng() % 2) : 1 + static_cast<int>(rng() % m);
                const int b = rng() % iGapRate == 0 ? -static_cast<int>(rng() % 2) : 1 + static_cast<int>(rng() % n);
                path.vColumns.emplace_back(a, b);
            }
        }
        // The score is drawn independently of the columns, so most cases also exercise the
        // mismatch message and the infinite deviation.
        ExpectSameAsReference(probe, target, vPaths, static_cast<int>(rng() % 12), "case " + std::to_string(iCase));
    }
}

TEST(FreeEnergyReferenceTest, TextsGiveTheReferenceResults) {
    std::mt19937 rng(5u);
    // Letters in both cases, N, X and '-'; all are valid input, and the non-ACGT letters go
    // through the ambiguity rules.
    const std::string strCommon = "ATGCATGCATGCatgcN-n-X";
    // Mostly non-letters, which make the duplex unusable; Z and z are letters and read like N.
    const std::string strRare = "*1 \n.~@[`{Zz";
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const std::size_t n = iCase % 100 == 0 ? 520 + rng() % 300 : rng() % 140;
        std::string strProbe(n, 'A'), strTarget(n, 'A');
        const int iGapRate = 3 + static_cast<int>(rng() % 30);
        for (std::size_t i = 0; i < n; ++i) {
            strProbe[i] = rng() % iGapRate == 0 ? '-' : strCommon[rng() % strCommon.size()];
            // Mostly the same letter, so that pairs and stacks dominate as in real alignments.
            strTarget[i] = rng() % 4 != 0 ? strProbe[i] : strCommon[rng() % strCommon.size()];
        }
        if (iCase % 7 == 0 && n > 0) strTarget[rng() % n] = strRare[rng() % strRare.size()];
        if (iCase % 11 == 0 && n > 0) strProbe[rng() % n] = strRare[rng() % strRare.size()];
        // Every 13th case makes the rows unequal in length, which must give the sentinel on both
        // sides.
        if (iCase % 13 == 0) strTarget.push_back('A');
        const float f = DuplexFreeEnergy(strProbe, strTarget);
        const float fRef = ReferenceDuplexFreeEnergy(strProbe, strTarget);
        EXPECT_EQ(Bits(f), Bits(fRef)) << strProbe << " / " << strTarget << ": " << f << " vs " << fRef;
    }
}

TEST(FreeEnergyReferenceTest, LoopsGiveTheReferenceResults) {
    std::mt19937 rng(9u);
    for (int iCase = 0; iCase < 3000; ++iCase) {
        const int n = 2 + static_cast<int>(rng() % 90);
        std::vector<std::uint8_t> p(static_cast<std::size_t>(n)), t(static_cast<std::size_t>(n));
        const int iGapRate = 2 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            p[i] = static_cast<std::uint8_t>(rng() % iGapRate == 0 ? 4 : rng() % 4);
            t[i] = static_cast<std::uint8_t>(rng() % iGapRate == 0 ? 4 : rng() % 4);
        }
        // a and b are independent, so reversed and empty spans are compared too.
        const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
        EXPECT_EQ(Bits(LoopFreeEnergy(a, b, p, t)), Bits(ReferenceLoopFreeEnergy(a, b, p, t))) << a << " " << b;
    }
}

}  // namespace
}  // namespace mirovel
