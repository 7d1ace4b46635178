// The exhaustive stage 1 on a batch of positions gives exactly the rows, hits and results of the
// one-position stage 1 (kept as the reference), for every kernel the CPU runs, with and without
// early stop and end positions; and whole exhaustive runs give the same report with the portable
// kernel as with the widest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "design/Specificity.h"
#include "doc/MirovelDoc.h"

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::StageSetup;

bool operator==(const HitRecord& a, const HitRecord& b) {
    return a.iWordScore == b.iWordScore && a.iPosition == b.iPosition && a.iOtherGene == b.iOtherGene &&
           a.iDistance == b.iDistance;
}

std::string Show(const HitRecord& r) {
    std::ostringstream out;
    out << "{" << r.iWordScore << ", " << r.iPosition << ", " << r.iOtherGene << ", " << r.iDistance << "}";
    return out.str();
}

// A row whose entries differ from anything stage 1 writes, so that entries it must leave alone
// are seen to stay as they were.
std::vector<HitRecord> SentinelRow(std::size_t nGenes) {
    std::vector<HitRecord> row(nGenes);
    for (std::size_t j = 0; j < nGenes; ++j) {
        row[j].iWordScore = 1000 + static_cast<std::int32_t>(j);
        row[j].iPosition = -7;
        row[j].iOtherGene = -9;
        row[j].iDistance = 4242;
    }
    return row;
}

CandidateHit SentinelHit() { return CandidateHit{-55, -66, -77, -88}; }

void Prepare(StageSetup& setup, std::vector<GeneRecord> genes, int L) {
    setup.vGenes = std::move(genes);
    setup.params.bOptimal = 1;
    setup.params.iProbeLength = L;
    setup.Prepare();
}

// Random genes where the later ones carry copies, some with a few substitutions, of stretches of
// the earlier ones: some positions are too close to a gene early in the table, some late, some never.
std::vector<GeneRecord> PlantedGenes(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<GeneRecord> genes(7);
    for (std::size_t g = 0; g < genes.size(); ++g)
        genes[g].vSequence = test::RandomBases(300 + 37 * g, seed * 31 + static_cast<unsigned>(g));
    genes[3].vSequence.clear();  // a one-base gene: distance L or L - 1, ends tie or not
    genes[3].vSequence.push_back(2);
    for (std::size_t g = 1; g < genes.size(); ++g) {
        if (g == 3) continue;
        for (int k = 0; k < 3; ++k) {
            const Codes& src = genes[rng() % g].vSequence;
            if (src.size() < 200) continue;
            Codes& dst = genes[g].vSequence;
            const std::size_t from = rng() % (src.size() - 150), to = rng() % (dst.size() - 150);
            std::copy(src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + 150),
                      dst.begin() + static_cast<long>(to));
            const int subs = static_cast<int>(rng() % 12);
            for (int i = 0; i < subs; ++i) {
                BaseCode& b = dst[to + rng() % 150];
                b = static_cast<BaseCode>((b + 1) % 4);
            }
        }
    }
    return genes;
}

std::vector<SimdKernel> KernelsToTest() {
    std::vector<SimdKernel> kernels;
    for (SimdKernel k : {SimdKernel::Portable, SimdKernel::Avx2, SimdKernel::Avx512})
        if (SimdKernelSupported(k)) kernels.push_back(k);
    return kernels;
}

// Batch against scalar for blocks of the given positions of every gene (block sizes cycle
// through sizes from 1 to the most a batch holds, the lanes of the kernel among them).
void CompareBlocks(const StageSetup& setup, SimdKernel kernel, bool bStopEarly, bool bPositions, int nPerGene,
                   unsigned seed, int& nCandidates, int& nRejected) {
    SpecificityWork scalar;
    SpecificityWork work(kernel);
    ASSERT_EQ(work.batch.Kernel(), kernel);
    const DesignContext ctx = setup.Context();
    const std::size_t nGenes = setup.vGenes.size();
    const std::size_t sizes[] = {work.batch.Lanes(), 1, 3, CBatchAligner::kMaxProbes, 5};
    std::mt19937 rng(seed);
    std::size_t iSize = 0;
    for (std::int32_t g = 0; g < static_cast<std::int32_t>(nGenes); ++g) {
        const std::int32_t nPositions =
            static_cast<std::int32_t>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size()) - setup.params.iProbeLength;
        if (nPositions <= 0) continue;
        std::vector<std::int32_t> starts;
        for (int k = 0; k < nPerGene; ++k) starts.push_back(static_cast<std::int32_t>(rng() % nPositions));
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (std::size_t first = 0; first < starts.size();) {
            const std::size_t count = std::min(sizes[iSize++ % 5], starts.size() - first);
            std::vector<std::vector<HitRecord>> rows(count, SentinelRow(nGenes));
            std::vector<CandidateHit> hits(count, SentinelHit());
            bool candidates[CBatchAligner::kMaxProbes];
            ExhaustiveStage1Batch(ctx, g, starts.data() + first, count, rows.data(), bStopEarly, bPositions, work,
                                  hits.data(), candidates);
            for (std::size_t i = 0; i < count; ++i) {
                const std::int32_t s = starts[first + i];
                SCOPED_TRACE("gene " + std::to_string(g) + " position " + std::to_string(s) + " lane " +
                             std::to_string(i) + " of " + std::to_string(count));
                std::vector<HitRecord> row = SentinelRow(nGenes);
                CandidateHit hit = SentinelHit();
                const bool bCandidate = ExhaustiveStage1(ctx, g, s, row, bStopEarly, bPositions, scalar, hit);
                ASSERT_EQ(candidates[i], bCandidate);
                for (std::size_t j = 0; j < nGenes; ++j)
                    ASSERT_TRUE(rows[i][j] == row[j]) << "gene " << j << ": batch " << Show(rows[i][j])
                                                      << ", one by one " << Show(row[j]);
                EXPECT_EQ(hits[i].iScore, hit.iScore);
                EXPECT_EQ(hits[i].iPosition, hit.iPosition);
                EXPECT_EQ(hits[i].iGene, hit.iGene);
                EXPECT_EQ(hits[i].iStart, hit.iStart);
                (bCandidate ? nCandidates : nRejected)++;
            }
            first += count;
        }
    }
}

