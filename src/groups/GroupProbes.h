// Group probe design: accepts groups, renumbers them and picks their probes.
#pragma once

#include "design/DesignContext.h"
#include "design/DesignResult.h"

namespace mirovel {

class CPlatform;

void DesignGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

}  // namespace mirovel
