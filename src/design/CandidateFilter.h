// Candidate positions of one gene and the filters that remove poor probes before any comparison:
// base composition, unknown bases, single-base runs, repeated words (vbLocalPass) and long exact
// stretches shared with another gene (vbCrossPass); and the contiguous-match measure stored with
// every unique probe.
#pragma once

#include <cstdint>
#include <vector>

#include "design/Audit.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"

namespace mirovel {


// Filter bits of gene iGene, one per base: vbLocalPass[s] set when the probe of iProbeLength bases
// starting at s passes the filters on its own sequence, vbCrossPass[s] set when it shares no exact
// stretch of iContMatchLimit bases with another gene. Reads the gene table, the ten-base index,
// the word codes and the filter limits of the document; writes nothing else.
// With pStages, also gives for every position the first stage, in pipeline order, that removed it.
struct FilterStages {
    std::vector<std::uint8_t> vStage;       // per position: AuditStage code, 0 when it passes
    std::vector<std::int32_t> vCrossGene;   // per position: a gene sharing the stretch, -1 if none
};
void RunFilterPass(const DesignContext& ctx, std::int32_t iGene, std::vector<bool>& vbLocalPass,
                   std::vector<bool>& vbCrossPass, FilterStages* pStages = nullptr);

// The filter bits of gene iGene, as RunFilterPass gives them.
GeneFilterBits FilterGene(const DesignContext& ctx, std::int32_t iGene);

// Longest stretch (in bases) that the probe of iLength bases at iStart of gene iGene shares with
// any other gene, measured on ten-base words: 0 when no ten-base word of the probe occurs in
// another gene, otherwise 10 .. iContMatchLimit - 1. A stretch counts when its first and last
// ten-base words both match.
std::int32_t MaxContMatch(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart, std::int32_t iLength);

}  // namespace mirovel
