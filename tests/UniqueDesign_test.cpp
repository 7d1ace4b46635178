#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "compare/WordHitScore.h"
#include "design/CandidateFilter.h"
#include "design/Specificity.h"
#include "doc/MirovelDoc.h"
#include "run/GenePasses.h"

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;

Codes Slice(const Codes& src, std::size_t from, std::size_t len) {
    return Codes(src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + len));
}

// The copy with every `every`-th base replaced.
Codes Mutated(Codes copy, std::size_t every, unsigned salt) {
    for (std::size_t i = salt % every; i < copy.size(); i += every) copy[i] = static_cast<BaseCode>((copy[i] + 1) % 4);
    return copy;
}

void Prepare(test::StageSetup& setup, const std::vector<Codes>& seqs, int bOptimal) {
    setup.vGenes.clear();
    for (const Codes& s : seqs) {
        GeneRecord gene;
        gene.vSequence = s;
        setup.vGenes.push_back(gene);
    }
    setup.params.bOptimal = static_cast<std::uint8_t>(bOptimal);
    setup.Prepare();
}

// One per-gene pass over the genes of the range that have no probes yet, on this thread.
void DesignPass(test::StageSetup& setup, GenePass pass, CPlatform& platform) {
    const DesignContext ctx = setup.Context();
    CThreadPassRunner(1).RunPass(ctx, pass, GenesToDesign(ctx, setup.result), setup.result, platform);
}

// Genes with some related stretches, so that the design accepts some positions and rejects others:
// gene 4 carries a near copy of part of gene 1 and an exact 20-base stretch of it; gene 2 is shorter
// than a probe and gene 3 exactly one probe long.
std::vector<Codes> RangeGenes() {
    const Codes g1 = test::RandomBases(320, 31);
    Codes g4 = test::RandomBases(320, 34);
    const Codes near = Mutated(Slice(g1, 100, 80), 9, 2);  // about 9 edits per 80 bases
    std::copy(near.begin(), near.end(), g4.begin() + 40);
    const Codes exact = Slice(g1, 250, 20);
    std::copy(exact.begin(), exact.end(), g4.begin() + 200);
    return {test::RandomBases(300, 30), g1, test::RandomBases(40, 32), test::RandomBases(50, 33), g4,
            test::RandomBases(300, 35)};
}

// Both stages of the set-up's variant for position s of gene g, with a score table made afresh.
bool Accepted(const test::StageSetup& setup, int g, int s, SpecificityOutcome& outcome) {
    const DesignContext ctx = setup.Context();
    std::vector<HitRecord> row(setup.vGenes.size());
    SpecificityWork work;
    CRecordingPlatform platform;
    if (setup.params.bOptimal == 0) {
        CWordHitScores scores(setup.vGenes, setup.index, setup.params.iProbeLength, g);
        scores.AdvanceTo(s);
        return ScreenedStage2(ctx, g, ScreenedStage1(scores, g, s, row), row, work, platform, outcome);
    }
    CandidateHit hit;
    return ExhaustiveStage1(ctx, g, s, row, true, false, work, hit) &&
           ExhaustiveStage2(ctx, g, hit, work, platform, outcome);
}

