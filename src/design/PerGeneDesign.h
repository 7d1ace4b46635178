// The per-gene design passes: the unique pass over the genes of the run's range, and the group
// pass over the genes of the range that got no unique candidate.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "design/Specificity.h"
#include "groups/GroupCandidates.h"

namespace mirovel {

class CMirovelDoc;
class CPlatform;

// What designing one gene produced; DesignGenes merges it into the document in gene order.
struct GeneDesignResult {
    std::int32_t iGene = -1;
    bool bFiltered = false;            // the filter pass ran (the gene has at least L bases)
    std::vector<bool> vbLocalPass;     // filter bits of the gene, when bFiltered
    std::vector<bool> vbCrossPass;
    std::vector<ProbeRecord> vProbes;  // unique pass: accepted candidates by increasing iStart
    std::vector<GroupOligo> vGroupCandidates;  // group pass: the gene's group candidates
};

// Working storage of one worker, reused from gene to gene; results never depend on its history.
struct GeneDesignWork {
    SpecificityWork specificity;
    CGroupSearch groupSearch;
    std::vector<HitRecord> vRow;  // the HitRecords of the position being examined, one per gene
};

// Designs gene iGene into result: runs the filter pass and examines every candidate position
// s = 0 .. n - L - 1 whose filter bits pass (vbLocalPass, and in the unique pass vbCrossPass too).
// Unique pass: stage 1 and stage 2 of the specificity check per position, one ProbeRecord per
// accepted candidate. Group pass: every other gene's HitRecord of the position, handed to the
// group candidate search. Reads the document only (bOptimal picks the variant); messages go to
// platform. Does not look at byProbeFlags of iGene nor refresh the progress display.
void DesignGene(const CMirovelDoc& doc, std::int32_t iGene, bool bGroupPass, GeneDesignWork& work,
                CPlatform& platform, GeneDesignResult& result);

// bGroupPass false: appends the unique probe candidates of every gene of the range to vProbes and
// sets kHasUniqueProbe on their genes. bGroupPass true: collects group candidates for the genes
// of the range whose byProbeFlags is 0. Each designed gene is shown as the current gene first.
void DesignGenes(CMirovelDoc& doc, bool bGroupPass);

}  // namespace mirovel
