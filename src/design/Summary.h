// The summary figures of a design: genes with unique, group or no probes, probe and group counts,
// group sizes.
#pragma once

#include <cstdint>

#include "design/DesignResult.h"

namespace mirovel {

// Counts what result holds for a table of nGenes genes of iTotalLength bases.
DesignSummary ComputeSummary(const DesignResult& result, std::int32_t nGenes, std::uint64_t iTotalLength);

}  // namespace mirovel