TEST(UniqueDesignTest, DesignsTheRangeInOrderAndRecordsEachAcceptedPosition) {
    for (int variant : {0, 1}) {
        CRecordingPlatform platform;
        test::StageSetup setup;
        Prepare(setup, RangeGenes(), variant);
        setup.limits.iFirstGeneIndex = 1;
        setup.limits.iEndGeneIndex = 5;
        DesignPass(setup, GenePass::kUnique, platform);
        const DesignContext ctx = setup.Context();
        const DesignResult& result = setup.result;

        // Progress passes through every gene of the range once, in order.
        EXPECT_EQ(platform.Refreshes(), (std::vector<int>{1, 2, 3, 4})) << variant;
        const std::vector<std::string> traces =
            variant ? std::vector<std::string>{"G1=1", "G1=2", "G1=3", "G1=4"} : std::vector<std::string>{};
        EXPECT_EQ(platform.Traces(), traces) << variant;
        EXPECT_TRUE(platform.Messages().empty()) << variant;

        // Genes outside the range, and the gene shorter than a probe, are not even filtered.
        for (int g : {0, 2, 5}) {
            EXPECT_TRUE(result.vGeneFilters[static_cast<std::size_t>(g)].vbLocalPass.empty()) << variant << " " << g;
            EXPECT_EQ(result.vbyProbeFlags[static_cast<std::size_t>(g)], 0) << variant << " " << g;
        }
        EXPECT_EQ(result.vGeneFilters[3].vbLocalPass.size(), 50u);  // filtered, but has no candidate position

        // The records: exactly the accepted positions that pass both filters, gene by gene, in
        // increasing start, with the outcome of the check and the record's own measures.
        std::vector<ProbeRecord> expected;
        for (int g = 1; g < 5; ++g) {
            const GeneFilterBits& bits = result.vGeneFilters[static_cast<std::size_t>(g)];
            const int n = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size());
            for (int s = 0; s < n - setup.params.iProbeLength; ++s) {
                SpecificityOutcome outcome;
                if (!bits.vbLocalPass[static_cast<std::size_t>(s)] || !bits.vbCrossPass[static_cast<std::size_t>(s)] ||
                    !Accepted(setup, g, s, outcome))
                    continue;
                ProbeRecord r;
                r.iGene = g;
                r.iStart = s;
                r.iMinDistance = static_cast<std::int16_t>(outcome.iMinDistance);
                r.dFreeEnergy = outcome.dFreeEnergy;
                r.iMismatchDev = static_cast<std::int16_t>(outcome.iMismatchDev);
                expected.push_back(r);
            }
        }
        ASSERT_EQ(result.vProbes.size(), expected.size()) << variant;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ProbeRecord& got = result.vProbes[i];
            const ProbeRecord& want = expected[i];
            ASSERT_EQ(got.iGene, want.iGene) << variant << " record " << i;
            ASSERT_EQ(got.iStart, want.iStart) << variant << " record " << i;
            EXPECT_EQ(got.iMinDistance, want.iMinDistance);
            EXPECT_EQ(got.dFreeEnergy, want.dFreeEnergy);
            EXPECT_EQ(got.iMismatchDev, want.iMismatchDev);
            EXPECT_EQ(got.bKept, 1);
            EXPECT_EQ(got.dTm, ProbeTm(ctx, got.iGene, got.iStart));
            EXPECT_EQ(got.iMaxContMatch, MaxContMatch(ctx, got.iGene, got.iStart, setup.params.iProbeLength));
        }
        // The related stretches reject some filtered positions of genes 1 and 4, and both genes
        // still get probes elsewhere.
        for (int g : {1, 4}) {
            const GeneFilterBits& bits = result.vGeneFilters[static_cast<std::size_t>(g)];
            int passing = 0;
            for (std::size_t s = 0; s < 270; ++s) passing += bits.vbLocalPass[s] && bits.vbCrossPass[s];
            const auto records = std::count_if(result.vProbes.begin(), result.vProbes.end(),
                                               [g](const ProbeRecord& r) { return r.iGene == g; });
            EXPECT_GT(records, 0) << variant << " " << g;
            EXPECT_LT(records, passing) << variant << " " << g;
            EXPECT_EQ(result.vbyProbeFlags[static_cast<std::size_t>(g)], kHasUniqueProbe) << variant << " " << g;
        }
    }
}

