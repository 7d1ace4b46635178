#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "design/DesignContext.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

// Tm from summed enthalpy (kcal/mol) and entropy (cal/(K mol)), with the fixed strand term.
double TmFrom(double dH, double dS) { return 1000.0 * dH / (dS + 1.9872 * std::log(2.5e-7)) - 273.15; }

constexpr double kEndAT_H = 2.3, kEndAT_S = 4.1;
constexpr double kEndGC_H = 0.1, kEndGC_S = -2.8;

TEST(MeltingTempTest, WorkedValues) {
    EXPECT_NEAR(SequenceTm("AAAAAAAAAA"), 26.66, 0.005);
    EXPECT_NEAR(SequenceTm("GGGGGGGGGG"), 60.94, 0.005);
    EXPECT_NEAR(SequenceTm("AAAAAAAAAA"), TmFrom(9 * -7.9 + 2 * kEndAT_H, 9 * -22.2 + 2 * kEndAT_S), 1e-9);
    EXPECT_NEAR(SequenceTm("GGGGGGGGGG"), TmFrom(9 * -8.0 + 2 * kEndGC_H, 9 * -19.9 + 2 * kEndGC_S), 1e-9);
}

// Every nearest-neighbour pair, read 5' to 3': a two-letter text holds exactly that pair and the
// two end terms, so a swapped or misplaced table entry shows up here.
TEST(MeltingTempTest, EveryPairTerm) {
    struct Pair {
        const char* text;
        double dH;
        double dS;
    };
    const Pair pairs[] = {
        {"AA", -7.9, -22.2}, {"AT", -7.2, -20.4}, {"AG", -7.8, -21.0}, {"AC", -8.4, -22.4},
        {"TA", -7.2, -21.3}, {"TT", -7.9, -22.2}, {"TG", -8.5, -22.7}, {"TC", -8.2, -22.2},
        {"GA", -8.2, -22.2}, {"GT", -8.4, -22.4}, {"GG", -8.0, -19.9}, {"GC", -9.8, -24.4},
        {"CA", -8.5, -22.7}, {"CT", -7.8, -21.0}, {"CG", -10.6, -27.2}, {"CC", -8.0, -19.9},
    };
    auto endH = [](char c) { return (c == 'A' || c == 'T') ? kEndAT_H : kEndGC_H; };
    auto endS = [](char c) { return (c == 'A' || c == 'T') ? kEndAT_S : kEndGC_S; };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.text);
        const char a = p.text[0], b = p.text[1];
        EXPECT_NEAR(SequenceTm(p.text), TmFrom(p.dH + endH(a) + endH(b), p.dS + endS(a) + endS(b)), 1e-9);
    }
}

TEST(MeltingTempTest, CaseDoesNotMatter) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string upper = test::CodesToText(test::RandomBases(50, seed));
        std::string lower = upper;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string mixed = upper;
        for (std::size_t i = 0; i < mixed.size(); i += 3) mixed[i] = lower[i];
        EXPECT_EQ(SequenceTm(lower), SequenceTm(upper));
        EXPECT_EQ(SequenceTm(mixed), SequenceTm(upper));
    }
}

TEST(MeltingTempTest, UnknownLettersDropTheirTerms) {
    // Inside: the two pairs touching N go, the end terms stay.
    EXPECT_NEAR(SequenceTm("AAAAANAAAA"), TmFrom(7 * -7.9 + 2 * kEndAT_H, 7 * -22.2 + 2 * kEndAT_S), 1e-9);
    // At an end: the one pair touching N and that end's term go.
    EXPECT_NEAR(SequenceTm("GGGGGGGGGN"), TmFrom(8 * -8.0 + kEndGC_H, 8 * -19.9 + kEndGC_S), 1e-9);
    EXPECT_NEAR(SequenceTm("nGGGGGGGGG"), TmFrom(8 * -8.0 + kEndGC_H, 8 * -19.9 + kEndGC_S), 1e-9);
    // Any other letter is treated alike.
    EXPECT_EQ(SequenceTm("AAAAAUAAAA"), SequenceTm("AAAAANAAAA"));
    EXPECT_EQ(SequenceTm("AAAAA-AAAA"), SequenceTm("AAAAANAAAA"));
}

