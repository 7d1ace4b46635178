#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "MixedGenes.h"
#include "TestSupport.h"
#include "compare/SparseHitScore.h"
#include "compare/WordHitScore.h"
#include "compare/WordIndex.h"
#include "doc/MirovelDoc.h"
#include "run/GenePasses.h"
#include "run/PerGeneDesign.h"

// The sparse method against the dense scan kept as its reference: at every probe start read, the
// partial row must be exact for every gene at or above its floor and read floor - 1 elsewhere, and
// the whole row (every gene's best score and start) and every kept counter must be the same.

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::StageSetup;

Codes Random(std::size_t n, unsigned seed, int nEvery = 0) { return test::RandomWithNs(n, seed, nEvery); }
void Build(StageSetup& setup, const std::vector<Codes>& seqs, int W, int L) { test::BuildStageSetup(setup, seqs, W, L); }
using test::MixedGenes;
using test::PlantCopy;

// How often the rows compared showed the cases that only short probes and repeats give.
struct Coverage {
    long nNegative = 0;     // best score below 0
    long nZeroLater = 0;    // best score 0 at a start above 0
    long nPositive = 0;
    long nNoStart = 0;      // gene without a scanned start
    long nListed = 0;       // exact in a partial row
    void Count(const HitRecord& r) {
        if (r.iWordScore == INT_MIN) ++nNoStart;
        else if (r.iWordScore < 0) ++nNegative;
        else if (r.iWordScore == 0 && r.iPosition > 0) ++nZeroLater;
        else if (r.iWordScore > 0) ++nPositive;
    }
};

