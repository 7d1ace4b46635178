// What every stage of a design reads and none writes: the gene table, its word indexes, the
// parameters, the limits derived from them, and the choice of kernels. The Design run builds it
// once; worker threads and cluster ranks share it read-only.
//
// The table holds the target genes first and then any background: genes that count as non-targets
// in every specificity check (word indexes, contiguous matches, similarity, free energy, group
// ranking) but are never designed and never members of a group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/BatchAligner.h"
#include "compare/WordHitScore.h"
#include "compare/WordIndex.h"
#include "core/DesignParams.h"
#include "core/RunLimits.h"
#include "core/StopFlag.h"
#include "core/TranscriptLayout.h"
#include "input/GeneRecord.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {

struct GeneCopies;
struct GeneFilterBits;

// Kernels of the stages; the results are the same for every choice.
struct KernelOptions {
    SimdKernel eSimdKernel = SimdKernel::Auto;              // batched aligner of the exhaustive variant
    HitScoreMethod eHitScoreMethod = HitScoreMethod::kSparse;  // word-hit scores of the screened variant
    // Both passes of the screened variant screen every start of a gene at once (CScreenSweep) and
    // read the word-hit table only at the starts that leaves undecided (unique pass) or where the
    // group search reads deeper than the ranks swept (group pass).
    bool bScreenSweep = true;
};

struct DesignContext {
    const std::vector<GeneRecord>& vGenes;
    const GeneIndex& index;
    const DesignParams& params;
    const RunLimits& limits;
    KernelOptions kernels;
    bool bAudit = false;  // the unique pass counts where each candidate position was removed
    // Genes 0 .. nTargetGenes - 1 are targets, the rest background (kAllGenesAreTargets: none).
    std::int32_t nTargetGenes = kAllGenesAreTargets;
    // Set from outside to stop the run: stages throw RunStopped when they see it (null: never).
    const StopFlag* pStop = nullptr;
    // The filter bits the unique pass stored per gene (DesignResult::vGeneFilters), which the group
    // pass reads instead of filtering a gene again; null where they are not at hand (then it filters).
    const std::vector<GeneFilterBits>* pFilterBits = nullptr;
    // The genes with the same bases (FindGeneCopies), which lets the screened group pass hand one
    // copy's candidates to the other copies a worker designs; null: every copy searches for itself.
    const GeneCopies* pCopies = nullptr;
    // Genes made of several transcripts (a gene map): where each transcript lies in its gene's
    // record; null when every record is one gene's sequence.
    const TranscriptLayout* pLayout = nullptr;
};

// Gene iGene is background: a non-target of every check, never designed, never a group member.
inline bool IsBackground(const DesignContext& ctx, std::int32_t iGene) { return iGene >= ctx.nTargetGenes; }

// What a run derives from the genes and parameters before any stage: the word indexes and codes
// of every gene (background included), and the limits (DeriveRunLimits with nTargetGenes). Every
// process of a run builds the same tables from the same inputs.
struct DesignTables {
    GeneIndex index;
    RunLimits limits;
};
DesignTables BuildDesignTables(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                               std::int32_t nTargetGenes = kAllGenesAreTargets);

// Melting temperature of the probe of iProbeLength bases at iStart of gene iGene, at the
// hybridisation conditions of the parameters (the target stretch's: the same duplex on either strand).
inline double ProbeTm(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart) {
    return ProbeTm(ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence, static_cast<std::size_t>(iStart),
                   static_cast<std::size_t>(ctx.params.iProbeLength), ConditionsOf(ctx.params));
}

}  // namespace mirovel
