// Re-scoring an existing probe set against a gene file (a new annotation release, say) with the
// measures and thresholds of the exhaustive design, without designing anew.
//
// For each probe of L bases:
// - where it occurs letter for letter in each of its target genes (1-based starts);
// - its melting temperature (ProbeTm) and GC% (whole percent, rounded down), as the report has them;
// - against every other gene of the file (not a target, nor a group member), as the exhaustive
//   design measures a candidate: the smallest edit distance of the probe to the best-matching
//   stretch of each whole gene, the closest gene (the first in file order among equal distances),
//   the lowest duplex free energy over the co-optimal alignments with that closest gene, and the
//   longest exact stretch the probe shares with any other gene (stretches of fewer than ten bases
//   count as 0, as the report's ten-base measure gives them; N matches nothing).
//
// The measures and thresholds are those of design/ExhaustiveMeasure.h (MeasureProbes), which the
// verification of a design's kept probes (--verify) reads too.
// The thresholds are the design's (DeriveRunLimits for the parameters with the probe's own length):
// another gene fails them when its distance is below dMinNonTargetDistance or it shares an exact
// stretch of iContMatchLimit bases or more; the closest gene also fails when the free energy is
// below dMinFreeEnergy (the design measures free energy with the closest gene only).
//
// Verdicts, first match wins:
//   bad_length        the probe is shorter or longer than a probe can be (the probe-length range);
//                     nothing is measured
//   target_missing    a target names no gene of the file; a target "GR_X" that is not a gene stands
//                     for the group the design named after its first member X, and X is then taken
//                     as the target. Everything is still measured (the other genes being all genes
//                     but the targets found), so a renamed gene shows as the closest one
//   unique            no other gene fails the thresholds
//   shared            some other gene lies within the group-similarity distance (distance at most
//                     iMinGroupDistance); those genes are listed
//   cross_hybridises  otherwise; the genes that fail the thresholds are listed
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/ProbeSet.h"
#include "compare/BatchAligner.h"
#include "core/DesignParams.h"
#include "design/ExhaustiveMeasure.h"
#include "input/GeneRecord.h"

namespace mirovel {

class CPlatform;

enum class CheckVerdict : std::uint8_t { kUnique, kShared, kCrossHybridises, kTargetMissing, kBadLength };

// The verdict as the table writes it: "unique", "shared", "cross_hybridises", "target_missing",
// "bad_length".
const char* VerdictName(CheckVerdict eVerdict);

// The bits of ProbeCheck::byFailed (kFailsDistance, kFailsFreeEnergy, kFailsContMatch) are those of
// the measuring core, design/ExhaustiveMeasure.h.

// What the check found for one probe.
struct ProbeCheck {
    CheckVerdict eVerdict = CheckVerdict::kUnique;
    std::string strTarget;                       // the target as shown: the file's, or the one taken from the id
    std::vector<std::int32_t> vTargetGenes;      // the genes it is meant for, in file order
    std::vector<std::string> vMissingTargets;    // target names that are no gene of the file
    std::vector<std::vector<std::int32_t>> vPositions;  // per target gene: 1-based starts of exact occurrences
    std::int32_t iLength = 0;                    // bases of the probe
    bool bMeasured = false;                      // false for bad_length: nothing below is set
    double dTm = 0.0;
    std::int32_t iGCPercent = 0;
    std::int32_t iMinDistance = -1;              // smallest distance to another gene; -1 without other genes
    std::int32_t iClosestGene = -1;              // the gene of iMinDistance; -1 without other genes
    double dFreeEnergy = 0.0;                    // lowest duplex free energy with iClosestGene
    std::int32_t iMaxContMatch = 0;              // longest exact stretch shared with another gene (0 below 10)
    std::uint8_t byFailed = 0;                   // kFails... bits
    std::vector<std::int32_t> vSharedGenes;      // other genes within iMinGroupDistance, in file order
    std::vector<std::int32_t> vFailingGenes;     // other genes that fail a threshold, in file order
};

// How a check runs; the results are the same for every choice.
struct CheckRunOptions {
    int iThreads = 1;                          // probes are checked on this many threads
    SimdKernel eSimdKernel = SimdKernel::Auto; // batched aligner of the distances
};

// Checks every probe against vGenes with the thresholds of params (its probe length is replaced by
// each probe's own). The results are in the order of vProbes. Messages raised while measuring go
// to platform, in probe order, whatever the thread count.
std::vector<ProbeCheck> CheckProbeSet(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                                      const DesignParams& params, const CheckRunOptions& options, CPlatform& platform);

// The check as a tab-separated table: a header line, then one line per probe in input order, with
// the columns probe_id, target, verdict, found (yes: in every target gene; partial: in some; no),
// positions (1-based starts, comma-separated; "GENE:starts" joined by ';' for several target genes),
// length, tm, gc_percent, max_similarity, min_distance, closest_gene, free_energy,
// max_contiguous_match, failed (distance, free_energy, contiguous_match: the thresholds other genes
// fail), genes (shared: the genes within the group distance; cross_hybridises: the genes that fail;
// target_missing: the missing target names), sequence. Numbers are written as the report writes
// them: Tm and GC% as whole numbers (rounded down), similarity (L - distance) / L and free energy
// with two decimals. Fields that were not measured are empty.
std::string FormatCheckTable(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                             const std::vector<ProbeCheck>& vChecks);

}  // namespace mirovel
