// Starts of a gene where a group can form at all. Every member of a group shares a run of at least
// iGroupMinMaxContMatch bases with the probe (the contiguous-match test of the group search), so a
// start where no other target gene shares such a run within the probe window gives no candidate,
// whatever the word-hit table or the ranking say; the group pass skips those starts unread.
#pragma once

#include <cstdint>
#include <vector>

#include "design/DesignContext.h"

namespace mirovel {

// vbMayGroup[s] for the probe starts s = 0 .. length(g) - L: 0 where no gene other than g and no
// background gene has a ten-base word hit at a base i of the window (s <= i <= s + L - T, T the
// group's minimum contiguous match) from which T bases match, a probe N matching any base (the
// rule of the run measure, which never counts a longer run than this); 1 elsewhere. Every start is
// 1 when T is 0 or less. The cost follows the ten-base hits of the gene, not the file.
// With pvbyProbeFlags, only genes whose flags are 0 (no probe yet) count as runs.
void MarkGroupableStarts(const DesignContext& ctx, std::int32_t iGene, std::vector<std::uint8_t>& vbMayGroup,
                         const std::vector<std::uint8_t>* pvbyProbeFlags = nullptr);

}  // namespace mirovel