// Brings both methods for gene g through the probe starts in order and compares, at each, the
// whole row, BestStart of every gene and (with bCounters) every kept counter.
// With pShared, that table is handed to gene g (SetQuery) in place of a new one, as a design
// worker hands its table from gene to gene. The sparse whole row (which sets the floor again) is
// read at every nWholeEvery-th start only, so that the floors the partial rows raise and
// LowerFloor sets carry from start to start and from gene to gene, as in a design; at every third
// start the floor is lowered and the known genes read again.
testing::AssertionResult SameWalk(const StageSetup& setup, int g, const std::vector<int>& starts, bool bCounters,
                                  Coverage* pCoverage = nullptr, CSparseHitScores* pShared = nullptr,
                                  int nWholeEvery = 1) {
    const int nGenes = static_cast<int>(setup.vGenes.size());
    const int L = setup.params.iProbeLength;
    CWordHitScores dense(setup.vGenes, setup.index, L, g, HitScoreMethod::kDense);
    std::optional<CSparseHitScores> own;
    if (pShared == nullptr) own.emplace(setup.vGenes, setup.index, L, g);
    else pShared->SetQuery(g);
    CSparseHitScores& sparse = pShared ? *pShared : *own;
    std::vector<HitRecord> want(static_cast<std::size_t>(nGenes), HitRecord{5, 5, 5, 77});
    std::vector<HitRecord> got(static_cast<std::size_t>(nGenes), HitRecord{9, 9, 9, 77});
    int iStep = 0;
    for (int s : starts) {
        const int step = iStep++;
        dense.AdvanceTo(s);
        sparse.AdvanceTo(s);
        if (sparse.Position() != dense.Position())
            return testing::AssertionFailure() << "position " << sparse.Position() << " != " << dense.Position();
        dense.FillHitRow(want.data());
        // The known genes alone, then the partial row (both read the listed diagonals only), then
        // the whole row, which sets the floor again for the next starts.
        std::vector<HitRecord> known;
        auto sameKnown = [&](std::int32_t knownFloor) -> testing::AssertionResult {
            std::vector<HitRecord> expectedKnown;
            for (int j = 0; j < nGenes; ++j) {
                const HitRecord& a = want[static_cast<std::size_t>(j)];
                if (knownFloor == INT_MIN || (j != g && a.iWordScore >= knownFloor && a.iWordScore != INT_MIN))
                    expectedKnown.push_back(HitRecord{a.iWordScore, a.iPosition, j, 0});
            }
            if (known.size() != expectedKnown.size())
                return testing::AssertionFailure() << "g=" << g << " s=" << s << ": " << known.size() << " known genes, "
                                                   << expectedKnown.size() << " at or above the floor " << knownFloor;
            for (std::size_t i = 0; i < known.size(); ++i)
                if (known[i].iWordScore != expectedKnown[i].iWordScore ||
                    known[i].iPosition != expectedKnown[i].iPosition || known[i].iOtherGene != expectedKnown[i].iOtherGene)
                    return testing::AssertionFailure() << "g=" << g << " s=" << s << ": known entry " << i << " gene "
                                                       << known[i].iOtherGene << " (" << known[i].iWordScore << ", "
                                                       << known[i].iPosition << ")";
            return testing::AssertionSuccess();
        };
        const std::int32_t knownFloor = sparse.FillKnown(known);
        if (testing::AssertionResult same = sameKnown(knownFloor); !same) return same;
        if (step % 3 == 1 && knownFloor != INT_MIN) {
            // A floor a third, two thirds or all the way down: the known genes are those above it.
            const std::int32_t wanted = knownFloor - 1 - (step / 3 % 3) * knownFloor / 3;
            const bool bLowered = sparse.LowerFloor(wanted);
            // (The read may have raised the floor, so a floor of 1 can still go down to 1.)
            if (!bLowered && std::max(wanted, 1) < knownFloor)
                return testing::AssertionFailure() << "g=" << g << " s=" << s << ": LowerFloor(" << wanted
                                                   << ") from " << knownFloor << " gave " << bLowered;
            const std::int32_t lowered = sparse.FillKnown(known);
            if (bLowered && lowered != std::max(wanted, 1))
                return testing::AssertionFailure() << "g=" << g << " s=" << s << ": floor " << lowered << " after LowerFloor("
                                                   << wanted << ")";
            if (testing::AssertionResult same = sameKnown(lowered); !same) return same;
        }
        const std::int32_t floor = sparse.FillPartialRow(got.data());
        for (int j = 0; j < nGenes; ++j) {
            const HitRecord& a = want[static_cast<std::size_t>(j)];
            const HitRecord& b = got[static_cast<std::size_t>(j)];
            const bool bExact = floor == INT_MIN || a.iWordScore >= floor || a.iWordScore == INT_MIN;
            const HitRecord expected = bExact ? a : HitRecord{floor - 1, -1, j, b.iDistance};
            if (b.iWordScore != expected.iWordScore || b.iPosition != expected.iPosition || b.iOtherGene != j ||
                b.iDistance != 77)
                return testing::AssertionFailure()
                       << "partial row, floor " << floor << ", g=" << g << " s=" << s << " j=" << j << ": dense ("
                       << a.iWordScore << ", " << a.iPosition << ") sparse (" << b.iWordScore << ", " << b.iPosition << ")";
            if (pCoverage && j != g && floor != INT_MIN && a.iWordScore >= floor) ++pCoverage->nListed;
        }
        if (step % nWholeEvery != 0) continue;
        sparse.FillHitRow(got.data());
        for (int j = 0; j < nGenes; ++j) {
            const HitRecord& a = want[static_cast<std::size_t>(j)];
            const HitRecord& b = got[static_cast<std::size_t>(j)];
            const WordHitBest best = sparse.BestStart(j);
            if (a.iWordScore != b.iWordScore || a.iPosition != b.iPosition || a.iOtherGene != b.iOtherGene ||
                b.iDistance != 77 || best.iScore != a.iWordScore || best.iStart != a.iPosition)
                return testing::AssertionFailure()
                       << "g=" << g << " s=" << s << " j=" << j << ": dense (" << a.iWordScore << ", " << a.iPosition
                       << ") sparse (" << b.iWordScore << ", " << b.iPosition << ", gene " << b.iOtherGene << ")";
            if (pCoverage && j != g) pCoverage->Count(a);
            if (!bCounters) continue;
            const int maxStart = static_cast<int>(setup.vGenes[static_cast<std::size_t>(j)].vSequence.size()) - L;
            for (int t = 0; t <= maxStart; ++t)
                if (dense.Score(j, t) != sparse.Score(j, t))
                    return testing::AssertionFailure() << "g=" << g << " s=" << s << " j=" << j << " t=" << t
                                                       << ": counter " << sparse.Score(j, t) << " != " << dense.Score(j, t);
        }
    }
    return testing::AssertionSuccess();
}

