#include "run/GenePasses.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "core/MessageLog.h"
#include "core/Platform.h"
#include "groups/GroupCandidates.h"

namespace mirovel {

std::vector<std::int32_t> GenesToDesign(const DesignContext& ctx, const DesignResult& result, GenePass pass) {
    const std::int32_t nGenes = static_cast<std::int32_t>(ctx.vGenes.size());
    const std::int32_t first = std::max(ctx.limits.iFirstGeneIndex, 0);
    const std::int32_t end = std::min(ctx.limits.iEndGeneIndex, nGenes);
    std::vector<std::int32_t> vGenes;
    for (std::int32_t g = first; g < end; ++g)
        if (result.vbyProbeFlags[static_cast<std::size_t>(g)] == 0 ||
            (pass == GenePass::kGroup && IsGroupSearchedWithProbes(ctx, result.vbyProbeFlags, g)))
            vGenes.push_back(g);
    return vGenes;
}

void MergeGeneResult(DesignResult& result, GenePass pass, GeneDesignResult& gene) {
    const std::size_t g = static_cast<std::size_t>(gene.iGene);
    if (gene.bFiltered) {
        result.vGeneFilters[g].vbLocalPass.swap(gene.vbLocalPass);
        result.vGeneFilters[g].vbCrossPass.swap(gene.vbCrossPass);
    }
    if (!gene.vProbes.empty()) {
        result.vProbes.insert(result.vProbes.end(), gene.vProbes.begin(), gene.vProbes.end());
        result.vbyProbeFlags[g] |= kHasUniqueProbe;
    }
    if (pass == GenePass::kUnique && g < result.vAudit.size()) result.vAudit[g] = gene.audit;
    if (pass == GenePass::kGroup && !gene.vGroupCandidates.empty())
        AppendGroupCandidates(result, std::move(gene.vGroupCandidates));
}

void ShowGene(const DesignContext& ctx, std::int32_t iGene, CPlatform& platform) {
    platform.RefreshViews(iGene);
    if (ctx.params.bOptimal) Trace(platform, "G1=%d", iGene);
}

namespace {

// Designs the genes on nWorkers threads, handed out as workers get free (long genes cost more),
// while the calling thread shows, replays and merges them in list order. Genes go one at a time,
// or in runs of short genes that share one sweep (HandOutRuns). A worker takes gene k only while
// k is less than the merged count plus the window (room for every worker's run), so at most a
// window of finished results waits for the merge.
//
// A worker that fails (e.g. out of memory) records its exception; genes after the first failing
// one are not designed, those before it are merged and the failing one is shown, as one thread
// would have done, then the exception is rethrown here once every worker has ended.
void DesignGenesInParallel(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes,
                           DesignResult& designResult, CPlatform& platform, std::size_t nWorkers,
                           const GeneDesigner& fnDesign, CGeneJournal* pJournal) {
    // The workers read the context and the probe flags, which the merge leaves unchanged during a
    // pass (the unique pass reads no flags; the group pass sets none); only this thread writes.
    const std::vector<std::uint8_t>& vbyProbeFlags = designResult.vbyProbeFlags;
    const std::size_t nCount = vGenes.size();
    const std::vector<std::size_t> vRunEnds = HandOutRuns(ctx, pass, vGenes);
    std::size_t nLongestRun = 1;
    for (std::size_t r = 0; r < vRunEnds.size(); ++r)
        nLongestRun = std::max(nLongestRun, vRunEnds[r] - (r == 0 ? 0 : vRunEnds[r - 1]));
    const std::size_t nWindow = std::max(kMergeWindowPerWorker * nWorkers, (nWorkers + 1) * nLongestRun);
    struct Slot {
        bool bDone = false;
        GeneDesignResult result;
        std::vector<PlatformEvent> vEvents;
    };
    std::vector<Slot> vSlots(nWindow);  // gene k in slot k % nWindow while it is unmerged

    std::atomic<std::size_t> iNext{0};
    std::mutex mutex;
    std::condition_variable cvDone;  // a slot was filled, or a worker failed
    std::condition_variable cvRoom;  // the merge moved on, or the pass stops
    // Guarded by mutex:
    std::size_t nMerged = 0;
    bool bAbort = false;  // the calling thread failed: workers stop at once
    std::size_t iFailed = nCount;  // the first gene whose design threw
    std::exception_ptr failure;

    auto work = [&]() {
        GeneDesignWork geneWork;
        CRecordingPlatform recorder;
        GeneDesignResult result;
        for (;;) {
            const std::size_t r = iNext.fetch_add(1);
            if (r >= vRunEnds.size()) return;
            const std::size_t kEnd = vRunEnds[r];
            geneWork.vUpcoming.clear();
            for (std::size_t k = r == 0 ? 0 : vRunEnds[r - 1]; k < kEnd; ++k) geneWork.vUpcoming.push_back(vGenes[k]);
            for (std::size_t k = r == 0 ? 0 : vRunEnds[r - 1]; k < kEnd; ++k) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    cvRoom.wait(lock, [&] { return bAbort || k >= iFailed || k < nMerged + nWindow; });
                    if (bAbort || k >= iFailed) return;
                }
                recorder.vEvents.clear();
                try {
                    ThrowIfStopped(ctx.pStop);
                    fnDesign(ctx, vbyProbeFlags, vGenes[k], pass, geneWork, recorder, result);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (k < iFailed) {
                        iFailed = k;
                        failure = std::current_exception();
                    }
                    cvDone.notify_all();
                    cvRoom.notify_all();
                    return;
                }
                std::lock_guard<std::mutex> lock(mutex);
                Slot& slot = vSlots[k % nWindow];
                std::swap(slot.result, result);
                slot.vEvents.swap(recorder.vEvents);
                slot.bDone = true;
                cvDone.notify_all();
            }
        }
    };

