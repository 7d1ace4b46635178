// Merging of group candidates: one group number per set of member genes, listed in vGroups.
#pragma once

#include "design/DesignContext.h"
#include "design/DesignResult.h"

namespace mirovel {

class CPlatform;

void MergeGroups(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

}  // namespace mirovel
