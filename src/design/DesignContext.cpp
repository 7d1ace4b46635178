#include "design/DesignContext.h"

namespace mirovel {

DesignTables BuildDesignTables(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                               std::int32_t nTargetGenes) {
    DesignTables tables;
    BuildWordIndexes(vGenes, params.iWordLength, tables.index);
    tables.limits =
        DeriveRunLimits(params, static_cast<std::int32_t>(vGenes.size()), tables.index.iTotalLength, nTargetGenes);
    return tables;
}

}  // namespace mirovel
