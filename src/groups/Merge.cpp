#include "groups/Merge.h"

#include "core/MirovelDoc.h"

namespace mirovel {

// Not built yet: no groups.
void MergeGroups(CMirovelDoc& doc) { (void)doc; }

}  // namespace mirovel
