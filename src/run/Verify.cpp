#include "run/Verify.h"

#include <algorithm>
#include <chrono>

#include "core/Platform.h"
#include "groups/GroupProbes.h"

namespace mirovel {
namespace {

// The bases of a probe of L bases at iStart of gene iGene.
std::vector<BaseCode> ProbeBases(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart) {
    const std::vector<BaseCode>& seq = ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence;
    const std::size_t from = static_cast<std::size_t>(std::max(iStart, 0));
    const std::size_t to = std::min(seq.size(), from + static_cast<std::size_t>(std::max(ctx.params.iProbeLength, 0)));
    return std::vector<BaseCode>(seq.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                                 seq.begin() + static_cast<std::ptrdiff_t>(to));
}

bool Contains(const std::vector<std::int32_t>& sorted, std::int32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

void InsertSorted(std::vector<std::int32_t>& sorted, std::int32_t value) {
    sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), value), value);
}

// The starts of one gene's records measured so far.
struct RunVerdicts {
    std::vector<std::int32_t> vPassed;  // sorted
    std::vector<std::int32_t> vFailed;  // sorted
};

// Puts the records of run r back as the picking found them, less the failed starts, and picks the
// gene again.
void PickAgain(const DesignContext& ctx, DesignResult& result, PickedRun& run, const PickStart& start,
               const std::vector<std::int32_t>& vFailed) {
    const auto first = result.vProbes.begin() + run.iFirst;
    const auto end = result.vProbes.begin() + run.iEnd;
    const auto copy = std::find_if(start.vOutOfOrder.begin(), start.vOutOfOrder.end(),
                                   [&](const PickStart::RunCopy& c) { return c.iFirst == run.iFirst; });
    if (copy != start.vOutOfOrder.end()) {
        // The run as it was, copied whole before the picking.
        const auto from = start.vRecords.begin() + static_cast<std::ptrdiff_t>(copy->iOffset);
        std::copy(from, from + (run.iEnd - run.iFirst), first);
    } else {
        // The records of a gene come from its pass in ascending start: that order, and their marks.
        std::sort(first, end, [](const ProbeRecord& a, const ProbeRecord& b) { return a.iStart < b.iStart; });
        for (int i = run.iFirst; i < run.iEnd; ++i)
            result.vProbes[static_cast<std::size_t>(i)].bKept = start.vbKept[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    for (auto it = first; it != end; ++it)
        if (Contains(vFailed, it->iStart)) it->bKept = 0;
    run.tally = PickTally();
    PickProbes(ctx, result, run.iFirst, run.iEnd, run.iGene, nullptr, &run.tally);
}

}  // namespace

PickStart SavePickStart(const DesignResult& result, const std::vector<PickedRun>& vRuns) {
    PickStart start;
    start.vbKept.resize(result.vProbes.size());
    for (std::size_t i = 0; i < result.vProbes.size(); ++i) start.vbKept[i] = result.vProbes[i].bKept != 0;
    for (const PickedRun& run : vRuns) {
        bool bAscending = true;
        for (int i = run.iFirst + 1; i < run.iEnd && bAscending; ++i)
            bAscending = result.vProbes[static_cast<std::size_t>(i - 1)].iStart < result.vProbes[static_cast<std::size_t>(i)].iStart;
        if (bAscending) continue;
        start.vOutOfOrder.push_back(PickStart::RunCopy{run.iFirst, start.vRecords.size()});
        start.vRecords.insert(start.vRecords.end(), result.vProbes.begin() + run.iFirst,
                              result.vProbes.begin() + run.iEnd);
    }
    return start;
}

void VerifyUniqueProbes(const DesignContext& ctx, const CWordIndex& tenmers, DesignResult& result,
                        std::vector<PickedRun>& vRuns, const PickStart& start, const MeasureRunOptions& options,
                        CPlatform& platform) {
    VerifySummary& summary = result.verification;
    summary.bVerified = true;
    const bool bAudit = !result.vAudit.empty();
    if (bAudit && result.vVerifyDropped.size() != ctx.vGenes.size()) result.vVerifyDropped.assign(ctx.vGenes.size(), 0);
    std::vector<RunVerdicts> vVerdicts(vRuns.size());

    for (;;) {
        // The kept records not measured yet, run after run.
        std::vector<MeasureProbe> vProbes;
        std::vector<std::pair<std::size_t, std::int32_t>> vWhose;  // (run, start)
        for (std::size_t r = 0; r < vRuns.size(); ++r) {
            const PickedRun& run = vRuns[r];
            for (int i = run.iFirst; i < run.iEnd; ++i) {
                const ProbeRecord& probe = result.vProbes[static_cast<std::size_t>(i)];
                if (!probe.bKept || Contains(vVerdicts[r].vPassed, probe.iStart)) continue;
                vProbes.push_back(MeasureProbe{ProbeBases(ctx, run.iGene, probe.iStart), {run.iGene}});
                vWhose.emplace_back(r, probe.iStart);
            }
        }
        if (vProbes.empty()) break;
        ++summary.nRounds;
        summary.nUniqueMeasured += static_cast<std::int32_t>(vProbes.size());
        const std::vector<ProbeMeasures> vMeasures = MeasureProbes(ctx.vGenes, tenmers, ctx.params, vProbes, options, platform);

        std::vector<bool> vbDirty(vRuns.size(), false);
        for (std::size_t k = 0; k < vProbes.size(); ++k) {
            RunVerdicts& verdicts = vVerdicts[vWhose[k].first];
            if (vMeasures[k].Fails()) {
                InsertSorted(verdicts.vFailed, vWhose[k].second);
                vbDirty[vWhose[k].first] = true;
                ++summary.nUniqueDropped;
            } else {
                InsertSorted(verdicts.vPassed, vWhose[k].second);
            }
        }
        for (std::size_t r = 0; r < vRuns.size(); ++r) {
            if (!vbDirty[r]) continue;
            ThrowIfStopped(ctx.pStop);
            PickedRun& run = vRuns[r];
            const PickTally before = run.tally;
            PickAgain(ctx, result, run, start, vVerdicts[r].vFailed);
            if (!bAudit) continue;
            GeneAudit& audit = result.vAudit[static_cast<std::size_t>(run.iGene)];
            audit.Removed(AuditStage::kSpacing) += run.tally.nSpacing - before.nSpacing;
            audit.Removed(AuditStage::kPerTargetCap) += run.tally.nPerTargetCap - before.nPerTargetCap;
        }
    }

    // What each gene keeps now.
    std::vector<bool> vbHasKept(ctx.vGenes.size(), false);
    for (std::size_t r = 0; r < vRuns.size(); ++r) {
        const PickedRun& run = vRuns[r];
        std::int32_t nKept = 0;
        for (int i = run.iFirst; i < run.iEnd; ++i) nKept += result.vProbes[static_cast<std::size_t>(i)].bKept ? 1 : 0;
        if (nKept > 0) vbHasKept[static_cast<std::size_t>(run.iGene)] = true;
        if (!bAudit) continue;
        result.vAudit[static_cast<std::size_t>(run.iGene)].nKeptUnique = nKept;
        result.vVerifyDropped[static_cast<std::size_t>(run.iGene)] = static_cast<std::int32_t>(vVerdicts[r].vFailed.size());
    }
    for (std::size_t r = 0; r < vRuns.size(); ++r) {
        const std::size_t g = static_cast<std::size_t>(vRuns[r].iGene);
        if (!vbHasKept[g]) result.vbyProbeFlags[g] &= static_cast<std::uint8_t>(~kHasUniqueProbe);
    }
}

void VerifyGroupProbes(const DesignContext& ctx, const CWordIndex& tenmers, DesignResult& result,
                       const std::vector<std::uint8_t>& vbySelected, const MeasureRunOptions& options,
                       CPlatform& platform) {
    VerifySummary& summary = result.verification;
    summary.bVerified = true;
    std::vector<GroupOligo>& vCandidates = result.vGroupCandidates;
    enum : std::uint8_t { kUnknown = 0, kPassed = 1, kFailed = 2 };
    std::vector<std::uint8_t> vVerdict(vCandidates.size(), kUnknown);

    for (;;) {
        std::vector<MeasureProbe> vProbes;
        std::vector<std::size_t> vWhich;
        for (std::size_t k = 0; k < vCandidates.size(); ++k) {
            const GroupOligo& candidate = vCandidates[k];
            if (!candidate.bSelected || vVerdict[k] != kUnknown) continue;
            MeasureProbe probe{ProbeBases(ctx, candidate.iGene1, candidate.iY1), {}};
            for (const GroupMember& member : candidate.vMembers) probe.vTargetGenes.push_back(member.iGene);
            std::sort(probe.vTargetGenes.begin(), probe.vTargetGenes.end());
            probe.vTargetGenes.erase(std::unique(probe.vTargetGenes.begin(), probe.vTargetGenes.end()),
                                     probe.vTargetGenes.end());
            vProbes.push_back(std::move(probe));
            vWhich.push_back(k);
        }
        if (vProbes.empty()) break;
        ++summary.nRounds;
        summary.nGroupMeasured += static_cast<std::int32_t>(vProbes.size());
        const std::vector<ProbeMeasures> vMeasures = MeasureProbes(ctx.vGenes, tenmers, ctx.params, vProbes, options, platform);
        bool bAnyFailed = false;
        for (std::size_t k = 0; k < vWhich.size(); ++k) {
            const bool bFails = vMeasures[k].Fails();
            vVerdict[vWhich[k]] = bFails ? kFailed : kPassed;
            if (bFails) {
                bAnyFailed = true;
                ++summary.nGroupDropped;
            }
        }
        if (!bAnyFailed) break;
        // Every group picked again from its candidates as they were, less the failed ones; the
        // groups without a failed probe get the same picks as before.
        ThrowIfStopped(ctx.pStop);
        for (std::size_t k = 0; k < vCandidates.size(); ++k)
            vCandidates[k].bSelected = k < vbySelected.size() && vbySelected[k] && vVerdict[k] != kFailed ? 1 : 0;
        PickGroupProbes(ctx, result, platform);
    }

    // Groups left without a probe are dropped: their genes lose the group flag, the other groups
    // are numbered again in order, and each group is defined by its first kept probe.
    const std::size_t nGroups = result.vGroups.size();
    std::vector<std::int32_t> vFirstKept(nGroups, -1);
    for (std::size_t k = 0; k < vCandidates.size(); ++k) {
        const GroupOligo& candidate = vCandidates[k];
        if (!candidate.bSelected || candidate.iGroup < 0 || static_cast<std::size_t>(candidate.iGroup) >= nGroups) continue;
        std::int32_t& first = vFirstKept[static_cast<std::size_t>(candidate.iGroup)];
        if (first < 0) first = static_cast<std::int32_t>(k);
    }
    std::vector<std::int32_t> vNewNumber(nGroups, -1);
    std::vector<std::int32_t> vGroups;
    for (std::size_t g = 0; g < nGroups; ++g) {
        if (vFirstKept[g] < 0) {
            ++summary.nGroupsEmptied;
            for (std::size_t k = 0; k < vCandidates.size(); ++k) {
                if (k >= vbySelected.size() || !vbySelected[k] || vCandidates[k].iGroup != static_cast<std::int32_t>(g)) continue;
                for (const GroupMember& member : vCandidates[k].vMembers)
                    result.vbyProbeFlags[static_cast<std::size_t>(member.iGene)] &= static_cast<std::uint8_t>(~kHasGroupProbe);
            }
            continue;
        }
        vNewNumber[g] = static_cast<std::int32_t>(vGroups.size());
        vGroups.push_back(vFirstKept[g]);
    }
    if (summary.nGroupsEmptied > 0) {
        for (std::size_t k = 0; k < vCandidates.size(); ++k) {
            GroupOligo& candidate = vCandidates[k];
            if (k >= vbySelected.size() || !vbySelected[k]) continue;
            if (candidate.iGroup >= 0 && static_cast<std::size_t>(candidate.iGroup) < nGroups &&
                vNewNumber[static_cast<std::size_t>(candidate.iGroup)] >= 0)
                candidate.iGroup = vNewNumber[static_cast<std::size_t>(candidate.iGroup)];
        }
        // A gene of several transcripts may belong to more than one group: a group that keeps a
        // probe covers its genes whatever the emptied ones did.
        for (const GroupOligo& candidate : vCandidates)
            if (candidate.bSelected)
                for (const GroupMember& member : candidate.vMembers)
                    result.vbyProbeFlags[static_cast<std::size_t>(member.iGene)] |= kHasGroupProbe;
    }
    result.vGroups = std::move(vGroups);
}

}  // namespace mirovel
