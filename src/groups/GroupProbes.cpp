#include "groups/GroupProbes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "compare/EditAligner.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "core/Platform.h"
#include "core/TranscriptLayout.h"

namespace mirovel {
namespace {

// The margins of a candidate that the sort orders compare, larger first.
enum class Margin { Similarity, FreeEnergy, ContMatch };

// Compares one margin: negative when a comes first (larger margin), positive when b does.
int CompareMargin(const GroupOligo& a, const GroupOligo& b, Margin margin) {
    switch (margin) {
        case Margin::Similarity:
            return a.sDistanceGap > b.sDistanceGap ? -1 : a.sDistanceGap < b.sDistanceGap ? 1 : 0;
        case Margin::FreeEnergy:
            return a.fFreeEnergyGap > b.fFreeEnergyGap ? -1 : a.fFreeEnergyGap < b.fFreeEnergyGap ? 1 : 0;
        case Margin::ContMatch:
            return a.sContMatchGap > b.sContMatchGap ? -1 : a.sContMatchGap < b.sContMatchGap ? 1 : 0;
    }
    return 0;
}

// The margins of each iSortOrder, in the order they decide; order 0 has two.
std::vector<Margin> MarginsOf(int iSortOrder) {
    using M = Margin;
    switch (iSortOrder) {
        case 0: return {M::Similarity, M::FreeEnergy};
        case 1: return {M::Similarity, M::ContMatch, M::FreeEnergy};
        case 2: return {M::FreeEnergy, M::ContMatch, M::Similarity};
        case 3: return {M::FreeEnergy, M::Similarity, M::ContMatch};
        case 4: return {M::ContMatch, M::Similarity, M::FreeEnergy};
        case 5: return {M::ContMatch, M::FreeEnergy, M::Similarity};
        default: return {};
    }
}

// Stable sort of the candidates in use: selected first; among selected ones by group number
// (when bByGroup) and then by the margins of iSortOrder. Orders outside 0..5 leave the list as it is.
void SortCandidates(const DesignContext& ctx, DesignResult& result, bool bByGroup) {
    if (ctx.params.iSortOrder < 0 || ctx.params.iSortOrder > 5) return;
    const std::vector<Margin> margins = MarginsOf(ctx.params.iSortOrder);
    auto first = result.vGroupCandidates.begin();
    std::stable_sort(first, first + static_cast<int>(result.vGroupCandidates.size()), [&](const GroupOligo& a, const GroupOligo& b) {
        if (a.bSelected != b.bSelected) return a.bSelected != 0;
        if (!a.bSelected) return false;
        if (bByGroup && a.iGroup != b.iGroup) return a.iGroup < b.iGroup;
        for (Margin margin : margins) {
            const int c = CompareMargin(a, b, margin);
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// Whether a group may be taken for the candidate: no member is background (which the search never
// makes a member; a guard), and no member has unique probes or belongs to a group taken before.
// In a run with genes of several transcripts (bCoverage), where such a gene may be a member with
// unique probes (MayJoinGroup), a group is taken when it covers at least one gene that has no
// probe yet: a family's group then still covers a gene whose paralogs took a smaller group first.
bool MayAcceptGroup(const DesignContext& ctx, const DesignResult& result, const GroupOligo& candidate, bool bCoverage) {
    bool bCoversNew = false;
    for (const GroupMember& member : candidate.vMembers) {
        if (IsBackground(ctx, member.iGene)) return false;
        const bool bFree = (result.vbyProbeFlags[static_cast<std::size_t>(member.iGene)] & (kHasUniqueProbe | kHasGroupProbe)) == 0;
        if (!bFree && !bCoverage) return false;
        bCoversNew = bCoversNew || bFree;
    }
    return bCoversNew || !bCoverage;
}

// Whether a target gene of the run has several transcripts (a gene map that joins some).
bool HasGeneOfSeveralTranscripts(const DesignContext& ctx) {
    if (ctx.pLayout == nullptr) return false;
    for (std::int32_t g = 0; g < ctx.nTargetGenes; ++g)
        if (ctx.pLayout->TargetTranscripts(g) >= 2) return true;
    return false;
}

// Accepts groups best candidate first (MayAcceptGroup); the genes of a group taken are then
// marked as covered. A map of one transcript per gene takes the groups a run without it takes.
void AcceptGroups(const DesignContext& ctx, DesignResult& result) {
    const bool bCoverage = HasGeneOfSeveralTranscripts(ctx);
    // Groups already taken: their later candidates keep bSelected and are passed over.
    std::set<std::int32_t> accepted;
    for (int i = 0; i < static_cast<int>(result.vGroupCandidates.size()); ++i) {
        ThrowIfStopped(ctx.pStop);
        GroupOligo& candidate = result.vGroupCandidates[i];
        if (!candidate.bSelected || accepted.count(candidate.iGroup) != 0) continue;
        if (!MayAcceptGroup(ctx, result, candidate, bCoverage)) {
            candidate.bSelected = 0;
            continue;
        }
        for (const GroupMember& member : candidate.vMembers) result.vbyProbeFlags[static_cast<std::size_t>(member.iGene)] |= kHasGroupProbe;
        accepted.insert(candidate.iGroup);
    }
}

// Numbers the groups of the selected candidates 0, 1, ... in list order and lists each group's
// first candidate in vGroups.
void RenumberGroups(DesignResult& result) {
    result.vGroups.clear();
    std::int32_t iCurrent = -1;
    for (int i = 0; i < static_cast<int>(result.vGroupCandidates.size()); ++i) {
        GroupOligo& candidate = result.vGroupCandidates[i];
        if (!candidate.bSelected) continue;
        if (candidate.iGroup == iCurrent) {
            candidate.iGroup = static_cast<std::int32_t>(result.vGroups.size()) - 1;
        } else {
            iCurrent = candidate.iGroup;
            candidate.iGroup = static_cast<std::int32_t>(result.vGroups.size());
            result.vGroups.push_back(i);
        }
    }
}

}  // namespace

void PickGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    const int L = ctx.params.iProbeLength;
    const double dMinDistance = ctx.limits.dMinProbeDistance;
    const int iSpread = static_cast<int>(dMinDistance);
    CEditAligner aligner;
    std::vector<std::vector<std::uint8_t>> vMaps;  // per member of the group: occupancy of its bases
    std::vector<int> vKept;                        // the group's candidates that keep bSelected
    std::int32_t iGroup = -1;
    bool bInGroup = false;
    int nPicked = 0;

    for (int k = 0; k < static_cast<int>(result.vGroupCandidates.size()); ++k) {
        ThrowIfStopped(ctx.pStop);
        GroupOligo& candidate = result.vGroupCandidates[k];
        if (!candidate.bSelected) continue;
        if (!bInGroup || candidate.iGroup != iGroup) {
            bInGroup = true;
            iGroup = candidate.iGroup;
            vMaps.assign(candidate.vMembers.size(), {});
            for (std::size_t u = 0; u < candidate.vMembers.size(); ++u)
                vMaps[u].assign(ctx.vGenes[candidate.vMembers[u].iGene].vSequence.size(), 0);
            vKept.clear();
            nPicked = 0;
        }
        candidate.bSelected = 0;

        std::size_t u = 0;
        while (u < candidate.vMembers.size() && candidate.vMembers[u].iGene != candidate.iGene1) ++u;
        if (u == candidate.vMembers.size() || u >= vMaps.size()) {
            char szText[160];
            std::snprintf(szText, sizeof szText, "Bad iGroupOligo=%d iGene1=%d size=%d i1stO=%d iY1=%d", k,
                          candidate.iGene1, static_cast<int>(candidate.vMembers.size()), candidate.i1stO,
                          candidate.iY1);
            platform.MessageBox(szText);
            continue;
        }

        std::vector<std::uint8_t>& map = vMaps[u];
        const int y = candidate.iY1;
        const int size = static_cast<int>(map.size());
        if (y < 0 || y >= size || map[y] != 0) continue;
        for (int x = std::max(0, y - iSpread); x < size && x < y + dMinDistance; ++x) map[x] = 1;
        map[y] = 2;

        // Too many probes already: the group keeps its first iMaxProbesPerTarget.
        if (nPicked >= ctx.params.iMaxProbesPerTarget) continue;
        const BaseCode* pProbe = ctx.vGenes[candidate.iGene1].vSequence.data() + y;
        bool bClose = false;
        for (int r : vKept) {
            const GroupOligo& other = result.vGroupCandidates[r];
            const BaseCode* pOther = ctx.vGenes[other.iGene1].vSequence.data() + other.iY1;
            if (aligner.AlignDistance(pProbe, L, pOther, L) < dMinDistance) {
                bClose = true;
                break;
            }
        }
        if (bClose) continue;
        candidate.bSelected = 1;
        vKept.push_back(k);
        ++nPicked;
    }
}

void PrepareGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    SortCandidates(ctx, result, false);
    AcceptGroups(ctx, result);
    Trace(platform, "11");
    SortCandidates(ctx, result, true);
    RenumberGroups(result);
}

void DesignGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    PrepareGroupProbes(ctx, result, platform);
    PickGroupProbes(ctx, result, platform);
}

}  // namespace mirovel
