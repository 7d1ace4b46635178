#include "compare/WordIndex.h"

#include "core/MirovelDoc.h"

namespace mirovel {

// Not built yet: only the offsets and the total length that the rest of the run reads.
void BuildWordIndexes(CMirovelDoc& doc) {
    doc.vWordIndex.Clear();
    doc.vTenmerIndex.Clear();
    doc.iTotalLength = 0;
    for (GeneRecord& gene : doc.vGenes) {
        gene.iSeqOffset = static_cast<std::int32_t>(doc.iTotalLength);
        doc.iTotalLength += static_cast<std::uint32_t>(gene.vSequence.size());
    }
}

}  // namespace mirovel
