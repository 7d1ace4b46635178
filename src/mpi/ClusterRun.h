// The two roles of a cluster run. Rank 0 reads the gene file, runs the Design run and hands the
// genes of each per-gene pass to every rank (itself included) in batches, biggest first,
// merging the results in gene order; the other ranks build their own word indexes and design the
// genes they are handed on their own threads.
#pragma once

#include <cstdint>
#include <vector>

#include "core/DesignParams.h"
#include "input/GeneRecord.h"
#include "mpi/MpiChannel.h"
#include "run/DesignRun.h"
#include "run/GenePasses.h"

namespace mirovel {

// Rank 0's side of the per-gene passes: the runner the Design run hands each pass to.
class CClusterCoordinator final : public CGenePassRunner {
public:
    explicit CClusterCoordinator(CMpiChannel& channel) : channel(channel) {}
    // Sends the parameters and the gene table to every worker (run settings: --threads as given);
    // rank 0 designs on iThreads threads of its own beside them.
    void Setup(const DesignParams& params, const std::vector<GeneRecord>& vGenes, const RunOptions& options,
               std::int32_t iThreadsOption);
    // The same for a run with a background (RunDesign with vGenes and vBackground): the workers get
    // the whole table, targets then background, and the number of targets, and build the same
    // context as rank 0.
    void Setup(const DesignParams& params, const std::vector<GeneRecord>& vGenes,
               const std::vector<GeneRecord>& vBackground, const RunOptions& options, std::int32_t iThreadsOption);
    // One pass over vGenes, spread over the ranks, with the same result and the same calls to
    // platform, in the same order, as the local pass. Throws MpiFailure, MessageFormatError or
    // std::runtime_error when a rank or a message fails.
    void RunPass(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes, DesignResult& result,
                 CPlatform& platform) override;
    // Tells every worker that the run is over and the exit status to end with.
    void Quit(std::int32_t iExitStatus);

private:
    CMpiChannel& channel;
    int iThreads = 1;
};

// A worker rank's whole life: set-up, passes, until rank 0 says quit; returns the exit status.
int RunWorker(CMpiChannel& channel);

}  // namespace mirovel
