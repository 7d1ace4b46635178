// The per-gene passes of a Design run: which genes a pass designs, how a gene's result joins the
// design result, and the runners that design the genes of a pass (here on local threads; the
// cluster program has its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/MessageLog.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "run/PerGeneDesign.h"

namespace mirovel {

class CPlatform;

// The genes of the run's range that a pass designs (probe flags 0), in gene order. A pass changes
// the flags only of the gene it merges, so the list is fixed before the pass starts. With a gene
// map the group pass also searches the genes of several transcripts that have unique probes
// (IsGroupSearchedWithProbes): a paralog family may only be close enough to form a group around
// such a gene, whose transcripts no longer rule out each other's probes.
std::vector<std::int32_t> GenesToDesign(const DesignContext& ctx, const DesignResult& result,
                                        GenePass pass = GenePass::kUnique);

// Takes one gene's result into the design result: its filter bits, its unique candidates (and
// the gene's kHasUniqueProbe flag) or its group candidates. Genes are merged in gene order.
void MergeGeneResult(DesignResult& result, GenePass pass, GeneDesignResult& gene);

// Before a gene's design: the progress display shows it, and the exhaustive variant traces it.
void ShowGene(const DesignContext& ctx, std::int32_t iGene, CPlatform& platform);

// Told each gene of a pass as it is merged, with the events of its design (the checkpoint journal,
// run/Journal.h). Called by the merging thread, in gene order, before the gene's result is merged.
class CGeneJournal {
public:
    virtual ~CGeneJournal() = default;
    virtual void Record(GenePass pass, const GeneDesignResult& gene, const std::vector<PlatformEvent>& vEvents) = 0;
};

// Designs the genes of one pass. RunPass designs every gene of vGenes and, in the order of vGenes,
// shows it (ShowGene), tells platform what its design raised and merges its result (MergeGeneResult),
// so the result and the calls on platform are those of designing the genes one after another here.
class CGenePassRunner {
public:
    virtual ~CGenePassRunner() = default;
    virtual void RunPass(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes,
                         DesignResult& result, CPlatform& platform) = 0;
    // The journal RunPass tells each merged gene to; null: none. The Design run sets it around a pass.
    void SetJournal(CGeneJournal* pJournal) { this->pJournal = pJournal; }

protected:
    CGeneJournal* pJournal = nullptr;
};

// Designs one gene; DesignGene's signature.
using GeneDesigner = std::function<void(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags,
                                        std::int32_t iGene, GenePass pass, GeneDesignWork& work, CPlatform& platform,
                                        GeneDesignResult& result)>;

// Workers run ahead of the in-order merge by at most this many genes per worker, so finished but
// unmerged results stay few.
constexpr std::size_t kMergeWindowPerWorker = 4;

// How many design workers may run at once on the context's file: in the screened variant each
// holds a word-hit table (ScoreTableBytes) and a row of the genes, and all of them together stay
// within 1.5 GiB. No limit in the exhaustive variant.
std::size_t MaxDesignWorkers(const DesignContext& ctx);

// Designs the genes with fnDesign on up to iThreads worker threads (fewer when MaxDesignWorkers
// says so; none is started for 1 or less): the workers design the genes on the read-only context
// while this thread shows, replays and merges them in gene order, so the result and the sequence
// of platform calls are the same for every thread count. Genes after the first one whose fnDesign
// throws are not merged; that exception is rethrown once every worker has ended. pJournal, when
// given, is told each gene as it is merged.
void DesignGenes(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes, DesignResult& result,
                 CPlatform& platform, int iThreads, const GeneDesigner& fnDesign, CGeneJournal* pJournal = nullptr);

// The runner of a process: DesignGenes with DesignGene on iThreads threads.
class CThreadPassRunner final : public CGenePassRunner {
public:
    explicit CThreadPassRunner(int iThreads) : iThreads(iThreads) {}
    void RunPass(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes, DesignResult& result,
                 CPlatform& platform) override;

private:
    int iThreads;
};

}  // namespace mirovel
