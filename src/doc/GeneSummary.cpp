#include "doc/GeneSummary.h"

#include <algorithm>

namespace mirovel {

GeneTableSummary SummarizeGenes(const std::vector<GeneRecord>& vGenes, int iProbeLength) {
    GeneTableSummary summary;
    if (vGenes.empty()) return summary;
    std::vector<std::uint64_t> vLengths;
    vLengths.reserve(vGenes.size());
    for (const GeneRecord& gene : vGenes) {
        const std::uint64_t n = gene.vSequence.size();
        vLengths.push_back(n);
        summary.iTotalLength += n;
        // A gene needs L + 1 bases for one candidate start (starts 0 .. n - L - 1).
        if (n <= static_cast<std::uint64_t>(std::max(iProbeLength, 0))) ++summary.nTooShort;
    }
    std::sort(vLengths.begin(), vLengths.end());
    summary.nGenes = static_cast<std::int64_t>(vLengths.size());
    summary.iShortest = vLengths.front();
    summary.iLongest = vLengths.back();
    const std::size_t mid = vLengths.size() / 2;
    summary.dMedian = vLengths.size() % 2 == 1 ? static_cast<double>(vLengths[mid])
                                               : (static_cast<double>(vLengths[mid - 1]) + vLengths[mid]) / 2.0;
    return summary;
}

}  // namespace mirovel
