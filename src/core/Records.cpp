#include "core/Records.h"

#include <algorithm>
#include <cstring>

namespace mirovel {
namespace {

bool SameMember(const GroupMember& a, const GroupMember& b) {
    return a.iGene == b.iGene && a.sDistance == b.sDistance && a.sPosition == b.sPosition &&
           a.sContMatch == b.sContMatch && std::memcmp(&a.fFreeEnergy, &b.fFreeEnergy, sizeof(float)) == 0;
}

// FNV-1a over the fields (not the padding) of each member.
std::uint64_t HashMembers(const std::vector<GroupMember>& vMembers) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const void* p, std::size_t n) {
        const unsigned char* pBytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ pBytes[i]) * 1099511628211ULL;
    };
    for (const GroupMember& m : vMembers) {
        mix(&m.iGene, sizeof m.iGene);
        mix(&m.sDistance, sizeof m.sDistance);
        mix(&m.sPosition, sizeof m.sPosition);
        mix(&m.sContMatch, sizeof m.sContMatch);
        mix(&m.fFreeEnergy, sizeof m.fFreeEnergy);
    }
    return h;
}

}  // namespace

void CMemberListPool::Share(CMemberList& list) {
    const std::vector<GroupMember>& vItems = list.Items();
    std::vector<CMemberList>& vSame = mapLists[HashMembers(vItems)];
    for (const CMemberList& known : vSame) {
        if (known.SharesWith(list)) return;
        const std::vector<GroupMember>& vKnown = known.Items();
        if (vKnown.size() == vItems.size() && std::equal(vKnown.begin(), vKnown.end(), vItems.begin(), SameMember)) {
            list = known;
            return;
        }
    }
    vSame.push_back(list);
}

}  // namespace mirovel
