// Elapsed time and an estimate of the time left of a Design run, from the progress counter the
// run reports (RefreshViews) and the lengths of the genes: the design of a gene costs about in
// proportion to its length, so the share of a pass done is the share of the bases of its genes
// before the gene being designed. Both front ends feed it; it reads no clock itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

// Where a run is, as the progress counter shows it.
enum class RunPhase {
    kStarting,     // indexes being built, no gene shown yet
    kUniquePass,   // counter 0 .. N - 1, first time through
    kGroupPass,    // counter back below N after the unique pass
    kFinishing,    // counter N: merging, selection, group probe design
    kComplete,     // counter N + 1
};

class CTimeLeft {
public:
    // vLengths: the bases of the genes the run designs, in gene order (0 for a gene outside the
    // gene range); the counter counts these genes.
    explicit CTimeLeft(std::vector<std::uint64_t> vLengths);
    // The lengths of the genes of a table, with the genes outside [iFirst, iEnd) set to 0.
    static std::vector<std::uint64_t> Lengths(const std::vector<GeneRecord>& vGenes, std::int32_t iFirst,
                                              std::int32_t iEnd);

    // The counter moved to iCurrentGene dSeconds after the run started.
    void Note(int iCurrentGene, double dSeconds);
    // bOn: the genes shown next are taken as done from a checkpoint rather than designed, and no
    // estimate is told; !bOn at dSeconds: the estimate of the current pass follows the bases
    // designed after those genes (the last one shown too), from dSeconds on.
    void Replaying(bool bOn, double dSeconds);

    RunPhase Phase() const { return ePhase; }
    // The seconds left of the run at dSeconds, or a negative number while nothing can be told yet
    // (no gene of the pass done, or the phase after the passes). The group pass designs only the
    // genes without unique probes; while the unique pass runs, its share is unknown and the
    // estimate covers the unique pass only.
    double SecondsLeft(double dSeconds) const;
    // The share of the current pass done, 0 .. 1.
    double PassShare() const;

private:
    std::vector<std::uint64_t> vPrefix;  // bases of the genes before each index; vPrefix.back(): all
    int nGenes = 0;
    RunPhase ePhase = RunPhase::kStarting;
    int iLast = -1;
    double dPassStart = 0;   // seconds at which the current pass started (or was resumed)
    double dShareBefore = 0;  // share of the pass done when it was resumed (0: not resumed)
    bool bReplaying = false;
    double dLastNote = 0;    // seconds of the last counter change
};

// A duration for people: "42 s", "3 min 05 s", "1 h 02 min".
std::string DurationText(double dSeconds);

// "elapsed 3 min 05 s, about 1 min 10 s left" (no estimate part while none is known).
std::string ElapsedAndLeftText(const CTimeLeft& estimate, double dSeconds);

}  // namespace mirovel