TEST(MeltingTempTest, SingleLetterCountsItsEndTermTwice) {
    EXPECT_NEAR(SequenceTm("G"), TmFrom(2 * kEndGC_H, 2 * kEndGC_S), 1e-9);
    EXPECT_NEAR(SequenceTm("a"), TmFrom(2 * kEndAT_H, 2 * kEndAT_S), 1e-9);
}

TEST(MeltingTempTest, ProbeTmReadsTheProbeOfTheGene) {
    test::StageSetup setup;
    setup.params.iProbeLength = 12;
    GeneRecord gene;
    gene.vSequence = test::RandomBases(40, 3);
    gene.vSequence[20] = kBaseN;
    setup.vGenes.push_back(gene);
    setup.Prepare();
    const std::string letters = test::CodesToText(gene.vSequence);
    ASSERT_EQ(letters[20], 'N');
    for (int start : {0, 10, 15, 28}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(ProbeTm(setup.Context(), 0, start), SequenceTm(letters.substr(static_cast<std::size_t>(start), 12)));
    }
}

// Without conditions, and at the default ones, every value is the one of earlier versions to the
// last bit (the pinned reports rest on it).
TEST(MeltingTempTest, DefaultConditionsGiveTheFixedConditionBitForBit) {
    const HybConditions defaults;
    DesignParams params;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const std::string text = test::CodesToText(test::RandomBases(8 + seed % 121, seed));
        double dH = 0, dS = 0;
        const std::string order = "ATGC";
        const double pairH[4][4] = {{-7.9, -7.2, -7.8, -8.4}, {-7.2, -7.9, -8.5, -8.2}, {-8.2, -8.4, -8.0, -9.8},
                                    {-8.5, -7.8, -10.6, -8.0}};
        const double pairS[4][4] = {{-22.2, -20.4, -21.0, -22.4}, {-21.3, -22.2, -22.7, -22.2},
                                    {-22.2, -22.4, -19.9, -24.4}, {-22.7, -21.0, -27.2, -19.9}};
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            dH += pairH[order.find(text[i])][order.find(text[i + 1])];
            dS += pairS[order.find(text[i])][order.find(text[i + 1])];
        }
        for (const char end : {text.front(), text.back()}) {
            const bool at = end == 'A' || end == 'T';
            dH += at ? kEndAT_H : kEndGC_H;
            dS += at ? kEndAT_S : kEndGC_S;
        }
        const double before = 1000.0 * dH / (dS + 1.9872 * std::log(2.5e-7)) - 273.15;
        EXPECT_EQ(SequenceTm(text), before) << text;
        EXPECT_EQ(SequenceTm(text, defaults), before) << text;
        EXPECT_EQ(SequenceTm(text, ConditionsOf(params)), before) << text;
    }
}

// Formamide lowers every Tm by 0.65 degrees C per percent; less salt lowers it, Mg2+ raises it
// again; more strands raise it.
TEST(MeltingTempTest, ConditionsMoveTheTmTheWayTheyShould) {
    const std::string probe = test::CodesToText(test::RandomBases(50, 7));
    HybConditions c;
    const double base = SequenceTm(probe, c);
    c.dFormamide = 30;
    EXPECT_NEAR(SequenceTm(probe, c), base - 19.5, 1e-9);
    c = HybConditions();
    c.dSodium = 50;
    const double lowSalt = SequenceTm(probe, c);
    EXPECT_LT(lowSalt, base - 10);
    c.dMagnesium = 10;
    EXPECT_GT(SequenceTm(probe, c), lowSalt);
    c = HybConditions();
    c.dProbeConc = 5000;
    EXPECT_GT(SequenceTm(probe, c), base);
    // The strand term takes the higher concentration first, whichever strand it is.
    HybConditions swapped;
    swapped.dProbeConc = 100, swapped.dTargetConc = 700;
    HybConditions straight;
    straight.dProbeConc = 700, straight.dTargetConc = 100;
    EXPECT_EQ(SequenceTm(probe, swapped), SequenceTm(probe, straight));
    // 1 M Na+ without Mg2+ needs no correction: only the strand term changes then.
    EXPECT_EQ(SaltCorrection(HybConditions(), 0.5, 50), 0.0);
}

