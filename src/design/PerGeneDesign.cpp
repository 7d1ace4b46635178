#include "design/PerGeneDesign.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "compare/WordHitScore.h"
#include "core/MirovelDoc.h"
#include "design/CandidateFilter.h"

namespace mirovel {

namespace {

ProbeRecord MakeProbeRecord(const CMirovelDoc& doc, std::int32_t iGene, std::int32_t s,
                            const SpecificityOutcome& outcome) {
    ProbeRecord record;
    record.iHitScore = outcome.iHitScore;
    record.iHitPos = outcome.iHitPos;
    record.iClosestGene = outcome.iClosestGene;
    record.iStart = s;
    record.iGene = iGene;
    record.iMinDistance = outcome.iMinDistance;
    record.dFreeEnergy = outcome.dFreeEnergy;
    record.iMaxContMatch = iMaxContMatch(doc, iGene, s, doc.iProbeLength);
    record.iMismatchDev = outcome.iMismatchDev;
    record.bKept = 1;
    record.dTm = doc.ProbeTm(iGene, s);
    return record;
}

// The exhaustive variant of DesignGene's position loop. Stage 1 aligns a block of examined
// positions (as many as the batch aligner's lanes) against every other gene at once; stage 2 and
// the group search then take the block's positions one by one in position order, so the records
// and messages come out as if each position went through all steps before the next.
void DesignExhaustive(const CMirovelDoc& doc, std::int32_t iGene, std::int32_t nPositions, bool bGroupPass,
                      GeneDesignWork& work, CPlatform& platform, GeneDesignResult& result) {
    SpecificityWork& specificity = work.specificity;
    if (specificity.batch.Kernel() != ResolveSimdKernel(doc.eSimdKernel)) specificity.batch = CBatchAligner(doc.eSimdKernel);
    const std::size_t nLanes = std::max<std::size_t>(1, std::min(specificity.batch.Lanes(), CBatchAligner::kMaxProbes));
    if (specificity.vRows.size() < nLanes) specificity.vRows.resize(nLanes);
    std::int32_t vStarts[CBatchAligner::kMaxProbes];
    CandidateHit vHits[CBatchAligner::kMaxProbes];
    bool vbCandidates[CBatchAligner::kMaxProbes];
    SpecificityOutcome outcome;

    std::int32_t s = 0;
    while (s < nPositions) {
        std::size_t count = 0;
        for (; s < nPositions && count < nLanes; ++s) {
            if (!result.vbLocalPass[static_cast<std::size_t>(s)]) continue;
            if (!bGroupPass && !result.vbCrossPass[static_cast<std::size_t>(s)]) continue;
            specificity.vRows[count].assign(doc.vGenes.size(), HitRecord{});
            vStarts[count++] = s;
        }
        if (count == 0) break;
        ExhaustiveStage1Batch(doc, iGene, vStarts, count, specificity.vRows.data(), !bGroupPass, bGroupPass, specificity, vHits,
                              vbCandidates);
        for (std::size_t i = 0; i < count; ++i) {
            if (bGroupPass) {
                SearchGroupCandidates(doc, iGene, vStarts[i], specificity.vRows[i], work.groupSearch);
            } else if (vbCandidates[i] && ExhaustiveStage2(doc, iGene, vHits[i], specificity, platform, outcome)) {
                result.vProbes.push_back(MakeProbeRecord(doc, iGene, vStarts[i], outcome));
            }
        }
    }
}

// Fills the row of the group pass as far as the score table knows it without a scan of the file,
// and returns how many of its ranks (the gene itself first, then the others by score) are exact.
int PartialRow(CWordHitScores& scores, std::int32_t iGene, std::vector<HitRecord>& row) {
    const std::int32_t floor = scores.FillPartialRow(row.data());
    const int nGenes = static_cast<int>(row.size());
    if (floor == INT_MIN) return nGenes;
    int nExact = 1;
    for (int j = 0; j < nGenes; ++j)
        if (j != iGene && row[static_cast<std::size_t>(j)].iWordScore >= floor) ++nExact;
    return nExact;
}

}  // namespace

void DesignGene(const CMirovelDoc& doc, std::int32_t iGene, bool bGroupPass, GeneDesignWork& work,
                CPlatform& platform, GeneDesignResult& result) {
    result.iGene = iGene;
    result.bFiltered = false;
    result.vbLocalPass.clear();
    result.vbCrossPass.clear();
    result.vProbes.clear();
    result.vGroupCandidates.clear();

    const GeneRecord& gene = doc.vGenes[static_cast<std::size_t>(iGene)];
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t L = doc.iProbeLength;
    if (n < L) return;

    RunFilterPass(doc, iGene, result.vbLocalPass, result.vbCrossPass);
    result.bFiltered = true;
    const std::int32_t nPositions = n - L;  // candidate starts 0 .. n - L - 1
    if (nPositions <= 0) return;

    const bool bScreened = doc.bOptimal == 0;
    std::optional<CWordHitScores> scores;  // the gene's word-hit score table: built here only
    if (bScreened)
        scores.emplace(doc, iGene, doc.bDenseHitScan ? HitScoreMethod::kDense : HitScoreMethod::kSparse);

    std::vector<HitRecord>& row = work.vRow;
    work.groupSearch.vCandidates.clear();
    work.groupSearch.pPlatform = &platform;
    SpecificityOutcome outcome;
    // Screened: each examined position is taken through both stages (and the group search) before
    // the next one: stage 2 and the search read only that position's row, so one row is kept at a
    // time and the records still come out in position order.
    if (!bScreened) {
        DesignExhaustive(doc, iGene, nPositions, bGroupPass, work, platform, result);
    } else {
        for (std::int32_t s = 0; s < nPositions; ++s) {
            if (!result.vbLocalPass[static_cast<std::size_t>(s)]) continue;
            if (!bGroupPass && !result.vbCrossPass[static_cast<std::size_t>(s)]) continue;
            scores->AdvanceTo(s);  // steps through every start in between
            if (!bGroupPass) {
                const CandidateHit hit = ScreenedStage1(*scores, iGene, s, row);
                if (ScreenedStage2(doc, iGene, hit, row, work.specificity, platform, outcome))
                    result.vProbes.push_back(MakeProbeRecord(doc, iGene, s, outcome));
                continue;
            }
            row.assign(doc.vGenes.size(), HitRecord{});
            if (!SearchGroupCandidates(doc, iGene, s, row, PartialRow(*scores, iGene, row), work.groupSearch)) {
                scores->FillHitRow(row.data());
                SearchGroupCandidates(doc, iGene, s, row, work.groupSearch);
            }
        }
    }
    if (bGroupPass) result.vGroupCandidates.swap(work.groupSearch.vCandidates);
}

namespace {

// One thing a gene's design told its platform, kept for replay on the calling thread.
struct PlatformEvent {
    enum class Kind : std::uint8_t { kMessage, kRefresh, kTrace };
    Kind kind = Kind::kTrace;
    int iCurrentGene = 0;
    std::string strText;
};

// A worker's platform: keeps the messages, refreshes and traces of the gene being designed, in
// the order they are raised, until the calling thread replays them in gene order.
class CBufferedPlatform final : public CPlatform {
public:
    void MessageBox(const std::string& strText) override {
        vEvents.push_back({PlatformEvent::Kind::kMessage, 0, strText});
    }
    void RefreshViews(int iCurrentGene) override {
        vEvents.push_back({PlatformEvent::Kind::kRefresh, iCurrentGene, std::string()});
    }
    void Trace(const std::string& strText) override {
        vEvents.push_back({PlatformEvent::Kind::kTrace, 0, strText});
    }
    std::vector<PlatformEvent> vEvents;
};

void Replay(const std::vector<PlatformEvent>& vEvents, CPlatform& platform) {
    for (const PlatformEvent& event : vEvents) {
        switch (event.kind) {
        case PlatformEvent::Kind::kMessage: platform.MessageBox(event.strText); break;
        case PlatformEvent::Kind::kRefresh: platform.RefreshViews(event.iCurrentGene); break;
        case PlatformEvent::Kind::kTrace: platform.Trace(event.strText); break;
        }
    }
}

// Progress before a gene's design: the view shows it, and the exhaustive variant traces it.
void ShowGene(CMirovelDoc& doc, std::int32_t g) {
    doc.SetCurrentGene(g);
    if (doc.bOptimal) Trace(doc.Platform(), "G1=%d", g);
}

// Takes one gene's result into the document (genes in table order).
void MergeResult(CMirovelDoc& doc, bool bGroupPass, GeneDesignResult& result) {
    GeneRecord& gene = doc.vGenes[static_cast<std::size_t>(result.iGene)];
    if (result.bFiltered) {
        gene.vbLocalPass.swap(result.vbLocalPass);
        gene.vbCrossPass.swap(result.vbCrossPass);
    }
    if (!result.vProbes.empty()) {
        doc.vProbes.insert(doc.vProbes.end(), result.vProbes.begin(), result.vProbes.end());
        gene.byProbeFlags |= kHasUniqueProbe;
    }
    if (bGroupPass && !result.vGroupCandidates.empty())
        AppendGroupCandidates(doc, std::move(result.vGroupCandidates));
}

// Designs the genes on nWorkers threads, handed out one at a time as workers get free (long
// genes cost more), while the calling thread shows, replays and merges them in list order. A
// worker takes gene k only while k is less than the merged count plus the window, so at most a
// window of finished results waits for the merge.
//
// A worker that fails (e.g. out of memory) records its exception; genes after the first failing
// one are not designed, those before it are merged and the failing one is shown, as one thread
// would have done, then the exception is rethrown here once every worker has ended.
void DesignGenesInParallel(CMirovelDoc& doc, bool bGroupPass, const std::vector<std::int32_t>& vGenes,
                           std::size_t nWorkers, const GeneDesigner& fnDesign) {
    const CMirovelDoc& readDoc = doc;  // what the workers see; only this thread writes
    const std::size_t nCount = vGenes.size();
    const std::size_t nWindow = kMergeWindowPerWorker * nWorkers;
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
        CBufferedPlatform platform;
        GeneDesignResult result;
        for (;;) {
            const std::size_t k = iNext.fetch_add(1);
            if (k >= nCount) return;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cvRoom.wait(lock, [&] { return bAbort || k >= iFailed || k < nMerged + nWindow; });
                if (bAbort || k >= iFailed) return;
            }
            platform.vEvents.clear();
            try {
                fnDesign(readDoc, vGenes[k], bGroupPass, geneWork, platform, result);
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
            slot.vEvents.swap(platform.vEvents);
            slot.bDone = true;
            cvDone.notify_all();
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
            ShowGene(doc, vGenes[k]);
            Replay(vEvents, doc.Platform());
            MergeResult(doc, bGroupPass, result);
        }
    } catch (...) {
        stopAndJoin(true);
        throw;
    }
    stopAndJoin(false);
    if (failure) {
        // One thread shows the failing gene before its design throws.
        ShowGene(doc, vGenes[iFailed]);
        std::rethrow_exception(failure);
    }
}

}  // namespace