std::vector<int> AllStarts(const StageSetup& setup, int g) {
    std::vector<int> starts;
    const int last =
        static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size()) - setup.params.iProbeLength - 1;
    for (int s = 0; s <= last; ++s) starts.push_back(s);
    return starts;
}

// Random starts in increasing order, as the examined positions of a gene, with a step back now and
// then (which refills the table).
std::vector<int> SomeStarts(const StageSetup& setup, int g, unsigned seed) {
    std::vector<int> starts;
    std::mt19937 rng(seed);
    for (int s : AllStarts(setup, g)) {
        if (rng() % 3 == 0) starts.push_back(s);
        if (rng() % 97 == 0 && s > 10) starts.push_back(s - 1 - static_cast<int>(rng() % 10));
    }
    return starts;
}


struct Shape {
    int L, W;
};

// Probe and word lengths: the defaults, short probes whose far word pairs weigh less than nothing
// (L < 30), long words, windows holding fewer than four words (L - W < 3), a window of exactly
// one word, and words longer than the probe.
const Shape kShapes[] = {{50, 5}, {20, 5}, {8, 3}, {9, 4}, {8, 6}, {10, 5}, {12, 11}, {13, 11}, {11, 11},
                         {10, 11}, {8, 11},  {25, 8}, {29, 11}, {30, 3}, {40, 11}, {60, 7}, {14, 3}};

TEST(SparseHitScoreTest, SameRowsAsDenseAtEveryStart) {
    Coverage coverage;
    for (unsigned seed : {1u, 2u}) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W << " seed=" << seed);
            StageSetup setup;
            Build(setup, MixedGenes(seed, shape.L), shape.W, shape.L);
            for (int g = 0; g < static_cast<int>(setup.vGenes.size()); ++g)
                ASSERT_TRUE(SameWalk(setup, g, AllStarts(setup, g), true, &coverage));
        }
    }
    // The walks met every kind of best the bookkeeping tells apart.
    EXPECT_GT(coverage.nNegative, 0);
    EXPECT_GT(coverage.nZeroLater, 0);
    EXPECT_GT(coverage.nPositive, 0);
    EXPECT_GT(coverage.nNoStart, 0);
    EXPECT_GT(coverage.nListed, 0);
}

TEST(SparseHitScoreTest, SameRowsWhenStartsAreSkippedOrRevisited) {
    for (const Shape& shape : {Shape{50, 5}, Shape{18, 4}, Shape{9, 3}, Shape{24, 11}}) {
        SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W);
        StageSetup setup;
        Build(setup, MixedGenes(9, shape.L), shape.W, shape.L);
        for (int g = 0; g < static_cast<int>(setup.vGenes.size()); ++g)
            ASSERT_TRUE(SameWalk(setup, g, SomeStarts(setup, g, 100u + static_cast<unsigned>(g)), true));
        // One table handed from gene to gene, each left part way through its starts, in both orders.
        CSparseHitScores shared(setup.vGenes, setup.index, shape.L, 0);
        const int nGenes = static_cast<int>(setup.vGenes.size());
        for (int i = 0; i < 2 * nGenes; ++i) {
            const int g = i < nGenes ? i : 2 * nGenes - 1 - i;
            ASSERT_TRUE(SameWalk(setup, g, SomeStarts(setup, g, 300u + static_cast<unsigned>(i)), true, nullptr, &shared));
        }
        // Whole rows seldom: the floors partial rows raise and lowering sets pass from start to
        // start and gene to gene, as in a design.
        for (int i = 0; i < 2 * nGenes; ++i) {
            const int g = i < nGenes ? i : 2 * nGenes - 1 - i;
            ASSERT_TRUE(SameWalk(setup, g, AllStarts(setup, g), false, nullptr, &shared, 7));
        }
    }
}

