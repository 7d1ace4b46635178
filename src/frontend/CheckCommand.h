// The check command: `mirovel check PROBES GENEFILE` re-scores an existing probe set against a gene
// file with the design's measures and thresholds (check/ProbeCheck.h) and writes the check table to
// standard output, or complete or not at all to the file given with -o.
#pragma once

#include <string>
#include <vector>

#include "frontend/DesignOptions.h"

namespace CLI {
class App;
}

namespace mirovel {

struct CheckOptions {
    std::string strProbeFile;
    bool bTargetFromId = false;    // take each probe's target from its id
    std::string strGeneMap;        // --gene-map FILE: the transcripts of each gene
    std::string strGeneFromHeader; // --gene-from-header KEY | field:N
    DesignOptions design;          // gene file, -o, --threads, --quiet, --verbose and the design thresholds
    CLI::App* pCommand = nullptr;  // the "check" subcommand, set by AddCheckCommand (parsed() tells it was given)
};

// Adds the subcommand "check" to app: the arguments PROBES and GENEFILE, every design option (the
// thresholds; -o names the table's file instead of the report's) and --target-from-id.
void AddCheckCommand(CLI::App& app, CheckOptions& o);

struct ProbeSet;
class CPlatform;

// What a check gave, nothing written yet.
struct CheckOutcome {
    int iStatus = kExitOk;            // kExitOk, or the status RunCheck returns for the failure
    std::string strError;             // the reason of a failure
    std::vector<std::string> vNotes;  // lines for standard error before the table (warnings, notes)
    std::string strTable;             // the check table as RunCheck writes it
    std::string strTally;             // "checked N probes: ..." for standard error after it
};

// The check of o without writing anything: the same steps, refusals and table as RunCheck. With
// pProbes the probes are those instead of o.strProbeFile's. The measures report to platform.
CheckOutcome ComputeCheck(const CheckOptions& o, CPlatform& platform, const ProbeSet* pProbes = nullptr);

// Runs the check. Returns kExitOk, kExitUsage for an option value the design would refuse, or
// kExitRunFailed when a file cannot be read, a probe holds a letter other than A, C, G, T, N, or the
// table cannot be written; the reason goes to standard error.
int RunCheck(const CheckOptions& o);

}  // namespace mirovel