// How many workers' working data fits the memory budget. In the screened variant each worker holds
// one gene's word-hit table: one byte per base of the file plus (n + 1) per gene for a gene of
// length n (four bytes each with the dense reference scan); twice that, taken at the longest gene,
// is what one worker may need at its peak with its rows and lists. The exhaustive variant needs per
// worker only a row per position and an aligner.
std::size_t MaxDesignWorkers(const CMirovelDoc& doc) {
    if (doc.bOptimal) return std::numeric_limits<std::size_t>::max();
    constexpr std::uint64_t kBudget = std::uint64_t{3} << 29;  // 1.5 GiB for all workers together
    std::uint64_t iLongest = 0, iTotal = 0;
    for (const GeneRecord& gene : doc.vGenes) {
        iLongest = std::max<std::uint64_t>(iLongest, gene.vSequence.size());
        iTotal += gene.vSequence.size();
    }
    const std::uint64_t iBytesPerSlot = doc.bDenseHitScan ? 8 : 2;
    const std::uint64_t iPerWorker = iBytesPerSlot * (iTotal + (iLongest + 1) * doc.vGenes.size()) + 1;
    return static_cast<std::size_t>(std::max<std::uint64_t>(kBudget / iPerWorker, 1));
}

// The genes of the range that the pass designs. A pass changes byProbeFlags only of the gene it
// merges, so the list is fixed before the pass starts.
std::vector<std::int32_t> GenesToDesign(const CMirovelDoc& doc) {
    const std::int32_t nGenes = static_cast<std::int32_t>(doc.vGenes.size());
    const std::int32_t first = std::max(doc.iFirstGeneIndex, 0);
    const std::int32_t end = std::min(doc.iEndGeneIndex, nGenes);
    std::vector<std::int32_t> vGenes;
    for (std::int32_t g = first; g < end; ++g)
        if (doc.vGenes[static_cast<std::size_t>(g)].byProbeFlags == 0) vGenes.push_back(g);
    return vGenes;
}

void DesignGenes(CMirovelDoc& doc, bool bGroupPass, const GeneDesigner& fnDesign) {
    const std::vector<std::int32_t> vGenes = GenesToDesign(doc);
    const std::size_t nWorkers = std::min({static_cast<std::size_t>(std::max(doc.iThreads, 1)), vGenes.size(),
                                           MaxDesignWorkers(doc)});
    if (nWorkers > 1) {
        DesignGenesInParallel(doc, bGroupPass, vGenes, nWorkers, fnDesign);
        return;
    }
    GeneDesignWork work;
    GeneDesignResult result;
    for (const std::int32_t g : vGenes) {
        ShowGene(doc, g);
        fnDesign(doc, g, bGroupPass, work, doc.Platform(), result);
        MergeResult(doc, bGroupPass, result);
    }
}

void DesignGenes(CMirovelDoc& doc, bool bGroupPass) { DesignGenes(doc, bGroupPass, DesignGene); }

}  // namespace mirovel