// The group pass visits only genes without unique probes, examines positions whatever their
// cross-gene bit, and leaves the unique records alone.
TEST(UniqueDesignTest, GroupPassVisitsGenesWithoutProbesAndCollectsTheirCandidates) {
    for (int variant : {0, 1}) {
        // A and B nearly identical (no unique probe), C, D and E unrelated.
        const Codes a = test::RandomBases(400, 41);
        Codes b = a;
        b[200] = static_cast<BaseCode>((b[200] + 1) % 4);
        const std::vector<Codes> genes = {test::RandomBases(300, 42), a, test::RandomBases(300, 43), b,
                                          test::RandomBases(300, 44)};
        CRecordingPlatform platform;
        test::StageSetup setup;
        Prepare(setup, genes, variant);
        DesignResult& result = setup.result;
        DesignPass(setup, GenePass::kUnique, platform);
        const std::vector<ProbeRecord> unique = result.vProbes;
        for (int g : {1, 3}) EXPECT_EQ(result.vbyProbeFlags[static_cast<std::size_t>(g)], 0) << variant;
        for (int g : {0, 2, 4}) EXPECT_EQ(result.vbyProbeFlags[static_cast<std::size_t>(g)], kHasUniqueProbe) << variant;
        const std::vector<bool> crossOfC = result.vGeneFilters[2].vbCrossPass;

        platform.vEvents.clear();
        DesignPass(setup, GenePass::kGroup, platform);
        EXPECT_EQ(platform.Refreshes(), (std::vector<int>{1, 3})) << variant;
        EXPECT_EQ(result.vProbes.size(), unique.size()) << variant;
        EXPECT_EQ(result.vGeneFilters[2].vbCrossPass, crossOfC) << variant;  // not filtered again

        // Every position of A and B shares long stretches with the other gene, so none passes the
        // cross-gene filter, yet the pass finds group candidates for both, in gene and position order.
        const std::vector<bool>& crossOfA = result.vGeneFilters[1].vbCrossPass;
        EXPECT_EQ(std::count(crossOfA.begin(), crossOfA.begin() + 350, true), 0);
        ASSERT_GT(result.vGroupCandidates.size(), 0u) << variant;
        std::set<int> templates;
        for (std::size_t i = 0; i < result.vGroupCandidates.size(); ++i) {
            const GroupOligo& c = result.vGroupCandidates[i];
            templates.insert(c.iGene1);
            if (i > 0) {
                const GroupOligo& p = result.vGroupCandidates[i - 1];
                EXPECT_TRUE(p.iGene1 < c.iGene1 || (p.iGene1 == c.iGene1 && p.iY1 <= c.iY1)) << variant << " " << i;
            }
            // The pair, in gene order in the result (the template is one of them).
            ASSERT_EQ(c.vMembers.size(), 2u);
            EXPECT_EQ(c.vMembers[0].iGene, 1);
            EXPECT_EQ(c.vMembers[1].iGene, 3);
        }
        EXPECT_EQ(templates, (std::set<int>{1, 3})) << variant;
    }
}

// ---- The bundled example, end to end --------------------------------------------------------------

