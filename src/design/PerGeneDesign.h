// The per-gene design passes: the unique pass over the genes of the run's range, and the group
// pass over the genes of the range that got no unique candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
//
// With doc.iThreads above 1 the genes are designed on that many worker threads (DesignGene on a
// read-only document); this thread shows each gene, replays the messages and traces its design
// raised and merges its result, in gene order, so the document, the report and the sequence of
// platform calls are the same for every thread count. With doc.iThreads of 1 or less no thread
// is started. Fewer workers than doc.iThreads run when their working data would pass 1.5 GiB
// together (MaxDesignWorkers). An exception from a worker is rethrown here after every worker has
// ended.
void DesignGenes(CMirovelDoc& doc, bool bGroupPass);

// How many design workers may run at once on doc's file: in the screened variant each holds a
// word-hit table of about 2 bytes per base of the file plus 2 x (longest gene + 1) per gene (8 and
// 8 with the dense reference scan), and all of them together stay within 1.5 GiB. No limit in
// the exhaustive variant.
std::size_t MaxDesignWorkers(const CMirovelDoc& doc);

// The genes of the run's range that a pass designs (byProbeFlags 0), in the order DesignGenes
// visits them.
std::vector<std::int32_t> GenesToDesign(const CMirovelDoc& doc);

// Designs one gene; DesignGene's signature.
using GeneDesigner = std::function<void(const CMirovelDoc& doc, std::int32_t iGene, bool bGroupPass,
                                        GeneDesignWork& work, CPlatform& platform, GeneDesignResult& result)>;

// Workers run ahead of the in-order merge by at most this many genes per worker, so finished but
// unmerged results stay few.
constexpr std::size_t kMergeWindowPerWorker = 4;

// DesignGenes with fnDesign in place of DesignGene: the same genes, threads, progress, replay of
// each gene's platform calls and merge. fnDesign runs on the worker threads when doc.iThreads is
// above 1, and must then only read the document. Genes after the first one whose fnDesign throws
// are not merged; that exception is rethrown once every worker has ended.
void DesignGenes(CMirovelDoc& doc, bool bGroupPass, const GeneDesigner& fnDesign);

}  // namespace mirovel
