#include "design/Selection.h"

#include "core/MirovelDoc.h"

namespace mirovel {

// Not built yet: every candidate stays as it is.
void SelectByTm(CMirovelDoc& doc) { (void)doc; }

// Not built yet: every candidate of the run stays as it is.
void PickProbes(CMirovelDoc& doc, int iFirst, int iEnd, int iGene) {
    (void)doc;
    (void)iFirst;
    (void)iEnd;
    (void)iGene;
}

}  // namespace mirovel
