// The two roles of a cluster run. Rank 0 reads the gene file, runs the Design run and hands the
// genes of each per-gene pass to every rank (itself included) one at a time, biggest first,
// merging the results in gene order; the other ranks build their own word indexes and design the
// genes they are handed on their own threads.
#pragma once

#include <cstdint>

#include "mpi/MpiChannel.h"

namespace mirovel {

class CMirovelDoc;

// Rank 0's side of the per-gene passes; installed as doc.fnDesignGenes.
class CClusterCoordinator {
public:
    explicit CClusterCoordinator(CMpiChannel& channel) : channel(channel) {}
    // Sends the parameters and the gene table to every worker (run settings: --threads as given).
    void Setup(const CMirovelDoc& doc, std::int32_t iThreadsOption);
    // One pass over the genes of the range (bGroupPass: the genes whose byProbeFlags is 0), with
    // the same calls to the document and its platform, in the same order, as the local pass.
    // Throws MpiFailure, MessageFormatError or std::runtime_error when a rank or a message fails.
    void RunPass(CMirovelDoc& doc, bool bGroupPass);
    // Tells every worker that the run is over and the exit status to end with.
    void Quit(std::int32_t iExitStatus);

private:
    CMpiChannel& channel;
};

// A worker rank's whole life: set-up, passes, until rank 0 says quit; returns the exit status.
int RunWorker(CMpiChannel& channel);

}  // namespace mirovel
