#include "report/AuditFile.h"

#include <algorithm>
#include <map>

#include "core/RunLimits.h"

namespace mirovel {
namespace {

// The name of gene iGene of the run's table: a target, then the background; empty for no gene.
std::string TableGeneName(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground,
                          std::int32_t iGene) {
    if (iGene < 0) return std::string();
    const std::size_t g = static_cast<std::size_t>(iGene);
    if (g < vGenes.size()) return vGenes[g].strName;
    if (g - vGenes.size() < vBackground.size()) return vBackground[g - vGenes.size()].strName;
    return std::string();
}

}  // namespace

std::vector<GeneVerdict> GeneVerdicts(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                                      const DesignResult& result) {
    const std::size_t N = vGenes.size();
    std::vector<GeneVerdict> vVerdicts(N);
    // The group of each covered gene, and the kept probes of each group.
    std::vector<int> vGroupOf(N, -1);
    std::map<int, int> mapGroupProbes;
    std::map<int, std::string> mapGroupName;
    for (const GroupOligo& candidate : result.vGroupCandidates) {
        if (!candidate.bSelected) continue;
        ++mapGroupProbes[candidate.iGroup];
        if (!candidate.vMembers.empty())
            mapGroupName.emplace(candidate.iGroup, "GR_" + TableGeneName(vGenes, {}, candidate.vMembers.front().iGene));
        // Members are targets; any other index is passed over rather than read beyond the table.
        for (const GroupMember& member : candidate.vMembers)
            if (member.iGene >= 0 && static_cast<std::size_t>(member.iGene) < N)
                vGroupOf[static_cast<std::size_t>(member.iGene)] = candidate.iGroup;
    }
    const RunLimits limits = DeriveRunLimits(params, static_cast<std::int32_t>(N), 0);
    for (std::size_t g = 0; g < N; ++g) {
        GeneVerdict& verdict = vVerdicts[g];
        const std::uint8_t flags = g < result.vbyProbeFlags.size() ? result.vbyProbeFlags[g] : 0;
        const bool bInRange = static_cast<std::int32_t>(g) >= limits.iFirstGeneIndex &&
                              static_cast<std::int32_t>(g) < limits.iEndGeneIndex;
        if (vGroupOf[g] >= 0) {
            verdict.strGroup = mapGroupName[vGroupOf[g]];
            verdict.nGroupProbes = mapGroupProbes[vGroupOf[g]];
        }
        if (flags & kHasUniqueProbe) {
            verdict.szStatus = "unique";
        } else if (flags & kHasGroupProbe) {
            verdict.szStatus = "group";
        } else if (!bInRange) {
            verdict.szStatus = "not_designed";
        } else {
            verdict.szStatus = "none";
            if (g < result.vAudit.size()) {
                const GeneAudit& audit = result.vAudit[g];
                verdict.strLimitingStage = audit.bTooShort ? "too_short" : AuditStageName(audit.LimitingStage());
                // The verification comes after every stage of the audit: the last to remove any.
                if (!audit.bTooShort && g < result.vVerifyDropped.size() && result.vVerifyDropped[g] > 0)
                    verdict.strLimitingStage = kVerifyStageName;
            }
        }
    }
    return vVerdicts;
}

std::string AuditTable(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                       const std::vector<GeneRecord>& vBackground, const TranscriptLayout* pLayout) {
    std::string out = "gene\tlength\tstatus\tcandidates\ttoo_short";
    // The added_sequence column only for a run with added sequences: without them the table is as before.
    const bool bAdded = params.szProbePrefix[0] != '\0' || params.szProbeSuffix[0] != '\0';
    const auto shown = [bAdded](int s) { return bAdded || static_cast<AuditStage>(s) != AuditStage::kAddedSequence; };
    for (int s = 1; s < kAuditStageCount; ++s)
        if (shown(s)) out += std::string("\t") + AuditStageName(static_cast<AuditStage>(s));
    // The verify column only for a run that verified its probes: without it the table is as before.
    const bool bVerified = result.verification.bVerified && result.vVerifyDropped.size() >= vGenes.size();
    if (bVerified) out += std::string("\t") + kVerifyStageName;
    out += "\tkept_unique\tgroup\tgroup_probes\tclosest_gene\tlimiting_stage";
    out += pLayout != nullptr ? "\ttranscripts\n" : "\n";
    const std::vector<GeneVerdict> vVerdicts = GeneVerdicts(vGenes, params, result);
    const GeneAudit none;
    for (std::size_t g = 0; g < vGenes.size(); ++g) {
        const GeneAudit& audit = g < result.vAudit.size() ? result.vAudit[g] : none;
        const GeneVerdict& verdict = vVerdicts[g];
        // A gene of several transcripts is as long as its longest one.
        const std::int32_t iLongest = pLayout != nullptr ? pLayout->LongestTarget(static_cast<std::int32_t>(g)) : -1;
        const std::size_t iLength = iLongest >= 0 ? static_cast<std::size_t>(iLongest) : vGenes[g].vSequence.size();
        out += vGenes[g].strName + "\t" + std::to_string(iLength) + "\t" + verdict.szStatus + "\t" +
               std::to_string(audit.nCandidates) + "\t" + (audit.bTooShort ? "1" : "0");
        for (int s = 1; s < kAuditStageCount; ++s)
            if (shown(s)) out += "\t" + std::to_string(audit.vRemoved[static_cast<std::size_t>(s)]);
        if (bVerified) out += "\t" + std::to_string(result.vVerifyDropped[g]);
        out += "\t" + std::to_string(audit.nKeptUnique) + "\t" + verdict.strGroup + "\t" +
               std::to_string(verdict.nGroupProbes) + "\t" +
               TableGeneName(vGenes, vBackground, audit.iClosestGene) +
               "\t" + verdict.strLimitingStage;
        if (pLayout != nullptr) out += "\t" + std::to_string(pLayout->TargetTranscripts(static_cast<std::int32_t>(g)));
        out += "\n";
    }
    return out;
}

std::vector<std::pair<std::string, int>> TopLimitingStages(const std::vector<GeneVerdict>& vVerdicts, int nMost) {
    // Pipeline order breaks ties: too_short first, then the stages in their order.
    std::vector<std::string> vOrder = {"too_short"};
    for (int s = 1; s < kAuditStageCount; ++s) vOrder.push_back(AuditStageName(static_cast<AuditStage>(s)));
    vOrder.push_back(kVerifyStageName);
    std::vector<std::pair<std::string, int>> vCounts;
    for (const std::string& stage : vOrder) {
        int n = 0;
        for (const GeneVerdict& verdict : vVerdicts)
            if (verdict.strLimitingStage == stage) ++n;
        if (n > 0) vCounts.emplace_back(stage, n);
    }
    std::stable_sort(vCounts.begin(), vCounts.end(),
                     [](const std::pair<std::string, int>& a, const std::pair<std::string, int>& b) { return a.second > b.second; });
    if (static_cast<int>(vCounts.size()) > nMost) vCounts.resize(static_cast<std::size_t>(std::max(nMost, 0)));
    return vCounts;
}

}  // namespace mirovel
