#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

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

}  // namespace
}  // namespace mirovel
