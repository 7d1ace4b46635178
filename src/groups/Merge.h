// Merging of group candidates: one group number per set of member genes, listed in vGroups.
#pragma once

namespace mirovel {

class CMirovelDoc;

void MergeGroups(CMirovelDoc& doc);

}  // namespace mirovel
