// Designing genes on several threads: whole runs on generated gene files with paralog families
// give the same report, progress, messages and traces for 1, 2 and 8 threads in both variants;
// and the threading itself keeps every gene's platform calls in gene order, bounds how far the
// workers run ahead of the merge, and carries exceptions to the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "doc/MirovelDoc.h"
#include "run/GenePasses.h"

namespace mirovel {
namespace {

struct RunRecord {
    std::string report;
    CRecordingPlatform platform;
    std::vector<std::vector<bool>> vLocal, vCross;
    std::int32_t nProbes = 0, nGroups = 0;
};

void RunDesign(const std::string& genePath, int variant, int threads, RunRecord& run) {
    test::CScratchDir dir;
    CMirovelDoc doc;
    doc.SetPlatform(&run.platform);
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    doc.strOutputOverride = dir.File("genes.out");
    doc.bOptimal = static_cast<std::uint8_t>(variant);
    doc.runOptions.iThreads = threads;
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    run.report = test::WithoutTimes(test::ReadText(dir.File("genes.out")));
    for (const GeneFilterBits& bits : doc.result.vGeneFilters) {
        run.vLocal.push_back(bits.vbLocalPass);
        run.vCross.push_back(bits.vbCrossPass);
    }
    run.nProbes = doc.result.summary.nUniqueProbes;
    run.nGroups = doc.result.summary.nGroups;
}

class ParallelDesignTest : public ::testing::TestWithParam<int> {};

TEST_P(ParallelDesignTest, RunsMatchOneThreadOnGeneratedFamilies) {
    const int variant = GetParam();
    bench::GeneSetShape setup;
    // Sets with several paralog families; the exhaustive variant aligns every position against
    // the whole file, so it gets the smaller one.
    setup.iSeed = 7001;
    setup.nGenes = variant ? 16 : 32;
    setup.dFamilyShare = variant ? 0.6 : 0.9;
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    test::WriteText(genePath, bench::MakeGeneSet(setup));

    RunRecord single;
    RunDesign(genePath, variant, 1, single);
    // Both passes have work to do: unique probes and groups of paralogs.
    EXPECT_GT(single.nProbes, 0);
    EXPECT_GT(single.nGroups, 0);

    for (int threads : {2, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        RunRecord run;
        RunDesign(genePath, variant, threads, run);
        EXPECT_EQ(run.report, single.report);
        EXPECT_EQ(run.platform.Refreshes(), single.platform.Refreshes());
        EXPECT_EQ(run.platform.Messages(), single.platform.Messages());
        EXPECT_EQ(run.platform.Traces(), single.platform.Traces());
        EXPECT_EQ(run.vLocal, single.vLocal);
        EXPECT_EQ(run.vCross, single.vCross);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ParallelDesignTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Exhaustive" : "Screened");
                         });

// A platform that records every call in one sequence and can fail on a chosen refresh.
class CSequencePlatform : public CPlatform {
public:
    void MessageBox(const std::string& strText) override { vCalls.push_back("M " + strText); }
    void RefreshViews(int iGene) override {
        if (iGene == iFailAt) throw std::runtime_error("refresh failed");
        vCalls.push_back("R " + std::to_string(iGene));
        nRefreshes.fetch_add(1);
    }
    void Trace(const std::string& strText) override { vCalls.push_back("T " + strText); }
    std::vector<std::string> vCalls;
    std::atomic<int> nRefreshes{0};
    int iFailAt = -1;
};

// A set-up of nGenes unnamed genes (the designers below never read them) over the whole range.
void PrepareGenes(test::StageSetup& setup, int nGenes) {
    setup.vGenes.resize(static_cast<std::size_t>(nGenes));
    setup.Prepare();
}

// One unique pass over the genes of the range without probes, with fnDesign on threads threads.
void DesignPass(test::StageSetup& setup, CPlatform& platform, int threads, const GeneDesigner& fnDesign) {
    const DesignContext ctx = setup.Context();
    DesignGenes(ctx, GenePass::kUnique, GenesToDesign(ctx, setup.result), setup.result, platform, threads, fnDesign);
}

// Each gene raises its own messages and traces, takes a gene-dependent time so that workers
// finish out of order, and gives one record: the calls and the records come out in gene order,
// genes with flags are skipped, and the bits and flags land on the right genes.
// One long gene among many short ones: a worker's word-hit table grows with the file, not with the
// gene count times the longest gene, so the run keeps its workers.
TEST(ParallelDesignMechanics, OneLongGeneKeepsTheWorkers) {
    std::vector<GeneRecord> genes(2000);
    std::mt19937 rng(3);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        genes[g].strName = "g" + std::to_string(g);
        genes[g].vSequence.resize(g == 1000 ? 2000000 : 500);
        for (BaseCode& b : genes[g].vSequence) b = static_cast<BaseCode>(rng() % 4);
    }
    test::StageSetup setup(std::move(genes));
    setup.Prepare();
    const DesignContext ctx = setup.Context();
    EXPECT_GE(MaxDesignWorkers(ctx), 8u);
    const std::uint64_t iTable = ScoreTableBytes(ctx, 1000);
    EXPECT_LT(iTable, 2 * std::uint64_t{setup.index.iTotalLength});
    EXPECT_GT(iTable, std::uint64_t{setup.index.iTotalLength});
    // The dense reference still needs a diagonal per base of the gene for every other gene.
    setup.kernels.eHitScoreMethod = HitScoreMethod::kDense;
    EXPECT_GT(ScoreTableBytes(setup.Context(), 1000), 2000 * std::uint64_t{2000000});
}

TEST(ParallelDesignMechanics, EachGenesCallsAndRecordsAreMergedInGeneOrder) {
    const int nGenes = 40;
    auto designer = [](const DesignContext&, const std::vector<std::uint8_t>&, std::int32_t g, GenePass,
                       GeneDesignWork&, CPlatform& platform, GeneDesignResult& result) {
        std::this_thread::sleep_for(std::chrono::microseconds(((g * 7919) % 13) * 300));
        Trace(platform, "start %d", g);
        if (g % 3 == 0) platform.MessageBox("note " + std::to_string(g));
        Trace(platform, "end %d", g);
        result = GeneDesignResult();
        result.iGene = g;
        result.bFiltered = true;
        result.vbLocalPass.assign(static_cast<std::size_t>(g + 1), true);
        result.vbCrossPass.assign(static_cast<std::size_t>(g + 2), false);
        if (g % 2 == 0) {
            ProbeRecord record;
            record.iGene = g;
            record.iStart = g * 10;
            result.vProbes.push_back(record);
        }
    };
    std::vector<std::string> expected;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CSequencePlatform platform;
        test::StageSetup setup;
        PrepareGenes(setup, nGenes);
        const DesignResult& result = setup.result;
        setup.result.vbyProbeFlags[5] = kHasUniqueProbe;  // designed in neither pass
        DesignPass(setup, platform, threads, designer);

        std::vector<std::int32_t> starts;
        for (const ProbeRecord& r : result.vProbes) starts.push_back(r.iStart);
        std::vector<std::int32_t> wantStarts;
        for (int g = 0; g < nGenes; g += 2) wantStarts.push_back(g * 10);
        EXPECT_EQ(starts, wantStarts);
        for (int g = 0; g < nGenes; ++g) {
            const GeneFilterBits& bits = result.vGeneFilters[static_cast<std::size_t>(g)];
            EXPECT_EQ(bits.vbLocalPass.size(), g == 5 ? 0u : static_cast<std::size_t>(g + 1)) << g;
            EXPECT_EQ(bits.vbCrossPass.size(), g == 5 ? 0u : static_cast<std::size_t>(g + 2)) << g;
            EXPECT_EQ(result.vbyProbeFlags[static_cast<std::size_t>(g)], (g % 2 == 0 || g == 5) ? kHasUniqueProbe : 0)
                << g;
        }
        if (threads == 1) {
            expected = platform.vCalls;
            // Refresh, then the gene's own calls in the order raised.
            ASSERT_GE(expected.size(), 4u);
            EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + 4),
                      (std::vector<std::string>{"R 0", "T start 0", "M note 0", "T end 0"}));
        } else {
            EXPECT_EQ(platform.vCalls, expected);
        }
    }
}