// Many short random genes drawn from a few ancestors, so that every gene shares words with many
// others at many diagonals.
TEST(SparseHitScoreTest, SameRowsOnRandomFamilies) {
    std::mt19937 rng(77);
    for (int round = 0; round < 6; ++round) {
        const int L = 8 + static_cast<int>(rng() % 40);
        const int W = 3 + static_cast<int>(rng() % 9);
        SCOPED_TRACE(testing::Message() << "round " << round << " L=" << L << " W=" << W);
        std::vector<Codes> ancestors;
        for (int a = 0; a < 3; ++a) ancestors.push_back(Random(150, 500u + static_cast<unsigned>(round * 10 + a)));
        std::vector<Codes> seqs;
        const int nGenes = 12 + static_cast<int>(rng() % 10);
        for (int i = 0; i < nGenes; ++i) {
            Codes gene = Random(static_cast<std::size_t>(L) + static_cast<std::size_t>(rng() % 120),
                                900u + static_cast<unsigned>(round * 100 + i), i % 4 == 0 ? 30 : 0);
            const Codes& from = ancestors[rng() % ancestors.size()];
            const std::size_t at = rng() % gene.size();
            PlantCopy(gene, at, from, rng() % 60, 20 + rng() % 80, static_cast<int>(rng() % 9));
            seqs.push_back(gene);
        }
        StageSetup setup;
        Build(setup, seqs, W, L);
        CSparseHitScores shared(setup.vGenes, setup.index, L, 0);
        for (int g = 0; g < nGenes; ++g) ASSERT_TRUE(SameWalk(setup, g, AllStarts(setup, g), true));
        for (int g = nGenes - 1; g >= 0; --g)
            ASSERT_TRUE(SameWalk(setup, g, SomeStarts(setup, g, 40u + static_cast<unsigned>(g)), true, nullptr, &shared));
        for (int g = 0; g < nGenes; ++g)
            ASSERT_TRUE(SameWalk(setup, g, AllStarts(setup, g), false, nullptr, &shared, 1000));
    }
}

TEST(SparseHitScoreTest, SingleGeneAndNoWords) {
    StageSetup setup;
    Build(setup, {Random(120, 3)}, 5, 30);
    ASSERT_TRUE(SameWalk(setup, 0, AllStarts(setup, 0), true));
    // Every base N: no word anywhere, every scanned start scores 0 and the first one is kept.
    Build(setup, {Random(80, 4), Codes(90, kBaseN), Random(70, 5)}, 5, 20);
    for (int g = 0; g < 3; ++g) ASSERT_TRUE(SameWalk(setup, g, AllStarts(setup, g), true));
    CSparseHitScores none(setup.vGenes, setup.index, setup.params.iProbeLength, 1);
    none.AdvanceTo(10);
    EXPECT_EQ(none.BestStart(0).iScore, 0);
    EXPECT_EQ(none.BestStart(0).iStart, 0);
}

// Generated files with paralog families, repeat elements, low-complexity stretches and N runs.
TEST(SparseHitScoreTest, SameRowsOnGeneratedFile) {
    bench::GeneSetShape geneSet;
    geneSet.nGenes = 50;
    geneSet.iSeed = 4242;
    geneSet.dFamilyShare = 0.6;
    const std::vector<GeneRecord> genes = test::GenesFromText(bench::MakeGeneSet(geneSet));
    ASSERT_EQ(static_cast<int>(genes.size()), geneSet.nGenes);
    for (const Shape& shape : {Shape{50, 5}, Shape{22, 8}, Shape{36, 11}, Shape{12, 4}}) {
        SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W);
        StageSetup setup(genes);
        setup.params.iWordLength = shape.W;
        setup.params.iProbeLength = shape.L;
        setup.Prepare();
        // Family members first (they share the most), then single-copy genes.
        int walked = 0;
        for (int g = 0; g < geneSet.nGenes && walked < 4; ++g) {
            if (setup.vGenes[static_cast<std::size_t>(g)].strName.rfind("FAM", 0) != 0 && walked < 3) continue;
            ++walked;
            ASSERT_TRUE(SameWalk(setup, g, SomeStarts(setup, g, 7u + static_cast<unsigned>(g)), false));
        }
        ASSERT_EQ(walked, 4);
        ASSERT_TRUE(SameWalk(setup, geneSet.nGenes - 1, AllStarts(setup, geneSet.nGenes - 1), false));
    }
}

