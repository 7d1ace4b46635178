// The design of one gene in one pass: the filter pass, then every candidate position through the
// specificity checks (unique pass) or the group candidate search (group pass).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "compare/ScreenSweep.h"
#include "compare/WordHitScore.h"
#include "core/Records.h"
#include "design/Audit.h"
#include "design/CandidateFilter.h"
#include "design/DesignContext.h"
#include "design/Specificity.h"
#include "design/TranscriptStarts.h"
#include "groups/GroupCandidates.h"

namespace mirovel {

class CPlatform;

// The two per-gene passes of a run.
enum class GenePass : std::uint8_t {
    kUnique = 0,  // unique probe candidates, every gene of the range
    kGroup = 1,   // group candidates, the genes of the range that got no unique candidate
};

// What designing one gene produced; the pass merges it into the design result in gene order.
struct GeneDesignResult {
    std::int32_t iGene = -1;
    bool bFiltered = false;            // the filter pass ran (the gene has at least L bases)
    std::vector<bool> vbLocalPass;     // filter bits of the gene, when bFiltered
    std::vector<bool> vbCrossPass;
    std::vector<ProbeRecord> vProbes;  // unique pass: accepted candidates by increasing iStart
    std::vector<GroupOligo> vGroupCandidates;  // group pass: the gene's group candidates
    GeneAudit audit;  // unique pass with ctx.bAudit: positions examined and removed before selection
};

// Working storage of one worker, reused from gene to gene of one run; results never depend on its
// history.
struct GeneDesignWork {
    // The word-hit score table of the screened variant: built at the worker's first gene, then
    // handed from gene to gene (for the index it was built on).
    std::optional<CWordHitScores> scores;
    const GeneIndex* pScoresIndex = nullptr;
    // The screen of every start of a gene at once (ctx.kernels.bScreenSweep), for the index and
    // probe length it was built with; vbSwept: the starts it screens. nGroupRanks: the ranks the
    // group pass sweeps, raised when a search reads deeper (only the time depends on it).
    std::optional<CScreenSweep> sweep;
    const GeneIndex* pSweepIndex = nullptr;
    std::int32_t iSweepLength = 0;
    std::vector<bool> vbSwept;
    std::int32_t nGroupRanks = 12;
    // The unique pass's genes for which the sweep alone does not pay share one sweep (RunBatch):
    // vUpcoming holds the genes this worker designs next, in order, from the current one on (the
    // pass's hand-out; empty when unknown). batchSweep: the last such sweep, every start of its
    // genes wanted, for the index and probe length it was built with.
    std::vector<std::int32_t> vUpcoming;
    std::optional<CScreenSweep> batchSweep;
    const GeneIndex* pBatchIndex = nullptr;
    std::int32_t iBatchLength = 0;
    std::vector<std::int32_t> vBatchGenes;
    std::vector<std::vector<bool>> vBatchWanted;
    // The unique pass's genes the sweep pays for alone, swept together in runs of neighbours (the
    // walk over the file shared): at the first gene of such a run the filter bits of the run's
    // genes are worked out (vJoint, raw as the filter pass gives them, the audit's stages too)
    // and those whose starts the sweep pays for are swept at once (jointSweep), for the index and
    // probe length it was built with. Each gene takes its bits and rows from there.
    struct JointGene {
        std::int32_t iGene = -1;
        bool bTaken = false;  // its filter bits went to its design
        bool bSwept = false;  // in jointSweep
        std::vector<bool> vbLocalPass, vbCrossPass;
        FilterStages stages;
    };
    std::vector<JointGene> vJoint;
    const GeneIndex* pJointIndex = nullptr;  // what vJoint was worked out for
    std::int32_t iJointLength = 0;
    std::optional<CScreenSweep> jointSweep;
    const GeneIndex* pJointSweepIndex = nullptr;
    std::int32_t iJointSweepLength = 0;
    SpecificityWork specificity;
    CGroupSearch groupSearch;
    std::vector<HitRecord> vRow;  // the HitRecords of the position being examined, one per gene
    std::vector<std::uint8_t> vbMayGroup;  // group pass: the starts where a group can form
    FilterStages filterStages;    // the audit's view of the filter pass
    std::vector<std::int32_t> vLimitingGenes;  // the audit's non-targets that removed positions
    TranscriptStarts transcriptStarts;  // a gene of several transcripts: the starts it examines
    CContMatchMemo contMatch;           // the contiguous-match measure of the gene's probes
    // Screened group pass with ctx.pCopies: per class of copies, the candidates of a copy this
    // worker searched (iGene -1: none yet; -2: the class's copies do not find the same candidates
    // relabelled), which the class's other copies take over relabelled instead of searching (their
    // members then come in gene order, the lists equal to the kept ones shared with them). Kept for
    // the context and flags they were found with (pCopyContext, pCopyFlags).
    struct CopyCandidates {
        std::int32_t iGene = -1;
        std::vector<GroupOligo> vCandidates;  // members in gene order, lists of their own
    };
    std::vector<CopyCandidates> vCopyCandidates;
    std::vector<GroupMember> vCopyMembers;  // a relabelled member list before it is compared
    const DesignContext* pCopyContext = nullptr;
    const std::vector<std::uint8_t>* pCopyFlags = nullptr;
};

// A design worker could not get the memory it needs; the text names the gene and the size.
class DesignMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes of the word-hit table a worker of the screened variant holds while designing gene iGene
// (the same for every gene with the sparse method).
std::uint64_t ScoreTableBytes(const DesignContext& ctx, std::int32_t iGene);

// Whether the unique pass of gene iGene may share one sweep with other genes: the screened
// variant's sweep serves the lengths but does not pay for the gene's starts alone.
bool SharesSweep(const DesignContext& ctx, std::int32_t iGene);

// Whether the unique pass of gene iGene sweeps together with its neighbours that do: the
// screened variant's sweep serves the lengths and pays for the gene's starts alone.
bool SweepsJointly(const DesignContext& ctx, std::int32_t iGene);

// The hand-out of vGenes to the workers of a pass: the end (in vGenes) of each run of genes one
// worker designs in turn. In the unique pass consecutive genes that share a sweep go together, up
// to the starts one sweep pays best for, and consecutive genes that sweep jointly go together in
// runs of up to four; every other gene goes alone.
std::vector<std::size_t> HandOutRuns(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes);

// Designs gene iGene into result: runs the filter pass and examines every candidate position
// s = 0 .. n - L - 1 whose filter bits pass (vbLocalPass, and in the unique pass vbCrossPass too).
// Unique pass: stage 1 and stage 2 of the specificity check per position, one ProbeRecord per
// accepted candidate. Group pass: every other gene's HitRecord of the position, handed to the
// group candidate search, which reads vbyProbeFlags (the genes' flags after the unique pass).
// Messages go to platform; the progress display is not touched.
void DesignGene(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t iGene,
                GenePass pass, GeneDesignWork& work, CPlatform& platform, GeneDesignResult& result);

}  // namespace mirovel
