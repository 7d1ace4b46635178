// What a design produces: the probe candidates and their selection, the group candidates and
// groups, each gene's probe flags and filter bits, the summary figures and the times of the run.
// The stages that write take it by reference; a new run starts from an empty one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "design/Audit.h"

namespace mirovel {

// Filter bits of one gene, one per start position (empty for a gene the filters never saw).
struct GeneFilterBits {
    std::vector<bool> vbLocalPass;  // the probe starting here passes the own-sequence filters
    std::vector<bool> vbCrossPass;  // the probe starting here shares no over-limit stretch with another gene
};

// The summary figures of the report.
struct DesignSummary {
    std::int32_t nGenes = 0;
    std::int32_t iAvgGeneLength = 0;
    std::int32_t nGenesWithUnique = 0;
    std::int32_t nGenesWithGroup = 0;
    std::int32_t nGenesWithoutProbes = 0;
    std::int32_t nGenesWithProbes = 0;
    std::int32_t nProbes = 0;
    std::int32_t nUniqueProbes = 0;
    std::int32_t nGroupProbes = 0;
    std::int32_t nGroups = 0;
    std::int32_t iAvgGroupSize = 0;
    std::int32_t iMaxGroupSize = 0;
    std::int32_t iMinGroupSize = 0;
};

// Wall time of each stage of a run, in seconds.
struct DesignStageTimes {
    double dWordIndex = 0;
    double dUniquePass = 0;
    double dGroupPass = 0;    // group pass and merging
    double dSelection = 0;    // Tm selection and per-gene picking
    double dGroupDesign = 0;  // group probe design
    double dVerify = 0;       // verification of the kept probes (RunOptions::bVerify), 0 without it
    double dReport = 0;       // writing the report (filled by whoever writes it)
};

// What the verification of the kept probes did (RunOptions::bVerify, run/Verify.h): every kept
// probe measured with the exhaustive measures of `mirovel check`, those that fail dropped and
// replaced by their gene's (group's) next candidate, measured in turn.
struct VerifySummary {
    bool bVerified = false;             // the run verified its probes
    std::int32_t nUniqueMeasured = 0;   // unique probes measured: the picks and their replacements
    std::int32_t nUniqueDropped = 0;    // unique probes that failed and were dropped
    std::int32_t nGroupMeasured = 0;    // group probes measured
    std::int32_t nGroupDropped = 0;     // group probes that failed and were dropped
    std::int32_t nGroupsEmptied = 0;    // groups left without any probe (dropped from the result)
    std::int32_t nRounds = 0;           // rounds of measuring (picks, then replacements, ...)
};

struct DesignResult {
    std::vector<ProbeRecord> vProbes;           // unique probe candidates; bKept marks the probes kept
    std::vector<GroupOligo> vGroupCandidates;   // group candidates; bSelected marks the live ones
    CMemberListPool groupMemberLists;           // during the group pass: the distinct member lists so far
    std::vector<std::int32_t> vGroups;          // per group: index of its first candidate
    std::vector<std::uint8_t> vbyProbeFlags;    // per gene: kHasUniqueProbe | kHasGroupProbe
    std::vector<GeneFilterBits> vGeneFilters;   // per gene: bits of its last filter pass
    std::vector<GeneAudit> vAudit;              // per gene, when the run was asked to audit; else empty
    // Per gene, when the run verified its probes and was asked to audit: its unique probes the
    // verification dropped (the audit's stage "verify", after per_target_cap); else empty. Kept
    // beside vAudit, which the passes fill and send, since the verification comes after them.
    std::vector<std::int32_t> vVerifyDropped;
    VerifySummary verification;                 // bVerified false without verification
    DesignSummary summary;
    std::string strTimeStarted;
    std::string strTimeFinished;
    DesignStageTimes stageTimes;
};

}  // namespace mirovel