// One case of the oracle: a sequence, its conditions and Biopython's Tm.
struct OracleCase {
    std::string text;
    HybConditions c;
    double dTm = 0;
};

std::string CaseLine(const OracleCase& k) {
    char line[512];
    std::snprintf(line, sizeof line, "%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g", k.text.c_str(), k.c.dSodium,
                  k.c.dMagnesium, k.c.dFormamide, k.c.dProbeConc, k.c.dTargetConc);
    return line;
}

// Within 0.01 degrees C of Biopython's Tm_NN(DNA_NN3, saltcorr=7) and chem_correction.
void ExpectOracle(const std::vector<OracleCase>& cases) {
    int checked = 0;
    for (const OracleCase& k : cases) {
        const double tm = SequenceTm(k.text, k.c);
        EXPECT_NEAR(tm, k.dTm, 0.01) << CaseLine(k);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The stored table, made with Biopython (tests/oracle/tm_oracle.py --table 200), serves where it
// is not installed, and always.
TEST(MeltingTempTest, AgreesWithTheStoredBiopythonTable) {
    std::ifstream in(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/tm_oracle.tsv");
    ASSERT_TRUE(in) << "tests/data/tm_oracle.tsv is missing";
    std::vector<OracleCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        OracleCase k;
        fields >> k.text >> k.c.dSodium >> k.c.dMagnesium >> k.c.dFormamide >> k.c.dProbeConc >> k.c.dTargetConc >> k.dTm;
        ASSERT_FALSE(fields.fail()) << line;
        cases.push_back(k);
    }
    EXPECT_EQ(cases.size(), 200u);
    ExpectOracle(cases);
}

// Debian's python3-biopython, when installed, on 1,000 random sequences of 8 to 120 bases under
// random conditions: monovalent cations alone (Owczarzy 2004), with Mg2+ in each of the three
// regimes of Owczarzy 2008, Mg2+ alone, formamide and strand concentrations.
TEST(MeltingTempTest, AgreesWithBiopython) {
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import Bio.SeqUtils.MeltingTemp' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty()) GTEST_SKIP() << "Biopython is not installed (scripts/setup.sh installs python3-biopython)";

    std::mt19937 rng(2029);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<OracleCase> cases(1000);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        OracleCase& k = cases[i];
        const std::size_t length = 8 + rng() % 113;
        for (std::size_t b = 0; b < length; ++b) k.text += "ACGT"[rng() % 4];
        switch (i % 6) {
            case 0: k.c.dSodium = uniform(10, 1000); break;
            case 1: k.c.dSodium = 50, k.c.dMagnesium = uniform(0.01, 0.1); break;   // ratio below 0.22
            case 2: k.c.dSodium = uniform(20, 200), k.c.dMagnesium = uniform(0.5, 10); break;
            case 3: k.c.dSodium = uniform(1, 10), k.c.dMagnesium = uniform(20, 200); break;  // ratio above 6
            case 4: k.c.dSodium = 0, k.c.dMagnesium = uniform(0.5, 50); break;
            default: break;  // 1 M Na+
        }
        if (i % 3 == 1) k.c.dFormamide = uniform(0, 60);
        if (i % 4 == 2) {
            k.c.dProbeConc = uniform(1, 5000);
            k.c.dTargetConc = uniform(0, k.c.dProbeConc);
        }
    }
    test::CScratchDir dir;
    {
        std::ofstream out(dir.File("cases.tsv"));
        for (const OracleCase& k : cases) out << CaseLine(k) << '\n';
    }
    const std::string command = python + " '" + MIROVEL_SOURCE_DIR + "/tests/oracle/tm_oracle.py' <'" +
                                dir.File("cases.tsv") + "' >'" + dir.File("tm.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(dir.File("tm.txt"));
    for (OracleCase& k : cases) ASSERT_TRUE(in >> k.dTm) << "the oracle printed fewer values than it was given";
    ExpectOracle(cases);
}

}  // namespace
}  // namespace mirovel
