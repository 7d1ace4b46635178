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

// MaxContMatch for the many probes of one gene: the probes overlap, so the stretches from each
// ten-base word are looked up once and kept, as the set of lengths (10 .. iContMatchLimit - 1)
// whose last ten-base word matches some hit; a probe's end then takes the longest within it. Kept
// for one gene and context at a time.
class CContMatchMemo {
public:
    // MaxContMatch(ctx, iGene, iStart, iLength).
    std::int32_t Of(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart, std::int32_t iLength);

    // Forgets what is kept (to be called when the context's genes or parameters may have changed).
    void Clear() {
        pContext = nullptr;
        iGene = -1;
    }

private:
    // Per position: bit m - 10 for each length m found, and this bit once looked up (limits of
    // more lengths take MaxContMatch itself).
    static constexpr std::int32_t kKnownBit = 15;
    // Positions looked up at a time, from the first one a probe needs.
    static constexpr std::int32_t kFillRun = 64;
    void Fill(const DesignContext& ctx, std::int32_t iFrom);
    const DesignContext* pContext = nullptr;
    std::int32_t iGene = -1;
    std::vector<std::uint16_t> vLengths;
};
}  // namespace mirovel