// The table the design builds (no method named) is the sparse one and reads like the dense one,
// counters included.
TEST(SparseHitScoreTest, DesignTableIsSparseAndMatchesDense) {
    StageSetup setup;
    Build(setup, MixedGenes(5, 50), 5, 50);
    CWordHitScores table(setup.vGenes, setup.index, setup.params.iProbeLength, 1);
    EXPECT_EQ(table.Method(), HitScoreMethod::kSparse);
    CWordHitScores dense(setup.vGenes, setup.index, setup.params.iProbeLength, 1, HitScoreMethod::kDense);
    const int nGenes = static_cast<int>(setup.vGenes.size());
    std::vector<HitRecord> a(static_cast<std::size_t>(nGenes)), b(static_cast<std::size_t>(nGenes));
    for (int s : {0, 1, 5, 60, 61, 139, 30}) {
        table.AdvanceTo(s);
        dense.AdvanceTo(s);
        ASSERT_EQ(table.Position(), s);
        table.FillHitRow(a.data());
        dense.FillHitRow(b.data());
        for (int j = 0; j < nGenes; ++j) {
            ASSERT_EQ(a[static_cast<std::size_t>(j)].iWordScore, b[static_cast<std::size_t>(j)].iWordScore) << s << " " << j;
            ASSERT_EQ(a[static_cast<std::size_t>(j)].iPosition, b[static_cast<std::size_t>(j)].iPosition) << s << " " << j;
            ASSERT_EQ(table.BestStart(j).iScore, dense.BestStart(j).iScore);
            const int maxStart = static_cast<int>(setup.vGenes[static_cast<std::size_t>(j)].vSequence.size()) - 50;
            for (int t = 0; t <= maxStart; ++t) ASSERT_EQ(table.Score(j, t), dense.Score(j, t)) << s << " " << j << " " << t;
        }
    }
    // The planted copy of gene 0 in gene 1 makes gene 0 the best at the copied window.
    table.AdvanceTo(40);
    EXPECT_EQ(table.BestStart(0).iStart, 50);
    EXPECT_GT(table.BestStart(0).iScore, 20 * 50);
}

// Whole design runs, unique and group pass, give the same report with the partial rows as with the
// dense scan, and so does the unique pass screening every start of a gene at once (the default): on
// a generated file with paralog families at the default lengths, and with short probes and words,
// where word weights go negative and rows fall back to the whole row more often.
TEST(SparseHitScoreTest, DesignRunsMatchDenseScan) {
    bench::GeneSetShape setup;
    setup.iSeed = 5150;
    setup.nGenes = 48;
    setup.dFamilyShare = 0.8;
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    test::WriteText(genePath, bench::MakeGeneSet(setup));
    for (const Shape& shape : {Shape{50, 5}, Shape{24, 4}, Shape{36, 8}}) {
        SCOPED_TRACE(testing::Message() << "L=" << shape.L << " W=" << shape.W);
        // 0: the dense scan at every start; 1: the sparse table at every start; 2: the default.
        std::string reports[3];
        std::size_t nGroupCandidates[3] = {0, 0, 0};
        for (int variant = 0; variant < 3; ++variant) {
            test::CRecordingPlatform platform;
            CMirovelDoc doc;
            doc.SetPlatform(&platform);
            ASSERT_TRUE(doc.OnOpenDocument(genePath));
            doc.strOutputOverride = dir.File("genes.out");
            doc.iProbeLength = shape.L;
            doc.iWordLength = shape.W;
            doc.runOptions.kernels.eHitScoreMethod = variant == 0 ? HitScoreMethod::kDense : HitScoreMethod::kSparse;
            doc.runOptions.kernels.bScreenSweep = variant == 2;
            ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
            reports[variant] = test::WithoutTimes(test::ReadText(dir.File("genes.out")));
            nGroupCandidates[variant] = doc.result.vGroupCandidates.size();
        }
        EXPECT_EQ(reports[2], reports[0]);
        EXPECT_EQ(nGroupCandidates[2], nGroupCandidates[0]);
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(nGroupCandidates[0], nGroupCandidates[1]);
        if (shape.L == 50) {
            EXPECT_GT(nGroupCandidates[0], 0u);
        }
    }
}

