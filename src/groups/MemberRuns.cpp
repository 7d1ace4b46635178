#include "groups/MemberRuns.h"

#include <algorithm>

#include "compare/WordIndex.h"

namespace mirovel {

void MarkGroupableStarts(const DesignContext& ctx, std::int32_t iGene, std::vector<std::uint8_t>& vbMayGroup,
                         const std::vector<std::uint8_t>* pvbyProbeFlags) {
    const std::vector<BaseCode>& probe = ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence;
    const std::int32_t n = static_cast<std::int32_t>(probe.size());
    const std::int32_t L = ctx.params.iProbeLength;
    const std::int32_t T = ctx.params.iGroupMinMaxContMatch;
    const std::int32_t nStarts = std::max(n - L + 1, 0);
    if (T <= 0) {
        vbMayGroup.assign(static_cast<std::size_t>(nStarts), 1);
        return;
    }
    vbMayGroup.assign(static_cast<std::size_t>(nStarts), 0);
    if (T > L || nStarts == 0) return;
    // Bases i from which some other target gene runs T bases along: the starts s in i + T - L .. i
    // have i inside their window early enough. Walked in order of i, each marks the starts after
    // the last one marked.
    std::int32_t iMarkedTo = -1;  // starts 0 .. iMarkedTo are marked already
    for (std::int32_t i = 0; i + T <= n; ++i) {
        if (std::min(i, nStarts - 1) <= iMarkedTo) continue;  // nothing new to mark from i
        const std::int32_t code = i + 10 <= n ? WordCodeOf(probe.data() + i, 10) : -1;
        if (code < 0) continue;
        bool bRuns = false;
        for (const WordHit& hit : JoinedHits(HitsBesides(ctx.index.tenmerIndex.Bucket(code), iGene))) {
            if (IsBackground(ctx, hit.iGene)) continue;
            if (pvbyProbeFlags != nullptr && (*pvbyProbeFlags)[static_cast<std::size_t>(hit.iGene)] != 0) continue;
            const std::vector<BaseCode>& target = ctx.vGenes[static_cast<std::size_t>(hit.iGene)].vSequence;
            if (hit.iPosition + T > static_cast<std::int32_t>(target.size())) continue;
            const BaseCode* a = probe.data() + i;
            const BaseCode* b = target.data() + hit.iPosition;
            std::int32_t k = 10;  // the word itself is equal
            while (k < T && (a[k] == b[k] || a[k] == kBaseN)) ++k;
            if (k >= T) {
                bRuns = true;
                break;
            }
        }
        if (!bRuns) continue;
        const std::int32_t from = std::max({i + T - L, 0, iMarkedTo + 1});
        const std::int32_t to = std::min(i, nStarts - 1);
        for (std::int32_t s = from; s <= to; ++s) vbMayGroup[static_cast<std::size_t>(s)] = 1;
        iMarkedTo = std::max(iMarkedTo, to);
    }
}

}  // namespace mirovel