// While the merge waits for a slow first gene, the workers stop at the window instead of
// designing every gene ahead of it.
TEST(ParallelDesignMechanics, WorkersRunAheadOfTheMergeByAtMostTheWindow) {
    const int nGenes = 200, threads = 2;
    CSequencePlatform platform;
    test::StageSetup setup;
    PrepareGenes(setup, nGenes);
    std::atomic<int> nDesignedBeforeFirstMerge{0};
    auto designer = [&](const DesignContext&, const std::vector<std::uint8_t>&, std::int32_t g, GenePass,
                        GeneDesignWork&, CPlatform&, GeneDesignResult& result) {
        if (g == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (platform.nRefreshes.load() == 0) nDesignedBeforeFirstMerge.fetch_add(1);
        result = GeneDesignResult();
        result.iGene = g;
    };
    DesignPass(setup, platform, threads, designer);
    EXPECT_EQ(platform.nRefreshes.load(), nGenes);
    // The window, plus the one gene a worker may take between the first merge and its refresh.
    EXPECT_LE(nDesignedBeforeFirstMerge.load(), static_cast<int>(kMergeWindowPerWorker) * threads + 1);
}

// An exception in a worker, or on the merging thread, reaches the caller after the workers have
// ended (a thread left running would end the process); the genes before the failing one are
// merged as one thread would have merged them.
TEST(ParallelDesignMechanics, ExceptionsReachTheCallerAfterTheGenesBeforeThem) {
    const int nGenes = 60, iFailing = 23;
    for (int threads : {1, 2, 8}) {
        for (bool bInWorker : {true, false}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (bInWorker ? " worker" : " merge"));
            CSequencePlatform platform;
            if (!bInWorker) platform.iFailAt = iFailing;
            test::StageSetup setup;
            PrepareGenes(setup, nGenes);
            auto designer = [&](const DesignContext&, const std::vector<std::uint8_t>&, std::int32_t g, GenePass,
                                GeneDesignWork&, CPlatform&, GeneDesignResult& result) {
                if (bInWorker && g == iFailing) throw std::bad_alloc();
                result = GeneDesignResult();
                result.iGene = g;
                result.vProbes.resize(1);
                result.vProbes[0].iGene = g;
            };
            if (bInWorker)
                EXPECT_THROW(DesignPass(setup, platform, threads, designer), std::bad_alloc);
            else
                EXPECT_THROW(DesignPass(setup, platform, threads, designer), std::runtime_error);
            const std::vector<ProbeRecord>& probes = setup.result.vProbes;
            ASSERT_EQ(probes.size(), static_cast<std::size_t>(iFailing));
            for (int g = 0; g < iFailing; ++g) EXPECT_EQ(probes[static_cast<std::size_t>(g)].iGene, g);
        }
    }
}

}  // namespace
}  // namespace mirovel
