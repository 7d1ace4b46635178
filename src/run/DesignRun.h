// The Design run as one call: from the genes and parameters to the selected probes and groups.
// It builds the word indexes and the derived limits, runs the unique pass and (with group design
// on) the group pass and merging, selects the probes by melting temperature and per gene, designs
// the group probes and counts the summary. It writes no file; the caller writes the report.
#pragma once

#include <vector>

#include "core/DesignParams.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"
#include "run/GenePasses.h"

namespace mirovel {

class CPlatform;
class CCheckpointJournal;

// How a run is carried out; the result is the same for every choice.
struct RunOptions {
    int iThreads = 1;       // worker threads of the per-gene passes on this machine
    KernelOptions kernels;  // vector kernel of the aligner, word-hit score method
    bool bAudit = false;    // count where each gene's candidate positions were removed (result.vAudit)
    const StopFlag* pStop = nullptr;  // set from outside to stop the run (RunDesign throws RunStopped)
    // Checkpoint journal (run/Journal.h), null for none: the genes it holds are merged from it in
    // place of being designed, and every gene designed is added to it as it is merged. Its
    // fingerprint must be that of this run (MakeJournalFingerprint).
    CCheckpointJournal* pJournal = nullptr;
    // The transcripts of each gene record when the genes come from a gene map
    // (BuildGeneTableOfTranscripts); null: every record is a gene of its own.
    const TranscriptLayout* pLayout = nullptr;
    // Verify the kept probes with the exhaustive measures of `mirovel check` after the picking,
    // replacing those that fail (run/Verify.h); on iThreads threads.
    bool bVerify = false;
};

// Designs probes for vGenes. Progress goes to platform.RefreshViews: each gene of a pass as it is
// shown, then the gene count N once the unique pass is over and N + 1 once the group probes are
// designed; messages and traces go to platform too. runner designs the genes of each pass.
// Throws what a stage throws (std::bad_alloc, or the runner's failures), and JournalError when
// the journal cannot be read back.
DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const RunOptions& options,
                       CPlatform& platform, CGenePassRunner& runner);

// The same on options.iThreads local threads.
DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const RunOptions& options,
                       CPlatform& platform);

// Designs probes for vGenes (the targets) that are also specific against vBackground: the run
// works on one table, the targets at indices 0 .. N - 1 followed by the background (GeneTable),
// and every index in the result refers to it. Background genes are non-targets in every check
// but are never designed, never group members and not counted in the summary (which, like the
// progress count N, covers the targets only); the per-gene vectors of the result cover the whole
// table. The time and memory of a run grow with the background as if its genes were targets.
// An empty background gives exactly the run above.
DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground,
                       const DesignParams& params, const RunOptions& options, CPlatform& platform,
                       CGenePassRunner& runner);

// The same on options.iThreads local threads.
DesignResult RunDesign(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground,
                       const DesignParams& params, const RunOptions& options, CPlatform& platform);

// The table of a run with a background: the targets, then the background genes (copies).
std::vector<GeneRecord> GeneTable(const std::vector<GeneRecord>& vGenes, const std::vector<GeneRecord>& vBackground);

}  // namespace mirovel
