// Verification of a design's kept probes (RunOptions::bVerify, `--verify`): after the per-gene
// picking, every kept unique probe is measured with the exhaustive measures and thresholds of
// `mirovel check` (design/ExhaustiveMeasure.h) against every gene but its own, background included.
// A probe that fails any threshold is dropped and its gene picked again without it: the gene gets
// its next candidate in picking order (the picking of design/Selection.h run over the gene's
// candidates less the dropped ones, so a candidate the dropped probe kept out by spacing may come
// in), which is measured in turn, until every kept probe of every gene has passed or the gene has no
// candidate left. Group probes are measured against the genes outside their group (the members of
// the probe, as its probe-file row names them) and replaced the same way by their group's next
// candidate (groups/GroupProbes.h, PickGroupProbes); a group left without a probe is dropped.
//
// Each probe is measured once, in rounds (the picks, then their replacements, ...), each round on
// the run's threads; the measures do not depend on the thread count, so neither does the result.
// A run in which no probe fails keeps exactly the probes it would keep without verification.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/WordIndex.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "design/ExhaustiveMeasure.h"
#include "design/Selection.h"

namespace mirovel {

class CPlatform;

// The records of one gene in DesignResult::vProbes, [iFirst, iEnd), as the per-gene picking left
// them, and what that picking removed.
struct PickedRun {
    int iFirst = 0;
    int iEnd = 0;
    std::int32_t iGene = 0;
    PickTally tally;
};

// What the picking started from, kept so that a gene (group) can be picked again: the bKept marks of
// every unique record before the picking (DesignResult::vProbes order before the picking, which is
// each gene's run in ascending start), and the bSelected marks of every group candidate before
// PickGroupProbes.
struct PickStart {
    std::vector<bool> vbKept;
    // A run whose starts did not ascend (a guard: the passes give them in ascending start) is kept
    // whole: its records from iOffset of vRecords.
    struct RunCopy {
        int iFirst = 0;
        std::size_t iOffset = 0;
    };
    std::vector<RunCopy> vOutOfOrder;
    std::vector<ProbeRecord> vRecords;
};

// Takes the bKept marks of result.vProbes before the per-gene picking of runs.
PickStart SavePickStart(const DesignResult& result, const std::vector<PickedRun>& vRuns);

// Verifies the picked unique probes and picks again where some failed (see above). vRuns are the
// runs as the picking left them (their tallies are updated); with result.vAudit filled, the audit
// of a gene picked again gets the tallies of its last picking, its kept count and its dropped
// probes (result.vVerifyDropped). Genes left without a kept probe lose kHasUniqueProbe. Adds to
// result.verification. Throws RunStopped when options.pStop is set.
void VerifyUniqueProbes(const DesignContext& ctx, const CWordIndex& tenmers, DesignResult& result,
                        std::vector<PickedRun>& vRuns, const PickStart& start, const MeasureRunOptions& options,
                        CPlatform& platform);

// Verifies the picked group probes (after PrepareGroupProbes and PickGroupProbes); vbySelected are
// the bSelected marks of result.vGroupCandidates before PickGroupProbes. Adds to
// result.verification.
void VerifyGroupProbes(const DesignContext& ctx, const CWordIndex& tenmers, DesignResult& result,
                       const std::vector<std::uint8_t>& vbySelected, const MeasureRunOptions& options,
                       CPlatform& platform);

}  // namespace mirovel