// Families of more genes than the group pass sweeps ranks at first (12) and at most (64): the
// searches read deeper. Past 12 a gene's later starts are swept again with the ranks raised; past
// 64 they read the table alone. The reports and candidates stay those of the table.
TEST(SparseHitScoreTest, FamilyDeeperThanTheRanksSwept) {
    for (const int nMembers : {30, 100}) {
        SCOPED_TRACE(testing::Message() << nMembers << " members");
        std::mt19937 rng(64064u);
        const char* kBases = "ACGT";
        std::string strCommon(320, 'A');
        for (char& c : strCommon) c = kBases[rng() % 4];
        std::string strFasta;
        for (int g = 0; g < nMembers; ++g) {  // members: about one substitution in 1,000 bases
            std::string strGene = strCommon;
            for (char& c : strGene)
                if (rng() % 1000 == 0) c = kBases[rng() % 4];
            strFasta += ">member" + std::to_string(g) + "\n" + strGene + "\n";
        }
        for (int g = 0; g < 16; ++g) {  // unrelated genes
            std::string strGene(300 + rng() % 300, 'A');
            for (char& c : strGene) c = kBases[rng() % 4];
            strFasta += ">other" + std::to_string(g) + "\n" + strGene + "\n";
        }
        test::CScratchDir dir;
        const std::string genePath = dir.File("family.fa");
        test::WriteText(genePath, strFasta);
        std::string reports[2];
        std::size_t nGroupCandidates[2] = {0, 0}, nMostMembers[2] = {0, 0};
        for (int variant = 0; variant < 2; ++variant) {  // 0: the table at every start; 1: the default
            test::CRecordingPlatform platform;
            CMirovelDoc doc;
            doc.SetPlatform(&platform);
            ASSERT_TRUE(doc.OnOpenDocument(genePath));
            doc.strOutputOverride = dir.File("family.out");
            doc.iWordLength = 4;  // the sweep pays for genes of 128 starts or more
            doc.runOptions.kernels.bScreenSweep = variant == 1;
            ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
            reports[variant] = test::WithoutTimes(test::ReadText(dir.File("family.out")));
            nGroupCandidates[variant] = doc.result.vGroupCandidates.size();
            for (const auto& candidate : doc.result.vGroupCandidates)
                nMostMembers[variant] = std::max(nMostMembers[variant], candidate.vMembers.size());
        }
        EXPECT_EQ(reports[1], reports[0]);
        EXPECT_EQ(nGroupCandidates[1], nGroupCandidates[0]);
        EXPECT_GT(nMostMembers[0], nMembers > 64 ? 64u : 12u);  // a search read past the ranks swept
    }
}

// Random bases.
std::string RandomBases(std::mt19937& rng, std::size_t n) {
    const char* kBases = "ACGT";
    std::string strGene(n, 'A');
    for (char& c : strGene) c = kBases[rng() % 4];
    return strGene;
}

// A copy of strGene with about one base in nEvery drawn anew.
std::string Mutated(std::mt19937& rng, std::string strGene, unsigned nEvery) {
    for (char& c : strGene)
        if (rng() % nEvery == 0) c = "ACGT"[rng() % 4];
    return strGene;
}

// The genes' codes, and the reports of a file of them (without their time lines) designed with the
// table at every start (0) and with the default on one (1) and two threads (2).
std::vector<Codes> CodesOf(const std::vector<std::string>& vGenes) {
    std::vector<Codes> seqs;
    for (const std::string& strGene : vGenes) {
        Codes codes;
        for (const char c : strGene) codes.push_back(static_cast<BaseCode>(std::string("ACGT").find(c)));
        seqs.push_back(codes);
    }
    return seqs;
}

