#include "design/PerGeneDesign.h"

#include "core/MirovelDoc.h"

namespace mirovel {

// Not built yet: no gene gets candidates.
void DesignGenes(CMirovelDoc& doc, bool bGroupPass) {
    (void)doc;
    (void)bGroupPass;
}

}  // namespace mirovel
