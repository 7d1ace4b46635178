// The per-gene design passes: the unique pass over the genes of the run's range, and the group
// pass over the genes of the range that got no unique candidate.
#pragma once

namespace mirovel {

class CMirovelDoc;

// bGroupPass false: appends the unique probe candidates of every gene of the range to vProbes and
// sets kHasUniqueProbe on their genes. bGroupPass true: collects group candidates for the genes
// of the range whose byProbeFlags is 0.
void DesignGenes(CMirovelDoc& doc, bool bGroupPass);

}  // namespace mirovel