void ReportsTableAndDefault(const std::vector<std::string>& vGenes, bool bAudit, std::string reports[3]) {
    std::string strFasta;
    for (std::size_t g = 0; g < vGenes.size(); ++g) strFasta += ">g" + std::to_string(g) + "\n" + vGenes[g] + "\n";
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    test::WriteText(genePath, strFasta);
    for (int variant = 0; variant < 3; ++variant) {
        test::CRecordingPlatform platform;
        CMirovelDoc doc;
        doc.SetPlatform(&platform);
        ASSERT_TRUE(doc.OnOpenDocument(genePath));
        doc.strOutputOverride = dir.File("genes.out");
        doc.runOptions.kernels.bScreenSweep = variant != 0;
        doc.runOptions.iThreads = variant == 2 ? 2 : 1;
        doc.runOptions.bAudit = bAudit;
        ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        reports[variant] = test::WithoutTimes(test::ReadText(dir.File("genes.out")));
    }
}

// Gene g's accepted candidates a and b alike: the same starts and measures.
void ExpectSameRecords(const std::vector<ProbeRecord>& a, const std::vector<ProbeRecord>& b, int g) {
    ASSERT_EQ(a.size(), b.size()) << "gene " << g;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].iStart, b[i].iStart) << "gene " << g;
        EXPECT_EQ(a[i].iMinDistance, b[i].iMinDistance) << "gene " << g;
        EXPECT_EQ(a[i].dFreeEnergy, b[i].dFreeEnergy) << "gene " << g;
        EXPECT_EQ(a[i].iMismatchDev, b[i].iMismatchDev) << "gene " << g;
    }
}

// Genes too short for the sweep to pay alone share one (the unique pass hands them out in runs):
// their rows are those of the table. A file of short random genes with copies and a family of
// near-identical ones, designed with the table at every start, and with the default on one and
// two threads: the same reports. Gene by gene, a gene designed from a shared sweep gives the
// records it gives from the table.
TEST(SparseHitScoreTest, ShortGenesShareOneSweep) {
    std::mt19937 rng(6060u);
    std::vector<std::string> vGenes;
    for (int g = 0; g < 240; ++g) vGenes.push_back(RandomBases(rng, 60 + rng() % 240));
    const std::string strFamily = RandomBases(rng, 220);
    for (int g = 0; g < 8; ++g)  // a family: about one substitution in 50 bases
        vGenes.insert(vGenes.begin() + 30 * g, Mutated(rng, strFamily, 50));
    for (int g = 0; g < 6; ++g) vGenes.insert(vGenes.begin() + 40 * g + 3, vGenes[static_cast<std::size_t>(40 * g + 1)]);
    std::string reports[3];
    ReportsTableAndDefault(vGenes, false, reports);
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);

    StageSetup setup;
    const std::vector<Codes> seqs = CodesOf(vGenes);
    test::BuildStageSetup(setup, seqs, 5, 50);
    const DesignContext ctx = setup.Context();
    const int nGenes = static_cast<int>(seqs.size());
    std::vector<std::int32_t> vAll(static_cast<std::size_t>(nGenes));
    for (int g = 0; g < nGenes; ++g) vAll[static_cast<std::size_t>(g)] = g;
    const std::vector<std::size_t> vEnds = HandOutRuns(ctx, GenePass::kUnique, vAll);
    ASSERT_FALSE(vEnds.empty());
    EXPECT_EQ(vEnds.back(), vAll.size());
    EXPECT_GT(vEnds[0], 10u);  // short genes go together
    EXPECT_EQ(HandOutRuns(ctx, GenePass::kGroup, vAll).size(), vAll.size());

    std::vector<std::uint8_t> flags(static_cast<std::size_t>(nGenes), 0);
    test::CRecordingPlatform platform;
    GeneDesignWork shared, alone;
    shared.vUpcoming.assign(vAll.begin(), vAll.begin() + static_cast<std::ptrdiff_t>(vEnds[0]));
    std::size_t nProbes = 0;
    for (int g = 0; g < static_cast<int>(vEnds[0]); ++g) {
        GeneDesignResult a, b;
        DesignGene(ctx, flags, g, GenePass::kUnique, shared, platform, a);
        ASSERT_TRUE(shared.batchSweep.has_value());
        EXPECT_GE(shared.batchSweep->StartOf(g), 0);
        DesignGene(ctx, flags, g, GenePass::kUnique, alone, platform, b);
        ExpectSameRecords(a.vProbes, b.vProbes, g);
        nProbes += a.vProbes.size();
    }
    EXPECT_GT(nProbes, 0u);
    EXPECT_FALSE(alone.batchSweep.has_value());
}

