// What a loaded gene file holds, as the desktop view shows it after File > Open.
#pragma once

#include <cstdint>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

struct GeneTableSummary {
    std::int64_t nGenes = 0;
    std::uint64_t iTotalLength = 0;
    std::uint64_t iShortest = 0, iLongest = 0;
    double dMedian = 0;           // the middle length, or the mean of the two middle ones
    std::int64_t nTooShort = 0;   // genes of at most L bases: no candidate position, never a probe
};

// The summary of vGenes for probes of iProbeLength bases (all zero for no gene).
GeneTableSummary SummarizeGenes(const std::vector<GeneRecord>& vGenes, int iProbeLength);

}  // namespace mirovel
