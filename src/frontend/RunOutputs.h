// The files a design reads beside its gene file (background sets) and writes beside its report (the
// per-gene audit, probe files), the checkpoint journal, and the short summary of a run on stderr;
// shared by `mirovel design` and `mirovel-mpi design`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/ProbeBudget.h"

namespace CLI {
class App;
}

namespace mirovel {

class CMirovelDoc;
class CCheckpointJournal;

struct DesignFileOptions {
    std::vector<std::string> vBackground; // --background FILE (repeatable)
    std::string strAudit;                 // --audit FILE
    std::vector<std::string> vProbeFiles; // --probes FILE (repeatable)
    std::string strProbesFormat;          // --probes-format tsv|fasta|bed|agilent
    std::string strCheckpoint;            // --checkpoint DIR
    double dCheckpointSeconds = 30;       // --checkpoint-interval SECONDS
    std::string strGeneMap;               // --gene-map FILE
    std::string strGeneFromHeader;        // --gene-from-header KEY | field:N
    std::string strProbeBudget;           // --probe-budget N
    std::string strArray;                 // --array FORMAT
    std::string strFill;                  // --fill replicate
};

// A file of a run and what it is to the run ("the gene file", "the report", ...), for messages.
struct RunFile {
    std::string strRole;
    std::string strPath;
};

// Refuses, before any work, an output that is one of the inputs: each existing output (a file or a
// folder, such as a checkpoint folder) is compared with each input by file identity (device and
// inode, through links), not by spelling. An output that does not exist yet, or an input given as
// "-" (standard input), matches nothing. The refusal names both, or empty.
std::string CheckOutputsAreNotInputs(const std::vector<RunFile>& vInputs, const std::vector<RunFile>& vOutputs);

// The files of a design run for CheckOutputsAreNotInputs: the gene file and background files, and
// the report, the audit, the probe files and the checkpoint folder.
std::vector<RunFile> DesignInputs(const std::string& strGeneFile, const DesignFileOptions& o);
std::vector<RunFile> DesignOutputs(const std::string& strReport, const DesignFileOptions& o);

// Adds --background, --audit, --probes, --probes-format, --checkpoint, --checkpoint-interval,
// --gene-map and --gene-from-header to the design command.
void AddDesignFileOptions(CLI::App& design, DesignFileOptions& o);

// Makes the document's genes those of --gene-map or --gene-from-header (nothing without them):
// the refusal (a map that cannot be read, a transcript mapped to two genes, a bad rule), a usage
// error, or empty. Call after the gene file and background are read.
std::string ApplyGeneMapOptions(const DesignFileOptions& o, CMirovelDoc& doc);

// Checks the options (a known format for every probe file, a budget of at least one feature or a
// known array format, not both, --fill only with a budget): the first failure as a message, or
// empty. A failure is a usage error.
std::string CheckDesignFileOptions(const DesignFileOptions& o);

// The probe budget of --probe-budget, --array and --fill (report/ProbeBudget.h): inactive without
// them. The refusal of options CheckDesignFileOptions refuses, or empty.
std::string ProbeBudgetOf(const DesignFileOptions& o, ProbeBudget& budget);

// Checks that every file can be created, before any design: the first failure as a message naming
// the path and the reason, or empty. Nothing is left on disk.
std::string CheckOutputFiles(const DesignFileOptions& o);

// Opens the journal of --checkpoint (nothing without it) for the document's genes, background,
// parameters and run options, and hands it to the run options. On refusal returns the message and
// sets iExitStatus: kExitUsage when the folder holds the journal of another run (the folder given
// does not fit the files and options given), kExitRunFailed when the journal cannot be created or
// read. Call after the gene files are read and the options applied.
std::string OpenCheckpoint(const DesignFileOptions& o, CMirovelDoc& doc, std::unique_ptr<CCheckpointJournal>& journal,
                           int& iExitStatus);

// One line for stderr on what a run resumes from: the genes the journal holds per pass, and a cut
// record removed; empty for a new journal.
std::string ResumeNote(const CCheckpointJournal& journal);

// Writes the audit and the probe files of the document's last run, each complete or not at all;
// the first failure as a message naming the path and the reason, or empty.
std::string WriteOutputs(const DesignFileOptions& o, const CMirovelDoc& doc);

// A few lines for stderr after a run: genes with unique probes, covered by groups and without
// probes (with the three stages that limited most of them), the probes the verification dropped
// (--verify), probes, wall time, the report's path.
std::string RunSummary(const CMirovelDoc& doc, double dWallSeconds);

// Lines for stderr on the probe budget of the run's probe files (BudgetSummary); empty without one.
std::string BudgetNote(const DesignFileOptions& o, const CMirovelDoc& doc);

}  // namespace mirovel
