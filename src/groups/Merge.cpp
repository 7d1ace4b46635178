#include "groups/Merge.h"

#include <algorithm>
#include <map>
#include <vector>

#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "core/Platform.h"
#include "groups/GroupCandidates.h"

namespace mirovel {

// Gives every set of member genes one group number. Members are put in gene order, candidates
// are ordered selected first and by increasing member count, and each run of candidates with the
// same member count numbers its distinct member sets in order of their first selected candidate.
void MergeGroups(const DesignContext& ctx, DesignResult& result, CPlatform& platform) {
    NoteGroupCandidateOverflow(ctx, result, platform);

    const int n = static_cast<int>(result.vGroupCandidates.size());
    auto first = result.vGroupCandidates.begin();
    auto last = first + n;
    // The group pass appended the candidates with their members in gene order already; candidates
    // put in the result by other means are sorted here.
    for (auto it = first; it != last; ++it) {
        ThrowIfStopped(ctx.pStop);
        SortMembersByGene(*it);
    }
    result.groupMemberLists.Clear();
    std::stable_sort(first, last, [](const GroupOligo& a, const GroupOligo& b) {
        if (a.bSelected != b.bSelected) return a.bSelected != 0;
        if (!a.bSelected) return false;
        return a.vMembers.size() < b.vMembers.size();
    });

    result.vGroups.clear();
    // Within a run of equal member counts, the group of each member set seen on a selected
    // candidate; a candidate whose set is already there joins that group.
    std::map<std::vector<std::int32_t>, std::int32_t> groupOf;
    std::vector<std::int32_t> genes;
    std::size_t runSize = 0;
    for (int i = 0; i < n; ++i) {
        ThrowIfStopped(ctx.pStop);
        GroupOligo& candidate = result.vGroupCandidates[i];
        if (i == 0 || candidate.vMembers.size() != runSize) {
            groupOf.clear();
            runSize = candidate.vMembers.size();
        }
        genes.clear();
        for (const GroupMember& member : candidate.vMembers) genes.push_back(member.iGene);
        const auto found = groupOf.find(genes);
        if (found != groupOf.end()) {
            candidate.iGroup = found->second;
        } else if (candidate.bSelected) {
            candidate.iGroup = static_cast<std::int32_t>(result.vGroups.size());
            result.vGroups.push_back(i);
            groupOf.emplace(genes, candidate.iGroup);
        }
    }
}

}  // namespace mirovel