TEST(UniqueDesignTest, ExampleFileProbesPassEveryFilter) {
    const std::string source = std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa";
    for (int variant : {0, 1}) {
        test::CScratchDir dir;
        CRecordingPlatform platform;
        CMirovelDoc doc;
        doc.SetPlatform(&platform);
        ASSERT_TRUE(doc.OnOpenDocument(source));
        doc.strOutputOverride = dir.File("genes.fa.out");
        doc.bOptimal = static_cast<std::uint8_t>(variant);
        ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        const int L = doc.iProbeLength;
        ASSERT_EQ(L, 50);
        ASSERT_FALSE(doc.result.vProbes.empty()) << variant;

        // Every 16-base stretch of the file and the genes that hold it.
        std::map<Codes, std::set<int>> stretches;
        for (std::size_t g = 0; g < doc.vGenes.size(); ++g) {
            const Codes& seq = doc.vGenes[g].vSequence;
            for (std::size_t k = 0; k + 16 <= seq.size(); ++k) stretches[Slice(seq, k, 16)].insert(static_cast<int>(g));
        }

        // Records of one gene form one run; genes appear in table order.
        std::set<int> seen;
        for (std::size_t i = 0; i < doc.result.vProbes.size(); ++i) {
            const int g = doc.result.vProbes[i].iGene;
            if (i == 0 || doc.result.vProbes[i - 1].iGene != g) {
                EXPECT_EQ(seen.count(g), 0u) << "records of gene " << g << " are split";
                if (i > 0) {
                    EXPECT_LT(doc.result.vProbes[i - 1].iGene, g);
                }
                seen.insert(g);
            }
        }

        int nKept = 0, nChecked = 0;
        double minTm = 1e9, maxTm = -1e9;
        for (std::size_t i = 0; i < doc.result.vProbes.size(); ++i) {
            const ProbeRecord& r = doc.result.vProbes[i];
            const Codes& seq = doc.vGenes[static_cast<std::size_t>(r.iGene)].vSequence;
            ASSERT_LT(r.iStart + L, static_cast<int>(seq.size()));
            const Codes probe = Slice(seq, static_cast<std::size_t>(r.iStart), static_cast<std::size_t>(L));
            int count[5] = {0, 0, 0, 0, 0};
            for (BaseCode c : probe) ++count[c];
            const int gc = count[kBaseG] + count[kBaseC];
            EXPECT_GE(gc, 10) << i;
            EXPECT_LE(gc, 40) << i;
            for (int c = 0; c < 4; ++c) EXPECT_LT(count[c], 25) << i;
            // No N in the window or in the two bases after it (as far as the gene goes).
            const int iCheckEnd = std::min(r.iStart + L + 2, static_cast<int>(seq.size()));
            for (int k = r.iStart; k < iCheckEnd; ++k) EXPECT_NE(seq[static_cast<std::size_t>(k)], kBaseN) << i;
            for (int k = 0; k + 8 <= L; ++k)
                EXPECT_FALSE(std::all_of(probe.begin() + k, probe.begin() + k + 8, [&](BaseCode c) { return c == probe[k]; })) << i;
            std::set<Codes> words;
            for (int k = 0; k + 8 <= L; ++k)
                EXPECT_TRUE(words.insert(Slice(probe, static_cast<std::size_t>(k), 8)).second) << "repeated word in " << i;
            for (int k = 0; k + 16 <= L; ++k)
                EXPECT_EQ(stretches[Slice(probe, static_cast<std::size_t>(k), 16)].size(), 1u) << "shared stretch in " << i;
            EXPECT_GE(r.iMinDistance, 8) << i;
            EXPECT_GE(r.dFreeEnergy, doc.dMinFreeEnergy) << i;
            if (r.bKept) {
                ++nKept;
                minTm = std::min(minTm, r.dTm);
                maxTm = std::max(maxTm, r.dTm);
            }
            // Exhaustive variant: the smallest distance over every other gene, by plain DP, on a
            // sample of the records.
            if (variant == 1 && i % 40 == 0) {
                int best = 1 << 30;
                for (std::size_t j = 0; j < doc.vGenes.size(); ++j)
                    if (static_cast<int>(j) != r.iGene)
                        best = std::min(best, test::PlainDistance(probe, doc.vGenes[j].vSequence));
                EXPECT_GE(best, 8) << i;
                EXPECT_EQ(r.iMinDistance, best) << i;
                ++nChecked;
            }
        }
        EXPECT_GT(nKept, 0) << variant;
        EXPECT_LE(maxTm - minTm, doc.dTmRange) << variant;  // the kept probes share one Tm window
        if (variant == 1) {
            EXPECT_GT(nChecked, 5);
        }

        // Single-copy genes get probes; genes too short for a candidate do not.
        for (std::size_t g = 0; g < doc.vGenes.size(); ++g) {
            const std::string& name = doc.vGenes[g].strName;
            const bool has = seen.count(static_cast<int>(g)) > 0;
            if (name.rfind("MIR0", 0) == 0) {
                EXPECT_TRUE(has) << name << " variant " << variant;
            }
            if (name.rfind("SHORT", 0) == 0) {
                EXPECT_FALSE(has) << name << " variant " << variant;
            }
        }
    }
}

}  // namespace
}  // namespace mirovel
