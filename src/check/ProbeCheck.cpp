#include "check/ProbeCheck.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "compare/EditAligner.h"
#include "compare/WordIndex.h"
#include "core/MessageLog.h"
#include "core/ParamTable.h"
#include "core/RunLimits.h"
#include "thermo/FreeEnergy.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

constexpr std::int32_t kTen = 10;

// What every worker reads: the genes, their ten-base index, the parameters and the limits of each
// probe length.
struct CheckContext {
    const std::vector<GeneRecord>& vGenes;
    const GeneIndex& index;
    const DesignParams& params;
    const std::vector<RunLimits>& vLimits;  // by probe length
    const std::vector<std::vector<BaseCode>>& vCodes;  // per probe
};

// Working storage of one worker; results never depend on its history.
struct CheckWork {
    CheckWork(SimdKernel eKernel, std::size_t nGenes) : batch(eKernel), vContMatch(nGenes, 0) {}
    CBatchAligner batch;
    CEditAligner aligner;
    std::vector<std::int32_t> vContMatch;  // per gene: longest stretch shared with the probe measured
    std::vector<std::int32_t> vTouched;    // genes whose vContMatch entry is set
};

// Probes of one length measured together: the batch aligner takes them against each gene at once.
struct Block {
    std::int32_t iLength = 0;
    std::vector<std::size_t> vProbes;  // indices into the probe set
};

bool IsTarget(const ProbeCheck& check, std::int32_t iGene) {
    return std::binary_search(check.vTargetGenes.begin(), check.vTargetGenes.end(), iGene);
}

// The genes a probe is meant for. A name that is no gene but reads "GR_X" with X a gene stands for
// the group the design named after its first member X.
void ResolveTargets(const ProbeEntry& probe, const CGeneNames& names, ProbeCheck& check) {
    std::vector<std::string> vNames = probe.vTargetNames;
    check.strTarget = probe.strTarget;
    if (probe.bTargetFromId) {
        check.strTarget = TargetNameFromId(probe.strId, names);
        vNames = {check.strTarget};
    }
    if (check.strTarget.empty()) {
        for (const std::string& name : vNames) check.strTarget += (check.strTarget.empty() ? "" : ",") + name;
    }
    for (const std::string& name : vNames) {
        const std::vector<std::int32_t>* genes = names.Find(name);
        if (genes == nullptr && name.compare(0, 3, "GR_") == 0) genes = names.Find(name.substr(3));
        if (genes == nullptr)
            check.vMissingTargets.push_back(name);
        else
            check.vTargetGenes.insert(check.vTargetGenes.end(), genes->begin(), genes->end());
    }
    std::sort(check.vTargetGenes.begin(), check.vTargetGenes.end());
    check.vTargetGenes.erase(std::unique(check.vTargetGenes.begin(), check.vTargetGenes.end()), check.vTargetGenes.end());
}

// 1-based starts of every occurrence of the probe in the gene, overlapping ones included.
std::vector<std::int32_t> Occurrences(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& gene) {
    std::vector<std::int32_t> starts;
    const std::boyer_moore_horspool_searcher searcher(probe.begin(), probe.end());
    for (auto it = gene.begin();;) {
        it = std::search(it, gene.end(), searcher);
        if (it == gene.end()) break;
        starts.push_back(static_cast<std::int32_t>(it - gene.begin()) + 1);
        ++it;
    }
    return starts;
}

