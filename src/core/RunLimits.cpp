#include "core/RunLimits.h"

#include <algorithm>

#include "input/BaseCode.h"

namespace mirovel {
namespace {

// The targets of a table of nGenes genes: the first nTargetGenes, at most all of them.
std::int32_t TargetCount(std::int32_t nGenes, std::int32_t nTargetGenes) {
    return nTargetGenes < nGenes ? std::max(nTargetGenes, 0) : nGenes;
}

}  // namespace

std::int32_t GroupCandidateCapacity(std::uint64_t iTotalLength, std::int32_t nGenes, std::int32_t nTargetGenes) {
    const std::int32_t nTargets = TargetCount(nGenes, nTargetGenes);
    if (nGenes <= 0 || nTargets <= 0) return 0;
    const std::uint32_t N = static_cast<std::uint32_t>(nGenes);
    std::uint32_t perGene = (static_cast<std::uint32_t>(iTotalLength) / N) / 2u + 1000u;
    if (perGene < 4000u) perGene = 4000u;
    const std::uint64_t capacity = static_cast<std::uint64_t>(nTargets) * perGene;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(capacity, 2000000u));
}

RunLimits DeriveRunLimits(const DesignParams& params, std::int32_t nGenes, std::uint64_t iTotalLength,
                          std::int32_t nTargetGenes) {
    RunLimits limits;
    // Only targets are designed: the range of the parameters is clamped to them.
    const std::int32_t N = TargetCount(nGenes, nTargetGenes);
    const std::int32_t L = params.iProbeLength;

    if (params.bAllSequences) {
        limits.iFirstGeneIndex = 0;
        limits.iEndGeneIndex = N;
    } else {
        limits.iFirstGeneIndex = std::max(params.iFirstSequence - 1, 0);
        limits.iEndGeneIndex = params.iLastSequence <= N ? params.iLastSequence : N;
    }

    limits.iMinGroupDistance = L - (L * params.iMinGroupSimilarity) / 100;
    limits.dMinNonTargetDistance = (100.0 - params.dMaxSimilarity) * L * 0.01;
    limits.dMinProbeDistance = static_cast<double>(L - (L * params.iMaxProbeSimilarity) / 100);

    limits.iMaxBaseCount = static_cast<std::int32_t>(L * params.dMaxSingleBase);
    limits.iMaxGCCount = static_cast<std::int32_t>(L * params.dMaxGC);
    limits.iMinGCCount = static_cast<std::int32_t>(L * params.dMinGC);
    // 4^k - 1 and the homopolymer words, in wrapping 32-bit arithmetic. After 16 steps every value
    // has all 32 bits shifted through and no longer changes, so larger k stop there.
    std::uint32_t mask = 1;
    std::uint32_t polyA = 0, polyC = 0, polyG = 0, polyT = 0;
    const int steps = params.iSelfContMatch < 16 ? params.iSelfContMatch : 16;
    for (int i = 0; i < steps; ++i) {
        mask *= 4u;
        polyA = polyA * 4u + kBaseA;
        polyC = polyC * 4u + kBaseC;
        polyG = polyG * 4u + kBaseG;
        polyT = polyT * 4u + kBaseT;
    }
    limits.iSelfWordMask = static_cast<std::int32_t>(mask - 1u);
    limits.iPolyAWord = static_cast<std::int32_t>(polyA);
    limits.iPolyCWord = static_cast<std::int32_t>(polyC);
    limits.iPolyGWord = static_cast<std::int32_t>(polyG);
    limits.iPolyTWord = static_cast<std::int32_t>(polyT);

    limits.nGroupCandidateCapacity = params.bClusterGroups ? GroupCandidateCapacity(iTotalLength, nGenes, N) : 0;
    return limits;
}

}  // namespace mirovel