    std::vector<std::thread> vThreads;
    auto stopAndJoin = [&](bool bStopNow) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (bStopNow) bAbort = true;
        }
        cvRoom.notify_all();
        for (std::thread& thread : vThreads)
            if (thread.joinable()) thread.join();
    };

    try {
        vThreads.reserve(nWorkers);
        for (std::size_t t = 0; t < nWorkers; ++t) vThreads.emplace_back(work);

        GeneDesignResult result;
        std::vector<PlatformEvent> vEvents;
        for (std::size_t k = 0; k < nCount; ++k) {
            ThrowIfStopped(ctx.pStop);  // the catch below ends the workers
            {
                std::unique_lock<std::mutex> lock(mutex);
                Slot& slot = vSlots[k % nWindow];
                cvDone.wait(lock, [&] { return slot.bDone || k >= iFailed; });
                if (!slot.bDone) break;  // gene k failed; the genes before it are merged
                std::swap(result, slot.result);
                vEvents.swap(slot.vEvents);
                slot.bDone = false;
                ++nMerged;
            }
            cvRoom.notify_all();
            ShowGene(ctx, vGenes[k], platform);
            ReplayEvents(vEvents, platform);
            if (pJournal != nullptr) pJournal->Record(pass, result, vEvents);
            MergeGeneResult(designResult, pass, result);
        }
    } catch (...) {
        stopAndJoin(true);
        throw;
    }
    stopAndJoin(false);
    if (failure) {
        // One thread shows the failing gene before its design throws.
        ShowGene(ctx, vGenes[iFailed], platform);
        std::rethrow_exception(failure);
    }
}

// Tells a platform every call and keeps a record of them: the events of a gene designed on the
// merging thread itself, for the journal.
class CForwardingRecorder final : public CRecordingPlatform {
public:
    explicit CForwardingRecorder(CPlatform& target) : target(target) {}
    void MessageBox(const std::string& strText) override {
        CRecordingPlatform::MessageBox(strText);
        target.MessageBox(strText);
    }
    void RefreshViews(int iCurrentGene) override {
        CRecordingPlatform::RefreshViews(iCurrentGene);
        target.RefreshViews(iCurrentGene);
    }
    void Trace(const std::string& strText) override {
        CRecordingPlatform::Trace(strText);
        target.Trace(strText);
    }

private:
    CPlatform& target;
};

}  // namespace

// How many workers' working data fits the memory budget. In the screened variant each worker holds
// one word-hit table (ScoreTableBytes: with the sparse method about one byte per base of the file
// and a few hundred per gene; with the dense reference four bytes per diagonal, which grows with the
// longest gene) plus a row of the genes; twice the table is what one worker may need at its peak
// with its rows and lists. The exhaustive variant needs per worker only a row per position and an
// aligner.
std::size_t MaxDesignWorkers(const DesignContext& ctx) {
    if (ctx.params.bOptimal) return std::numeric_limits<std::size_t>::max();
    constexpr std::uint64_t kBudget = std::uint64_t{3} << 29;  // 1.5 GiB for all workers together
    std::int32_t iLongest = 0;
    for (std::size_t g = 1; g < ctx.vGenes.size(); ++g)
        if (ctx.vGenes[g].vSequence.size() > ctx.vGenes[static_cast<std::size_t>(iLongest)].vSequence.size())
            iLongest = static_cast<std::int32_t>(g);
    if (ctx.vGenes.empty()) return 1;
    const std::uint64_t iPerWorker =
        2 * ScoreTableBytes(ctx, iLongest) + sizeof(HitRecord) * ctx.vGenes.size() + 1;
    return static_cast<std::size_t>(std::max<std::uint64_t>(kBudget / iPerWorker, 1));
}

void DesignGenes(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes, DesignResult& result,
                 CPlatform& platform, int iThreads, const GeneDesigner& fnDesign, CGeneJournal* pJournal) {
    const std::size_t nWorkers =
        std::min({static_cast<std::size_t>(std::max(iThreads, 1)), vGenes.size(), MaxDesignWorkers(ctx)});
    if (nWorkers > 1) {
        DesignGenesInParallel(ctx, pass, vGenes, result, platform, nWorkers, fnDesign, pJournal);
        return;
    }
    GeneDesignWork work;
    GeneDesignResult gene;
    CForwardingRecorder recorder(platform);
    const std::vector<std::size_t> vRunEnds = HandOutRuns(ctx, pass, vGenes);
    std::size_t iRun = 0;
    for (std::size_t k = 0; k < vGenes.size(); ++k) {
        const std::int32_t g = vGenes[k];
        if (k == 0 || k == vRunEnds[iRun - 1]) {  // a run starts: the genes this one designs next
            work.vUpcoming.assign(vGenes.begin() + static_cast<std::ptrdiff_t>(k),
                                  vGenes.begin() + static_cast<std::ptrdiff_t>(vRunEnds[iRun]));
            ++iRun;
        }
        ThrowIfStopped(ctx.pStop);
        ShowGene(ctx, g, platform);
        if (pJournal != nullptr) {
            recorder.vEvents.clear();
            fnDesign(ctx, result.vbyProbeFlags, g, pass, work, recorder, gene);
            pJournal->Record(pass, gene, recorder.vEvents);
        } else {
            fnDesign(ctx, result.vbyProbeFlags, g, pass, work, platform, gene);
        }
        MergeGeneResult(result, pass, gene);
    }
}

void CThreadPassRunner::RunPass(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes,
                                DesignResult& result, CPlatform& platform) {
    DesignGenes(ctx, pass, vGenes, result, platform, iThreads, DesignGene, pJournal);
}

}  // namespace mirovel