// Longest exact stretch the probe shares with each non-target gene, into work.vContMatch for the
// genes in work.vTouched. Every maximal shared stretch of ten bases or more holds a ten-base word
// of the probe, so it is found from the index at its first word and grown base by base.
void MeasureContMatch(const CheckContext& ctx, const std::vector<BaseCode>& probe, const ProbeCheck& check,
                      CheckWork& work) {
    const std::int32_t L = static_cast<std::int32_t>(probe.size());
    for (std::int32_t a = 0; a + kTen <= L; ++a) {
        const std::int32_t code = WordCodeOf(probe.data() + a, kTen);
        if (code < 0) continue;
        for (const WordHit& hit : ctx.index.tenmerIndex.Bucket(code)) {
            if (IsTarget(check, hit.iGene)) continue;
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

// Measures the probes of one block and sets their verdicts; the messages of each probe go to its
// entry of vEvents.
void MeasureBlock(const CheckContext& ctx, const Block& block, CheckWork& work, std::vector<ProbeCheck>& vChecks,
                  std::vector<std::vector<PlatformEvent>>& vEvents) {
    const std::int32_t L = block.iLength;
    const RunLimits& limits = ctx.vLimits[static_cast<std::size_t>(L)];
    const std::size_t count = block.vProbes.size();
    const BaseCode* vProbes[CBatchAligner::kMaxProbes];
    std::int32_t vDistances[CBatchAligner::kMaxProbes];
    for (std::size_t a = 0; a < count; ++a) vProbes[a] = ctx.vCodes[block.vProbes[a]].data();
    const bool bLoaded = work.batch.Load(vProbes, count, L);

    // Distances to every gene; the smallest one to a non-target, the first such gene on ties.
    for (std::size_t j = 0; j < ctx.vGenes.size(); ++j) {
        const std::vector<BaseCode>& gene = ctx.vGenes[j].vSequence;
        const std::int32_t n = static_cast<std::int32_t>(gene.size());
        if (bLoaded)
            work.batch.Distances(gene.data(), n, vDistances);
        else
            for (std::size_t a = 0; a < count; ++a) vDistances[a] = work.aligner.AlignDistance(vProbes[a], L, gene.data(), n);
        for (std::size_t a = 0; a < count; ++a) {
            ProbeCheck& check = vChecks[block.vProbes[a]];
            const std::int32_t g = static_cast<std::int32_t>(j);
            if (IsTarget(check, g)) continue;
            const std::int32_t d = vDistances[a];
            if (check.iClosestGene < 0 || d < check.iMinDistance) {
                check.iMinDistance = d;
                check.iClosestGene = g;
            }
            if (d <= limits.iMinGroupDistance) check.vSharedGenes.push_back(g);
            if (static_cast<double>(d) < limits.dMinNonTargetDistance) {
                check.vFailingGenes.push_back(g);
                check.byFailed |= kFailsDistance;
            }
        }
    }

    for (std::size_t a = 0; a < count; ++a) {
        const std::size_t i = block.vProbes[a];
        ProbeCheck& check = vChecks[i];
        const std::vector<BaseCode>& probe = ctx.vCodes[i];

        // Free energy with the closest gene, as the exhaustive design's second stage takes it.
        if (check.iClosestGene >= 0) {
            const std::vector<BaseCode>& gene = ctx.vGenes[static_cast<std::size_t>(check.iClosestGene)].vSequence;
            const std::int32_t n = static_cast<std::int32_t>(gene.size());
            CRecordingPlatform recorder;
            double dDeviation = 0.0;
            work.aligner.Align(probe.data(), L, gene.data(), n);
            PathFreeEnergy(probe.data(), L, gene.data(), n, work.aligner.Paths(), work.aligner.iScore, recorder,
                           check.dFreeEnergy, dDeviation);
            vEvents[i] = std::move(recorder.vEvents);
            if (!(check.dFreeEnergy >= ctx.params.dMinFreeEnergy)) {
                check.vFailingGenes.push_back(check.iClosestGene);
                check.byFailed |= kFailsFreeEnergy;
            }
        }

        MeasureContMatch(ctx, probe, check, work);
        for (const std::int32_t g : work.vTouched) {
            std::int32_t& length = work.vContMatch[static_cast<std::size_t>(g)];
            check.iMaxContMatch = std::max(check.iMaxContMatch, length);
            if (length >= ctx.params.iContMatchLimit) {
                check.vFailingGenes.push_back(g);
                check.byFailed |= kFailsContMatch;
            }
            length = 0;
        }
        work.vTouched.clear();

        std::vector<std::int32_t>& failing = check.vFailingGenes;
        std::sort(failing.begin(), failing.end());
        failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
        if (!check.vMissingTargets.empty())
            check.eVerdict = CheckVerdict::kTargetMissing;
        else if (failing.empty())
            check.eVerdict = CheckVerdict::kUnique;
        else if (!check.vSharedGenes.empty())
            check.eVerdict = CheckVerdict::kShared;
        else
            check.eVerdict = CheckVerdict::kCrossHybridises;
    }
}

// Runs fnBlock for every block on up to iThreads threads (on this one for 1 or less), each thread
// with working storage of its own. The first exception a block throws is rethrown once every
// thread has ended.
void ForEachBlock(std::size_t nBlocks, int iThreads, SimdKernel eKernel, std::size_t nGenes,
                  const std::function<void(std::size_t, CheckWork&)>& fnBlock) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&]() {
        try {
            CheckWork work(eKernel, nGenes);
            for (std::size_t b; !stop && (b = next++) < nBlocks;) fnBlock(b, work);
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

// Two decimals and a point whatever the process locale, as the report writes them.
std::string Fixed2(double value) {
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

std::string JoinNumbers(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

std::string JoinGenes(const std::vector<GeneRecord>& vGenes, const std::vector<std::int32_t>& vIndices) {
    std::string text;
    for (const std::int32_t g : vIndices)
        text += (text.empty() ? "" : ",") + vGenes[static_cast<std::size_t>(g)].strName;
    return text;
}

}  // namespace

const char* VerdictName(CheckVerdict eVerdict) {
    switch (eVerdict) {
        case CheckVerdict::kUnique: return "unique";
        case CheckVerdict::kShared: return "shared";
        case CheckVerdict::kCrossHybridises: return "cross_hybridises";
        case CheckVerdict::kTargetMissing: return "target_missing";
        case CheckVerdict::kBadLength: return "bad_length";
    }
    return "";
}

std::vector<ProbeCheck> CheckProbeSet(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                                      const DesignParams& params, const CheckRunOptions& options, CPlatform& platform) {
    // The probe lengths a design accepts; the aligner takes at most 128 bases.
    const ParamField& lengthField = *FindParamField("iProbeLength");
    const std::int32_t iMinLength = static_cast<std::int32_t>(lengthField.dMin);
    const std::int32_t iMaxLength = static_cast<std::int32_t>(lengthField.dMax);

    const CGeneNames names(vGenes);
    std::vector<ProbeCheck> vChecks(vProbes.size());
    std::vector<std::vector<BaseCode>> vCodes(vProbes.size());
    std::vector<std::size_t> vMeasured;
    for (std::size_t i = 0; i < vProbes.size(); ++i) {
        ProbeCheck& check = vChecks[i];
        ResolveTargets(vProbes[i], names, check);
        check.iLength = static_cast<std::int32_t>(vProbes[i].strSequence.size());
        if (check.iLength < iMinLength || check.iLength > iMaxLength) {
            check.eVerdict = CheckVerdict::kBadLength;
            continue;
        }
        check.bMeasured = true;
        std::vector<BaseCode>& codes = vCodes[i];
        for (const char c : vProbes[i].strSequence) codes.push_back(EncodeBase(c));
        for (const std::int32_t g : check.vTargetGenes)
            check.vPositions.push_back(Occurrences(codes, vGenes[static_cast<std::size_t>(g)].vSequence));
        check.dTm = ProbeTm(codes, 0, codes.size(), ConditionsOf(params));
        const auto gc = std::count_if(codes.begin(), codes.end(), [](BaseCode b) { return b == kBaseG || b == kBaseC; });
        check.iGCPercent = static_cast<std::int32_t>(gc * 100 / check.iLength);
        vMeasured.push_back(i);
    }
    if (vMeasured.empty()) return vChecks;

    // The ten-base index of the genes (the word index of iWordLength comes with it) and the
    // design's limits for every probe length present.
    const GeneIndex index = BuildWordIndexes(vGenes, params.iWordLength);
    std::vector<RunLimits> vLimits(static_cast<std::size_t>(iMaxLength) + 1);
    for (const std::size_t i : vMeasured) {
        DesignParams lengthParams = params;
        lengthParams.iProbeLength = vChecks[i].iLength;
        vLimits[static_cast<std::size_t>(vChecks[i].iLength)] =
            DeriveRunLimits(lengthParams, static_cast<std::int32_t>(vGenes.size()), index.iTotalLength);
    }

    // Blocks of probes of one length, as many as the batch aligner's lanes; by length, then in
    // input order (the results do not depend on how the probes are grouped).
    std::stable_sort(vMeasured.begin(), vMeasured.end(),
                     [&](std::size_t x, std::size_t y) { return vChecks[x].iLength < vChecks[y].iLength; });
    const std::size_t nLanes =
        std::max<std::size_t>(1, std::min(CBatchAligner(options.eSimdKernel).Lanes(), CBatchAligner::kMaxProbes));
    std::vector<Block> vBlocks;
    for (const std::size_t i : vMeasured) {
        if (vBlocks.empty() || vBlocks.back().iLength != vChecks[i].iLength || vBlocks.back().vProbes.size() == nLanes)
            vBlocks.push_back(Block{vChecks[i].iLength, {}});
        vBlocks.back().vProbes.push_back(i);
    }

    const CheckContext ctx{vGenes, index, params, vLimits, vCodes};
    std::vector<std::vector<PlatformEvent>> vEvents(vProbes.size());
    ForEachBlock(vBlocks.size(), options.iThreads, options.eSimdKernel, vGenes.size(),
                 [&](std::size_t b, CheckWork& work) { MeasureBlock(ctx, vBlocks[b], work, vChecks, vEvents); });
    for (const std::vector<PlatformEvent>& events : vEvents) ReplayEvents(events, platform);
    return vChecks;
}

std::string FormatCheckTable(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                             const std::vector<ProbeCheck>& vChecks) {
    std::string out =
        "probe_id\ttarget\tverdict\tfound\tpositions\tlength\ttm\tgc_percent\tmax_similarity\tmin_distance"
        "\tclosest_gene\tfree_energy\tmax_contiguous_match\tfailed\tgenes\tsequence\n";
    for (std::size_t i = 0; i < vChecks.size() && i < vProbes.size(); ++i) {
        const ProbeCheck& c = vChecks[i];
        std::string found, positions, tm, gc, similarity, distance, closest, energy, contMatch, failed, genes;
        if (c.bMeasured) {
            std::size_t nFound = 0;
            for (std::size_t t = 0; t < c.vTargetGenes.size(); ++t) {
                if (c.vPositions[t].empty()) continue;
                ++nFound;
                std::string starts = JoinNumbers(c.vPositions[t]);
                if (c.vTargetGenes.size() > 1)
                    starts = vGenes[static_cast<std::size_t>(c.vTargetGenes[t])].strName + ":" + starts;
                positions += (positions.empty() ? "" : ";") + starts;
            }
            found = nFound == 0 ? "no" : nFound == c.vTargetGenes.size() ? "yes" : "partial";
            tm = std::to_string(static_cast<int>(c.dTm));
            gc = std::to_string(c.iGCPercent);
            if (c.iClosestGene >= 0) {
                similarity = Fixed2(static_cast<double>(c.iLength - c.iMinDistance) / c.iLength);
                distance = std::to_string(c.iMinDistance);
                closest = vGenes[static_cast<std::size_t>(c.iClosestGene)].strName;
                energy = Fixed2(c.dFreeEnergy);
            }
            contMatch = std::to_string(c.iMaxContMatch);
            for (const auto& [bit, szName] : {std::pair<std::uint8_t, const char*>{kFailsDistance, "distance"},
                                             {kFailsFreeEnergy, "free_energy"},
                                             {kFailsContMatch, "contiguous_match"}})
                if (c.byFailed & bit) failed += (failed.empty() ? "" : ",") + std::string(szName);
        }
        if (c.eVerdict == CheckVerdict::kShared) genes = JoinGenes(vGenes, c.vSharedGenes);
        if (c.eVerdict == CheckVerdict::kCrossHybridises) genes = JoinGenes(vGenes, c.vFailingGenes);
        if (c.eVerdict == CheckVerdict::kTargetMissing)
            for (const std::string& name : c.vMissingTargets) genes += (genes.empty() ? "" : ",") + name;
        out += vProbes[i].strId + '\t' + c.strTarget + '\t' + VerdictName(c.eVerdict) + '\t' + found + '\t' +
               positions + '\t' + std::to_string(c.iLength) + '\t' + tm + '\t' + gc + '\t' + similarity + '\t' +
               distance + '\t' + closest + '\t' + energy + '\t' + contMatch + '\t' + failed + '\t' + genes + '\t' +
               vProbes[i].strSequence + '\n';
    }
    return out;
}

}  // namespace mirovel
