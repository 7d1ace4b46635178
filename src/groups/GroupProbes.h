// Group probe design: accepts groups, renumbers them and picks their probes.
#pragma once

#include "design/DesignContext.h"
#include "design/DesignResult.h"

namespace mirovel {

class CPlatform;

// Accepts the groups, numbers them and picks their probes: PrepareGroupProbes, then
// PickGroupProbes.
void DesignGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

// The steps before the picking: sorts the candidates, accepts groups best candidate first (a group
// none of whose genes has a unique probe or a group already), sorts them by group and numbers the
// groups (vGroups: each group's first candidate). The candidates of accepted groups keep bSelected.
void PrepareGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

// Picks each group's probes among its candidates that have bSelected, in list order: a probe is
// kept when its start is not within dMinProbeDistance of a probe picked before on the same template
// gene, it differs from the group's kept probes by at least dMinProbeDistance edits, and the group
// has room left (iMaxProbesPerTarget). Only the picks keep bSelected; picking again from the same
// bSelected marks gives the same picks.
void PickGroupProbes(const DesignContext& ctx, DesignResult& result, CPlatform& platform);

}  // namespace mirovel