// Genes the sweep pays for alone are swept together in runs of neighbours (the unique pass hands
// them out so): their rows are those each gets alone. A file of long random genes with a family of
// near-identical neighbours (in one run: each must find the others, never itself) and a copy whose
// starts all fail the filters (in a run, yet not swept), designed with the table at every start and
// with the default on one and two threads, with the audit: the same reports. Gene by gene, a gene of
// a run gives the records and audit it gives alone.
TEST(SparseHitScoreTest, LongNeighboursSweepTogether) {
    std::mt19937 rng(7171u);
    std::vector<std::string> vGenes;
    for (int g = 0; g < 12; ++g) vGenes.push_back(RandomBases(rng, 600 + rng() % 800));
    const std::string strFamily = RandomBases(rng, 900);
    for (int g = 0; g < 3; ++g)  // a family: about one substitution in 8 bases
        vGenes.insert(vGenes.begin() + 5 + g, Mutated(rng, strFamily, 6));
    vGenes.insert(vGenes.begin() + 10, vGenes[1]);  // a copy
    std::string reports[3];
    ReportsTableAndDefault(vGenes, true, reports);
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);

    StageSetup setup;
    const std::vector<Codes> seqs = CodesOf(vGenes);
    test::BuildStageSetup(setup, seqs, 5, 50);
    DesignContext ctx = setup.Context();
    ctx.bAudit = true;
    const int nGenes = static_cast<int>(seqs.size());
    std::vector<std::int32_t> vAll(static_cast<std::size_t>(nGenes));
    for (int g = 0; g < nGenes; ++g) vAll[static_cast<std::size_t>(g)] = g;
    const std::vector<std::size_t> vEnds = HandOutRuns(ctx, GenePass::kUnique, vAll);
    ASSERT_EQ(vEnds.size(), 4u);  // runs of four neighbours
    EXPECT_EQ(vEnds[0], 4u);
    EXPECT_EQ(vEnds.back(), vAll.size());

    std::vector<std::uint8_t> flags(static_cast<std::size_t>(nGenes), 0);
    test::CRecordingPlatform platform;
    GeneDesignWork together, alone;
    std::size_t nProbes = 0, nSwept = 0;
    for (std::size_t r = 0; r < vEnds.size(); ++r) {
        const std::size_t first = r == 0 ? 0 : vEnds[r - 1];
        together.vUpcoming.assign(vAll.begin() + static_cast<std::ptrdiff_t>(first), vAll.begin() + static_cast<std::ptrdiff_t>(vEnds[r]));
        for (std::size_t k = first; k < vEnds[r]; ++k) {
            const int g = static_cast<int>(k);
            GeneDesignResult a, b;
            DesignGene(ctx, flags, g, GenePass::kUnique, together, platform, a);
            const bool bInSweep = together.jointSweep.has_value() && together.jointSweep->StartOf(g) >= 0;
            nSwept += bInSweep ? 1 : 0;
            if (g == 1 || g == 10) {
                EXPECT_FALSE(bInSweep) << "gene " << g;  // copies: no start passes the filters
            } else {
                EXPECT_TRUE(bInSweep) << "gene " << g;
            }
            DesignGene(ctx, flags, g, GenePass::kUnique, alone, platform, b);
            EXPECT_EQ(a.vbLocalPass, b.vbLocalPass) << "gene " << g;
            EXPECT_EQ(a.vbCrossPass, b.vbCrossPass) << "gene " << g;
            EXPECT_EQ(a.audit.vRemoved, b.audit.vRemoved) << "gene " << g;
            EXPECT_EQ(a.audit.iClosestGene, b.audit.iClosestGene) << "gene " << g;
            ExpectSameRecords(a.vProbes, b.vProbes, g);
            nProbes += a.vProbes.size();
        }
    }
    EXPECT_GT(nProbes, 0u);
    EXPECT_EQ(nSwept, vAll.size() - 2);
    EXPECT_FALSE(alone.jointSweep.has_value());
}

}  // namespace
}  // namespace mirovel
