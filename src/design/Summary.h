// The summary figures of a design: genes with unique, group or no probes, probe and group counts,
// group sizes.
#pragma once

#include <cstdint>

#include "design/DesignResult.h"

namespace mirovel {

// Counts what result holds for the genes 0 .. nGenes - 1 of its table, of iTotalLength bases in
// all: a run passes its targets, so a background after them is not counted.
DesignSummary ComputeSummary(const DesignResult& result, std::int32_t nGenes, std::uint64_t iTotalLength);

}  // namespace mirovel
