#include "groups/GroupProbes.h"

#include "core/MirovelDoc.h"

namespace mirovel {

// Not built yet: no group probes.
void DesignGroupProbes(CMirovelDoc& doc) { (void)doc; }

}  // namespace mirovel
