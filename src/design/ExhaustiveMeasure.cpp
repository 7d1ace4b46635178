#include "design/ExhaustiveMeasure.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "compare/EditAligner.h"
#include "core/MessageLog.h"
#include "core/RunLimits.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {
namespace {

constexpr std::int32_t kTen = 10;
constexpr std::int32_t kLongestProbe = 128;  // the aligners' limit

// What every worker reads: the genes, their ten-base index, the parameters, the limits of each
// probe length and the probes.
struct MeasureContext {
    const std::vector<GeneRecord>& vGenes;
    const CWordIndex& tenmers;
    const DesignParams& params;
    const std::vector<RunLimits>& vLimits;  // by probe length
    const std::vector<MeasureProbe>& vProbes;
};

// Working storage of one worker; results never depend on its history.
struct MeasureWork {
    MeasureWork(SimdKernel eKernel, std::size_t nGenes) : batch(eKernel), vContMatch(nGenes, 0) {}
    CBatchAligner batch;
    CEditAligner aligner{false};  // paths without their cells
    PathEnergyWork energy;
    std::vector<std::int32_t> vContMatch;  // per gene: longest stretch shared with the probe measured
    std::vector<std::int32_t> vTouched;    // genes whose vContMatch entry is set
};

// Probes of one length measured together: the batch aligner takes them against each gene at once.
struct Block {
    std::int32_t iLength = 0;
    std::vector<std::size_t> vProbes;  // indices into the probes
};

bool IsTarget(const MeasureProbe& probe, std::int32_t iGene) {
    return std::binary_search(probe.vTargetGenes.begin(), probe.vTargetGenes.end(), iGene);
}

// Longest exact stretch the probe shares with each non-target gene, into work.vContMatch for the
// genes in work.vTouched. Every maximal shared stretch of ten bases or more holds a ten-base word
// of the probe, so it is found from the index at its first word and grown base by base.
void MeasureContMatch(const MeasureContext& ctx, const MeasureProbe& measured, MeasureWork& work) {
    const std::vector<BaseCode>& probe = measured.vBases;
    const std::int32_t L = static_cast<std::int32_t>(probe.size());
    for (std::int32_t a = 0; a + kTen <= L; ++a) {
        const std::int32_t code = WordCodeOf(probe.data() + a, kTen);
        if (code < 0) continue;
        for (const WordHit& hit : ctx.tenmers.Bucket(code)) {
            if (IsTarget(measured, hit.iGene)) continue;
            const std::vector<BaseCode>& gene = ctx.vGenes[static_cast<std::size_t>(hit.iGene)].vSequence;
            const std::int32_t p = hit.iPosition;
            const std::int32_t n = static_cast<std::int32_t>(gene.size());
            // A stretch that extends to the left was (or will be) measured from its first word.
            if (a > 0 && p > 0 && probe[a - 1] < kBaseN && probe[a - 1] == gene[p - 1]) continue;
            std::int32_t k = kTen;
            while (a + k < L && p + k < n && probe[a + k] < kBaseN && probe[a + k] == gene[p + k]) ++k;
            std::int32_t& best = work.vContMatch[static_cast<std::size_t>(hit.iGene)];
            if (best == 0) work.vTouched.push_back(hit.iGene);
            best = std::max(best, k);
        }
    }
}

// Measures the probes of one block; the messages of each probe go to its entry of vEvents.
void MeasureBlock(const MeasureContext& ctx, const Block& block, MeasureWork& work,
                  std::vector<ProbeMeasures>& vMeasures, std::vector<std::vector<PlatformEvent>>& vEvents) {
    const std::int32_t L = block.iLength;
    const RunLimits& limits = ctx.vLimits[static_cast<std::size_t>(L)];
    const std::size_t count = block.vProbes.size();
    const BaseCode* vBases[CBatchAligner::kMaxProbes];
    std::int32_t vDistances[CBatchAligner::kMaxProbes];
    for (std::size_t a = 0; a < count; ++a) vBases[a] = ctx.vProbes[block.vProbes[a]].vBases.data();
    const bool bLoaded = work.batch.Load(vBases, count, L);

    // Distances to every gene; the smallest one to a non-target, the first such gene on ties.
    for (std::size_t j = 0; j < ctx.vGenes.size(); ++j) {
        const std::vector<BaseCode>& gene = ctx.vGenes[j].vSequence;
        const std::int32_t n = static_cast<std::int32_t>(gene.size());
        if (bLoaded)
            work.batch.Distances(gene.data(), n, vDistances);
        else
            for (std::size_t a = 0; a < count; ++a) vDistances[a] = work.aligner.AlignDistance(vBases[a], L, gene.data(), n);
        for (std::size_t a = 0; a < count; ++a) {
            const std::size_t i = block.vProbes[a];
            ProbeMeasures& m = vMeasures[i];
            const std::int32_t g = static_cast<std::int32_t>(j);
            if (IsTarget(ctx.vProbes[i], g)) continue;
            const std::int32_t d = vDistances[a];
            if (m.iClosestGene < 0 || d < m.iMinDistance) {
                m.iMinDistance = d;
                m.iClosestGene = g;
            }
            if (d <= limits.iMinGroupDistance) m.vSharedGenes.push_back(g);
            if (static_cast<double>(d) < limits.dMinNonTargetDistance) {
                m.vFailingGenes.push_back(g);
                m.byFailed |= kFailsDistance;
            }
        }
    }

    for (std::size_t a = 0; a < count; ++a) {
        const std::size_t i = block.vProbes[a];
        ProbeMeasures& m = vMeasures[i];
        const std::vector<BaseCode>& probe = ctx.vProbes[i].vBases;

        // Free energy with the closest gene, as the exhaustive design's second stage takes it.
        if (m.iClosestGene >= 0) {
            const std::vector<BaseCode>& gene = ctx.vGenes[static_cast<std::size_t>(m.iClosestGene)].vSequence;
            const std::int32_t n = static_cast<std::int32_t>(gene.size());
            CRecordingPlatform recorder;
            double dDeviation = 0.0;
            work.aligner.Align(probe.data(), L, gene.data(), n);
            AlignedFreeEnergy(work.aligner, probe.data(), L, gene.data(), n, recorder, m.dFreeEnergy, dDeviation,
                              work.energy);
            vEvents[i] = std::move(recorder.vEvents);
            if (!(m.dFreeEnergy >= ctx.params.dMinFreeEnergy)) {
                m.vFailingGenes.push_back(m.iClosestGene);
                m.byFailed |= kFailsFreeEnergy;
            }
        }

        MeasureContMatch(ctx, ctx.vProbes[i], work);
        for (const std::int32_t g : work.vTouched) {
            std::int32_t& length = work.vContMatch[static_cast<std::size_t>(g)];
            m.iMaxContMatch = std::max(m.iMaxContMatch, length);
            if (length >= ctx.params.iContMatchLimit) {
                m.vFailingGenes.push_back(g);
                m.byFailed |= kFailsContMatch;
            }
            length = 0;
        }
        work.vTouched.clear();

        std::vector<std::int32_t>& failing = m.vFailingGenes;
        std::sort(failing.begin(), failing.end());
        failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
    }
}

// Runs fnBlock for every block on up to iThreads threads (on this one for 1 or less), each thread
// with working storage of its own. The first exception a block throws is rethrown once every
// thread has ended; a set stop flag ends the workers before their next block.
void ForEachBlock(std::size_t nBlocks, int iThreads, SimdKernel eKernel, std::size_t nGenes, const StopFlag* pStop,
                  const std::function<void(std::size_t, MeasureWork&)>& fnBlock) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&]() {
        try {
            MeasureWork work(eKernel, nGenes);
            for (std::size_t b; !stop && !StopRequested(pStop) && (b = next++) < nBlocks;) fnBlock(b, work);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    const std::size_t nThreads = std::min<std::size_t>(nBlocks, static_cast<std::size_t>(std::max(iThreads, 1)));
    if (nThreads <= 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < nThreads; ++t) threads.emplace_back(worker);
        for (std::thread& thread : threads) thread.join();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::vector<ProbeMeasures> MeasureProbes(const std::vector<GeneRecord>& vGenes, const CWordIndex& tenmerIndex,
                                         const DesignParams& params, const std::vector<MeasureProbe>& vProbes,
                                         const MeasureRunOptions& options, CPlatform& platform) {
    std::vector<ProbeMeasures> vMeasures(vProbes.size());
    std::vector<std::size_t> vOrder;
    for (std::size_t i = 0; i < vProbes.size(); ++i) {
        const std::size_t L = vProbes[i].vBases.size();
        if (L >= 1 && L <= static_cast<std::size_t>(kLongestProbe)) vOrder.push_back(i);
    }
    if (vOrder.empty()) return vMeasures;

    // The design's limits for every probe length present.
    std::uint64_t iTotalLength = 0;
    for (const GeneRecord& gene : vGenes) iTotalLength += gene.vSequence.size();
    std::vector<RunLimits> vLimits(static_cast<std::size_t>(kLongestProbe) + 1);
    std::vector<bool> vHaveLimits(vLimits.size(), false);
    for (const std::size_t i : vOrder) {
        const std::size_t L = vProbes[i].vBases.size();
        if (vHaveLimits[L]) continue;
        DesignParams lengthParams = params;
        lengthParams.iProbeLength = static_cast<std::int32_t>(L);
        vLimits[L] = DeriveRunLimits(lengthParams, static_cast<std::int32_t>(vGenes.size()), iTotalLength);
        vHaveLimits[L] = true;
    }

    // Blocks of probes of one length, as many as the batch aligner's lanes; by length, then in
    // input order (the results do not depend on how the probes are grouped).
    std::stable_sort(vOrder.begin(), vOrder.end(),
                     [&](std::size_t x, std::size_t y) { return vProbes[x].vBases.size() < vProbes[y].vBases.size(); });
    const std::size_t nLanes =
        std::max<std::size_t>(1, std::min(CBatchAligner(options.eSimdKernel).Lanes(), CBatchAligner::kMaxProbes));
    std::vector<Block> vBlocks;
    for (const std::size_t i : vOrder) {
        const std::int32_t L = static_cast<std::int32_t>(vProbes[i].vBases.size());
        if (vBlocks.empty() || vBlocks.back().iLength != L || vBlocks.back().vProbes.size() == nLanes)
            vBlocks.push_back(Block{L, {}});
        vBlocks.back().vProbes.push_back(i);
    }

    const MeasureContext ctx{vGenes, tenmerIndex, params, vLimits, vProbes};
    std::vector<std::vector<PlatformEvent>> vEvents(vProbes.size());
    ForEachBlock(vBlocks.size(), options.iThreads, options.eSimdKernel, vGenes.size(), options.pStop,
                 [&](std::size_t b, MeasureWork& work) { MeasureBlock(ctx, vBlocks[b], work, vMeasures, vEvents); });
    ThrowIfStopped(options.pStop);
    for (const std::vector<PlatformEvent>& events : vEvents) ReplayEvents(events, platform);
    return vMeasures;
}

}  // namespace mirovel
