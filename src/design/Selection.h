// Probe selection: the melting-temperature selection over all candidates and the per-gene picking
// by combined score or by sort order.
#pragma once

namespace mirovel {

class CMirovelDoc;

// Clears bKept / bSelected of the candidates outside the chosen melting-temperature window or bounds.
void SelectByTm(CMirovelDoc& doc);
// Keeps bKept only for the probes picked among vProbes[iFirst, iEnd), the run of gene iGene.
void PickProbes(CMirovelDoc& doc, int iFirst, int iEnd, int iGene);

}  // namespace mirovel
