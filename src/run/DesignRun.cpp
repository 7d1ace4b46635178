// The Design run: indexes and limits, the unique and group passes, merging, selection, group probe
// design and summary, in this fixed order.
#include "run/DesignRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/Platform.h"
#include "core/TimeText.h"
#include "design/GeneCopies.h"
#include "design/Selection.h"
#include "design/Summary.h"
#include "groups/GroupProbes.h"
#include "groups/Merge.h"
#include "run/Journal.h"
#include "run/Verify.h"

namespace mirovel {
namespace {

// Adds the wall time since the last call to one stage figure.
class CStageClock {
public:
    explicit CStageClock(DesignStageTimes& times) : times(times), last(std::chrono::steady_clock::now()) {}
    void Lap(double DesignStageTimes::*stage) {
        const auto now = std::chrono::steady_clock::now();
        times.*stage += std::chrono::duration<double>(now - last).count();
        last = now;
    }

private:
    DesignStageTimes& times;
    std::chrono::steady_clock::time_point last;
};

// One per-gene pass. With a journal, the genes it holds for the pass (always the first ones of the
// pass: genes are journaled as they are merged, in order) are shown, told and merged from it as
// the runner would have done, and only the rest go to the runner, which journals them.
void RunGenePass(const DesignContext& ctx, GenePass pass, DesignResult& result, CPlatform& platform,
                 CGenePassRunner& runner, CCheckpointJournal* pJournal) {
    std::vector<std::int32_t> vGenes = GenesToDesign(ctx, result, pass);
    if (pJournal == nullptr) {
        runner.RunPass(ctx, pass, vGenes, result, platform);
        return;
    }
    std::size_t nJournaled = 0;
    const bool bReplay = pJournal->JournaledGenes(pass) > 0;
    if (bReplay) platform.ReplayingJournal(true);
    GeneDesignResult gene;
    std::vector<PlatformEvent> vEvents;
    while (pJournal->ReadNext(pass, gene, vEvents)) {
        if (nJournaled >= vGenes.size() || gene.iGene != vGenes[nJournaled])
            throw JournalError("The checkpoint journal " + pJournal->Path() + " does not fit this run: its gene " +
                                   std::to_string(gene.iGene + 1) + " is not the next gene of the pass",
                               false);
        ThrowIfStopped(ctx.pStop);
        ShowGene(ctx, gene.iGene, platform);
        ReplayEvents(vEvents, platform);
        MergeGeneResult(result, pass, gene);
        ++nJournaled;
    }
    vGenes.erase(vGenes.begin(), vGenes.begin() + static_cast<std::ptrdiff_t>(nJournaled));
    if (bReplay) platform.ReplayingJournal(false);
    struct JournalOfRunner {
        CGenePassRunner& runner;
        ~JournalOfRunner() { runner.SetJournal(nullptr); }
    } scope{runner};
    runner.SetJournal(pJournal);
    try {
        runner.RunPass(ctx, pass, vGenes, result, platform);
    } catch (...) {
        pJournal->Flush();  // the genes merged before the failure or stop are kept
        throw;
    }
    pJournal->Flush();
    const std::string strFailure = pJournal->TakeFailure();
    if (!strFailure.empty()) platform.MessageBox(strFailure);
}

// The per-gene picking of every run on up to iThreads threads. Each run reads and writes only its
// own records (and tally), so the records are those of the runs picked one after another. A set
// stop flag ends the workers before their next run; the caller throws.
void PickRuns(const DesignContext& ctx, DesignResult& result, std::vector<PickedRun>& vRuns, bool bAudit, int iThreads) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&]() {
        try {
            for (std::size_t r; !failed && !StopRequested(ctx.pStop) && (r = next++) < vRuns.size();) {
                PickedRun& run = vRuns[r];
                PickProbes(ctx, result, run.iFirst, run.iEnd, run.iGene, nullptr, bAudit ? &run.tally : nullptr);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    // A thread of its own pays from a few runs.
    constexpr std::size_t kRunsPerThread = 8;
    const std::size_t nThreads = std::min<std::size_t>(static_cast<std::size_t>(std::max(iThreads, 1)),
                                                       std::max<std::size_t>(vRuns.size() / kRunsPerThread, 1));
    if (nThreads <= 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        threads.reserve(nThreads);
        for (std::size_t t = 0; t < nThreads; ++t) threads.emplace_back(worker);
        for (std::thread& thread : threads) thread.join();
    }
    if (failure) std::rethrow_exception(failure);
}

// Room for every unique candidate the passes can give (one per probe start of each gene designed).
// A vector grown by doubling holds its old and new copies at once, near the end of a large run
// the largest block of memory it needs; reserved room that is never written costs address space
// only. Where even that cannot be had, the vector grows as usual.
void ReserveCandidates(const DesignContext& ctx, DesignResult& result) {
    std::size_t nStarts = 0;
    for (std::int32_t g : GenesToDesign(ctx, result)) {
        const std::size_t n = ctx.vGenes[static_cast<std::size_t>(g)].vSequence.size();
        const std::size_t L = static_cast<std::size_t>(std::max(ctx.params.iProbeLength, 1));
        if (n >= L) nStarts += n - L + 1;
    }
    try {
        result.vProbes.reserve(nStarts);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// The Design run over the table vGenes, whose first nTargets genes are the targets and the rest
// background.
DesignResult RunDesignOnTable(const std::vector<GeneRecord>& vGenes, std::int32_t nTargets, const DesignParams& params,
                              const RunOptions& options, CPlatform& platform, CGenePassRunner& runner) {
    const std::int32_t N = nTargets;
    DesignResult result;
    result.strTimeStarted = TimeTextNow();
    CStageClock clock(result.stageTimes);

    // Word indexes over the whole table, then every limit derived from the parameters and the
    // table (the gene range among the targets).
    DesignTables tables = BuildDesignTables(vGenes, params, nTargets);
    DesignContext layoutCtx{vGenes, tables.index, params, tables.limits, options.kernels, options.bAudit, nTargets,
                            options.pStop};
    layoutCtx.pLayout = options.pLayout;
    const DesignContext& ctx = layoutCtx;
    clock.Lap(&DesignStageTimes::dWordIndex);

    // No gene has probes yet.
    result.vbyProbeFlags.assign(vGenes.size(), 0);
    result.vGeneFilters.assign(vGenes.size(), GeneFilterBits());
    if (options.bAudit) result.vAudit.assign(vGenes.size(), GeneAudit());

    // Unique pass. Between stages and inside the long loops the stop flag is read: a stopped
    // run ends with RunStopped and returns nothing.
    ThrowIfStopped(options.pStop);
    ReserveCandidates(ctx, result);
    RunGenePass(ctx, GenePass::kUnique, result, platform, runner, options.pJournal);
    clock.Lap(&DesignStageTimes::dUniquePass);
    platform.RefreshViews(N);

    // Group pass and merging.
    if (params.bClusterGroups) {
        ThrowIfStopped(options.pStop);
        Trace(platform, "Group\n");
        // The group pass reads the filter bits the unique pass stored (workers read the entries of
        // their own genes, which the merge writes only once they are done).
        // Copies of one gene hand their candidates on within a worker.
        const GeneCopies copies = FindGeneCopies(vGenes);
        DesignContext groupCtx = ctx;
        groupCtx.pFilterBits = &result.vGeneFilters;
        groupCtx.pCopies = &copies;
        RunGenePass(groupCtx, GenePass::kGroup, result, platform, runner, options.pJournal);
        ThrowIfStopped(options.pStop);
        Trace(platform, "Merging\n");
        MergeGroups(ctx, result, platform);
        clock.Lap(&DesignStageTimes::dGroupPass);
    }
    // The stages from here on read the genes, not the word indexes: their memory goes back before
    // the selection sorts every candidate. The verification keeps the ten-base index.
    CWordIndex tenmers;
    if (options.bVerify) tenmers = std::move(tables.index.tenmerIndex);
    tables.index = GeneIndex();

    // Melting-temperature selection, then per-target picking over each run of adjacent records of
    // one gene.
    ThrowIfStopped(options.pStop);
    SelectByTm(ctx, result, platform);
    const bool bAudit = !result.vAudit.empty();
    if (bAudit)
        for (const ProbeRecord& probe : result.vProbes)
            if (!probe.bKept) ++result.vAudit[static_cast<std::size_t>(probe.iGene)].Removed(AuditStage::kTmWindow);
    std::vector<PickedRun> vRuns;
    const int nRecords = static_cast<int>(result.vProbes.size());
    for (int first = 0; first < nRecords;) {
        const int gene = result.vProbes[static_cast<std::size_t>(first)].iGene;
        int end = first + 1;
        while (end < nRecords && result.vProbes[static_cast<std::size_t>(end)].iGene == gene) ++end;
        vRuns.push_back(PickedRun{first, end, gene, PickTally()});
        first = end;
    }
    // What a gene is picked again from when verification drops one of its probes.
    PickStart pickStart;
    if (options.bVerify) pickStart = SavePickStart(result, vRuns);
    PickRuns(ctx, result, vRuns, bAudit, options.iThreads);
    ThrowIfStopped(options.pStop);
    if (bAudit) {
        for (const PickedRun& run : vRuns) {
            GeneAudit& audit = result.vAudit[static_cast<std::size_t>(run.iGene)];
            audit.Removed(AuditStage::kSpacing) += run.tally.nSpacing;
            audit.Removed(AuditStage::kPerTargetCap) += run.tally.nPerTargetCap;
        }
    }
    if (bAudit)
        for (const ProbeRecord& probe : result.vProbes)
            if (probe.bKept) ++result.vAudit[static_cast<std::size_t>(probe.iGene)].nKeptUnique;
    clock.Lap(&DesignStageTimes::dSelection);

    // Verification of the picked unique probes, with the run's threads.
    MeasureRunOptions measureOptions;
    measureOptions.iThreads = options.iThreads;
    measureOptions.eSimdKernel = options.kernels.eSimdKernel;
    measureOptions.pStop = options.pStop;
    if (options.bVerify) {
        ThrowIfStopped(options.pStop);
        Trace(platform, "Verify\n");
        VerifyUniqueProbes(ctx, tenmers, result, vRuns, pickStart, measureOptions, platform);
        clock.Lap(&DesignStageTimes::dVerify);
    }
    pickStart = PickStart();

    // Group probes.
    if (params.bClusterGroups) {
        ThrowIfStopped(options.pStop);
        Trace(platform, "DesignGroups\n");
        if (!options.bVerify) {
            DesignGroupProbes(ctx, result, platform);
            clock.Lap(&DesignStageTimes::dGroupDesign);
        } else {
            PrepareGroupProbes(ctx, result, platform);
            std::vector<std::uint8_t> vbySelected(result.vGroupCandidates.size());
            for (std::size_t k = 0; k < vbySelected.size(); ++k) vbySelected[k] = result.vGroupCandidates[k].bSelected;
            PickGroupProbes(ctx, result, platform);
            clock.Lap(&DesignStageTimes::dGroupDesign);
            ThrowIfStopped(options.pStop);
            VerifyGroupProbes(ctx, tenmers, result, vbySelected, measureOptions, platform);
            clock.Lap(&DesignStageTimes::dVerify);
        }
        // The group pass left the counter on the last gene it visited; the groups are done now.
        platform.RefreshViews(N + 1);
    }
    if (options.bVerify) result.verification.bVerified = true;

    // The summary counts the targets only: their number and average length.
    // A gene of several transcripts counts with its longest one.
    std::uint64_t iTargetLength = 0;
    for (std::int32_t g = 0; g < N; ++g) {
        const std::int32_t iLongest = options.pLayout != nullptr ? options.pLayout->LongestTarget(g) : -1;
        iTargetLength += iLongest >= 0 ? static_cast<std::uint64_t>(iLongest) : vGenes[static_cast<std::size_t>(g)].vSequence.size();
    }
    result.summary = ComputeSummary(result, N, iTargetLength);
    result.strTimeFinished = TimeTextNow();
    // A stop that came during the last stage still ends the run without a result.
    ThrowIfStopped(options.pStop);
    return result;
}

}  // namespace

std::vector<GeneRecord> GeneTable(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground) {
    std::vector<GeneRecord> vTable;
    vTable.reserve(vGenes.size() + vBackground.size());
    vTable.insert(vTable.end(), vGenes.begin(), vGenes.end());
    vTable.insert(vTable.end(), vBackground.begin(), vBackground.end());
    return vTable;
}

DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const RunOptions& options,
                       CPlatform& platform, CGenePassRunner& runner) {
    return RunDesignOnTable(vGenes, static_cast<std::int32_t>(vGenes.size()), params, options, platform, runner);
}

DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const RunOptions& options,
                       CPlatform& platform) {
    CThreadPassRunner runner(options.iThreads);
    return RunDesign(vGenes, params, options, platform, runner);
}

DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground,
                       const DesignParams& params, const RunOptions& options, CPlatform& platform,
                       CGenePassRunner& runner) {
    if (vBackground.empty()) return RunDesign(vGenes, params, options, platform, runner);
    return RunDesignOnTable(GeneTable(vGenes, vBackground), static_cast<std::int32_t>(vGenes.size()), params, options,
                            platform, runner);
}

DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground,
                       const DesignParams& params, const RunOptions& options, CPlatform& platform) {
    CThreadPassRunner runner(options.iThreads);
    return RunDesign(vGenes, vBackground, params, options, platform, runner);
}

}  // namespace mirovel