struct BatchCase {
    const char* szName;
    int L;
    bool bGenerated;  // a generated gene file with paralog families, else planted random genes
};

class ExhaustiveBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ExhaustiveBatchTest, BatchGivesTheRowsAndHitsOfOnePositionAtATime) {
    const BatchCase& c = GetParam();
    StageSetup setup;
    if (c.bGenerated) {
        bench::GeneSetShape shape;
        shape.nGenes = 10;
        shape.iSeed = 4242;
        shape.dFamilyShare = 0.8;
        Prepare(setup, test::GenesFromText(bench::MakeGeneSet(shape)), c.L);
    } else {
        Prepare(setup, PlantedGenes(17), c.L);
    }
    for (SimdKernel kernel : KernelsToTest()) {
        for (bool bStopEarly : {true, false}) {
            for (bool bPositions : {false, true}) {
                SCOPED_TRACE(std::string(SimdKernelName(kernel)) + (bStopEarly ? " early stop" : " no early stop") +
                             (bPositions ? " with positions" : " distances only"));
                int nCandidates = 0, nRejected = 0;
                CompareBlocks(setup, kernel, bStopEarly, bPositions, c.bGenerated ? 40 : 60, 99, nCandidates,
                              nRejected);
                if (HasFatalFailure()) return;
                // Probes the aligners accept give both outcomes; longer ones none.
                if (c.L <= 128) {
                    EXPECT_GT(nCandidates, 0);
                    EXPECT_GT(nRejected, 0);
                } else {
                    EXPECT_EQ(nCandidates, 0);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExhaustiveBatchTest,
                         ::testing::Values(BatchCase{"Planted50", 50, false}, BatchCase{"Planted70", 70, false},
                                           BatchCase{"Planted130", 130, false}, BatchCase{"Generated50", 50, true},
                                           BatchCase{"Generated100", 100, true}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.szName; });

struct RunRecord {
    std::string report;
    test::CRecordingPlatform platform;
    std::int32_t nProbes = 0, nGroups = 0;
};

void RunExhaustive(const std::string& genePath, SimdKernel kernel, RunRecord& run) {
    test::CScratchDir dir;
    CMirovelDoc doc;
    doc.SetPlatform(&run.platform);
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    doc.strOutputOverride = dir.File("genes.out");
    doc.bOptimal = 1;
    doc.runOptions.iThreads = 1;
    doc.runOptions.kernels.eSimdKernel = kernel;
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    run.report = test::WithoutTimes(test::ReadText(dir.File("genes.out")));
    run.nProbes = doc.result.summary.nUniqueProbes;
    run.nGroups = doc.result.summary.nGroups;
}

TEST(ExhaustiveBatchRun, PortableAndWidestKernelGiveTheSameReport) {
    bench::GeneSetShape setup;
    setup.iSeed = 7001;
    setup.nGenes = 16;
    setup.dFamilyShare = 0.6;
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    test::WriteText(genePath, bench::MakeGeneSet(setup));

    RunRecord portable, widest;
    RunExhaustive(genePath, SimdKernel::Portable, portable);
    RunExhaustive(genePath, SimdKernel::Auto, widest);
    // Both passes have work to do: unique probes and groups of paralogs.
    EXPECT_GT(portable.nProbes, 0);
    EXPECT_GT(portable.nGroups, 0);
    EXPECT_EQ(widest.report, portable.report);
    EXPECT_EQ(widest.platform.Messages(), portable.platform.Messages());
    EXPECT_EQ(widest.platform.Traces(), portable.platform.Traces());
    EXPECT_EQ(widest.platform.Refreshes(), portable.platform.Refreshes());
}

}  // namespace
}  // namespace mirovel
