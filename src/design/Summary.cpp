#include "design/Summary.h"

#include "input/GeneRecord.h"

namespace mirovel {

DesignSummary ComputeSummary(const DesignResult& result, std::int32_t nGenes, std::uint64_t iTotalLength) {
    DesignSummary summary;
    const int N = nGenes;
    for (int g = 0; g < N; ++g) {
        const std::uint8_t flags =
            static_cast<std::size_t>(g) < result.vbyProbeFlags.size() ? result.vbyProbeFlags[static_cast<std::size_t>(g)] : 0;
        if (flags & kHasUniqueProbe)
            ++summary.nGenesWithUnique;
        else if (flags & kHasGroupProbe)
            ++summary.nGenesWithGroup;
        else
            ++summary.nGenesWithoutProbes;
    }
    summary.nGenesWithProbes = summary.nGenesWithUnique + summary.nGenesWithGroup;
    summary.iAvgGeneLength =
        N > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(iTotalLength) / static_cast<std::uint32_t>(N)) : 0;
    summary.nGenes = N;
    for (const ProbeRecord& probe : result.vProbes)
        if (probe.bKept) ++summary.nUniqueProbes;
    for (const GroupOligo& candidate : result.vGroupCandidates)
        if (candidate.bSelected) ++summary.nGroupProbes;
    summary.nProbes = summary.nGroupProbes + summary.nUniqueProbes;
    std::uint32_t sum = 0;
    summary.iMaxGroupSize = 0;
    summary.iMinGroupSize = 2147483647;
    for (std::int32_t first : result.vGroups) {
        const int size = static_cast<int>(result.vGroupCandidates[static_cast<std::size_t>(first)].vMembers.size());
        sum += static_cast<std::uint32_t>(size);
        if (size > summary.iMaxGroupSize) summary.iMaxGroupSize = size;
        if (size < summary.iMinGroupSize) summary.iMinGroupSize = size;
    }
    if (!result.vGroups.empty()) {
        summary.iAvgGroupSize = static_cast<std::int32_t>(sum / static_cast<std::uint32_t>(result.vGroups.size()));
    } else {
        summary.iAvgGroupSize = 0;
        summary.iMinGroupSize = 0;
    }
    summary.nGroups = static_cast<std::int32_t>(result.vGroups.size());
    return summary;
}

}  // namespace mirovel
