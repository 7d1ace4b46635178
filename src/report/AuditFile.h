// The audit file: one row per gene of the gene file, in file order, saying how many of the gene's
// candidate positions each stage removed and why the gene got its probes, or none. In a run with a
// background the rows are those of the targets only; a background gene appears only by name, as
// the closest gene of a target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/DesignParams.h"
#include "core/TranscriptLayout.h"
#include "design/Audit.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"

namespace mirovel {

// What the audit says of one gene beyond its counts.
struct GeneVerdict {
    const char* szStatus = "none";  // unique, group, none or not_designed
    std::string strGroup;            // "GR_<first member>" when its probes come from a group
    int nGroupProbes = 0;            // kept probes of that group
    std::string strLimitingStage;    // for status none: too_short or the last stage that removed positions
};

// The verdict of every gene of vGenes, the targets of a result made with params (result.vAudit
// must be filled).
std::vector<GeneVerdict> GeneVerdicts(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                                      const DesignResult& result);

// The whole tab-separated audit table, header line first, LF line ends: one row per target of
// vGenes. A run that verified its probes has the column "verify" after per_target_cap (the unique
// probes the verification dropped; a gene's removals and kept_unique still add up to candidates).
// vBackground, the background of the run, names the closest genes beyond the targets.
// With pLayout (genes of several transcripts) each row is a gene, its length that of its longest
// transcript, and a last column, transcripts, counts its transcripts.
std::string AuditTable(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                       const std::vector<GeneRecord>& vBackground = {}, const TranscriptLayout* pLayout = nullptr);

// The stages that limited the most genes without probes, most first (then in pipeline order), at
// most nMost of them, with the number of genes each limited.
std::vector<std::pair<std::string, int>> TopLimitingStages(const std::vector<GeneVerdict>& vVerdicts, int nMost);

}  // namespace mirovel
