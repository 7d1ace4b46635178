// The exhaustive measures of a probe against a gene table and the design's thresholds on them: the
// measuring core of `mirovel check` (check/ProbeCheck.h) and of the verification of a design's kept
// probes (`--verify`, run/Verify.h). It lives here, below both, so that the check and the run read
// one definition.
//
// For each probe of L bases (1 to 128) and its target genes, against every other gene of the table:
// - the smallest edit distance of the probe to the best-matching stretch of each whole gene, and the
//   closest gene (the first in table order among equal distances);
// - the lowest duplex free energy over the co-optimal alignments with that closest gene;
// - the longest exact stretch the probe shares with any other gene (stretches of fewer than ten
//   bases count as 0, as the report's ten-base measure gives them; N matches nothing).
//
// The thresholds are the design's (DeriveRunLimits for the parameters with the probe's own length):
// another gene fails them when its distance is below dMinNonTargetDistance or it shares an exact
// stretch of iContMatchLimit bases or more; the closest gene also fails when the free energy is
// below dMinFreeEnergy (the design measures free energy with the closest gene only).
//
// The results do not depend on the thread count, the vector kernel or how the probes are ordered.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/BatchAligner.h"
#include "compare/WordIndex.h"
#include "core/DesignParams.h"
#include "core/StopFlag.h"
#include "input/BaseCode.h"
#include "input/GeneRecord.h"

namespace mirovel {

class CPlatform;

// Bits of ProbeMeasures::byFailed: the thresholds some other gene fails.
constexpr std::uint8_t kFailsDistance = 1;
constexpr std::uint8_t kFailsFreeEnergy = 2;
constexpr std::uint8_t kFailsContMatch = 4;

// One probe to measure: its bases and the genes it is meant for.
struct MeasureProbe {
    std::vector<BaseCode> vBases;              // 1 to 128 bases
    std::vector<std::int32_t> vTargetGenes;    // sorted, without repeats
};

// What the measures found for one probe.
struct ProbeMeasures {
    std::int32_t iMinDistance = -1;              // smallest distance to another gene; -1 without other genes
    std::int32_t iClosestGene = -1;              // the gene of iMinDistance; -1 without other genes
    double dFreeEnergy = 0.0;                    // lowest duplex free energy with iClosestGene
    std::int32_t iMaxContMatch = 0;              // longest exact stretch shared with another gene (0 below 10)
    std::uint8_t byFailed = 0;                   // kFails... bits
    std::vector<std::int32_t> vSharedGenes;      // other genes within iMinGroupDistance, in table order
    std::vector<std::int32_t> vFailingGenes;     // other genes that fail a threshold, in table order

    bool Fails() const { return byFailed != 0; }
};

// How the measures run; the results are the same for every choice.
struct MeasureRunOptions {
    int iThreads = 1;                           // probes are measured on this many threads
    SimdKernel eSimdKernel = SimdKernel::Auto;  // batched aligner of the distances
    const StopFlag* pStop = nullptr;            // read between blocks of probes; RunStopped when set
};

// Measures every probe of vProbes against vGenes with the thresholds of params (its probe length
// replaced by each probe's own); tenmerIndex is the ten-base word index of vGenes (GeneIndex::
// tenmerIndex). The results are in the order of vProbes. Messages raised while measuring go to
// platform, in probe order, whatever the thread count. Throws RunStopped when options.pStop is set
// (nothing is told to platform then).
std::vector<ProbeMeasures> MeasureProbes(const std::vector<GeneRecord>& vGenes, const CWordIndex& tenmerIndex,
                                         const DesignParams& params, const std::vector<MeasureProbe>& vProbes,
                                         const MeasureRunOptions& options, CPlatform& platform);

}  // namespace mirovel
