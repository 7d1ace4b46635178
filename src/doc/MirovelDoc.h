// The design document of the desktop application and the command line: the gene table of the
// open gene file, the design parameters, the run options, the result of the last Design run and
// the progress counter the view shows. The Design command runs the design (RunDesign) and writes
// the report next to the gene file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "core/Platform.h"
#include "core/TranscriptLayout.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"
#include "report/ProbeBudget.h"
#include "run/DesignRun.h"

namespace mirovel {

class CGenePassRunner;

// How a Design run ended; the command line maps it to an exit status.
enum class DesignOutcome {
    Completed,          // report written, "Probes designed." shown
    NoGenes,            // "No Valid Gene File Loaded."
    OutputFailed,       // the report could not be created
    WriteFailed,        // a write to the report failed; the previous report is untouched
    Stopped,            // the stop flag of runOptions.pStop was set: no report, the previous one untouched
    OutOfMemory,        // the design could not get its memory: message shown, the previous report untouched
    BadGeneMap,         // the gene map could not be used: message shown, no report written
};

class CMirovelDoc : public DesignParams {
public:
    CMirovelDoc();
    ~CMirovelDoc();
    CMirovelDoc(const CMirovelDoc&) = delete;
    CMirovelDoc& operator=(const CMirovelDoc&) = delete;

    // The front end that shows messages and progress; never null (a silent one by default).
    void SetPlatform(CPlatform* platform);
    CPlatform& Platform() const { return *pPlatform; }

    // Document hooks of the application shell.
    bool OnNewDocument() { return true; }      // leaves genes, parameters and results as they are
    bool OnOpenDocument(const std::string& strPath);  // reads the gene file
    // Reads the background files (non-targets of every check, never designed), replacing the
    // background; an empty list clears it. A file that cannot be read, or holds no gene, is
    // refused with the established message, the file and the reason, leaving the background as it
    // was.
    bool OpenBackground(const std::vector<std::string>& vPaths);
    void OnFileSave() {}                      // enabled, without effect

    // The Design command: runs the whole design and writes the report. The genes of each pass are
    // designed by pRunner, or on runOptions.iThreads local threads when it is null. A run stopped
    // through runOptions.pStop writes nothing and keeps the result of the previous run.
    DesignOutcome OnDesign(CGenePassRunner* pRunner = nullptr);

    // The design alone, for callers that write their files later (the Python module): the gene
    // map applied and the run, as OnDesign does it, but no report. Completed (the result replaced),
    // NoGenes, BadGeneMap, Stopped or OutOfMemory (the previous result kept; message shown).
    DesignOutcome RunWithoutReport(CGenePassRunner* pRunner = nullptr);
    // Writes the report of the last run to strPath as OnDesign writes it (the header's creation
    // time being now), complete or not at all: empty, or why it could not be written.
    std::string WriteReport(const std::string& strPath);

    // Sets iCurrentGene and refreshes the views.
    void SetCurrentGene(int iGene);
    // The report path of the current gene file (its name with ".out" appended), or the override.
    std::string OutputPath() const;

    // Genes of several transcripts. With strGeneMapPath or strGeneFromHeader set, makes vGenes and
    // vBackground the genes those name (one record per gene, its transcripts kept apart by runs of
    // N; core/TranscriptLayout.h), keeping the records as read in vTranscripts and
    // vBackgroundTranscripts, and sets layout. Transcripts the map does not name are genes of their
    // own (one warning). Returns "" when done (or when neither is set: nothing changes), else why
    // the map cannot be used, naming the file or option, with the genes as they were. Applying it
    // again with the same settings does nothing; with other settings it starts from the records as
    // read. A gene file or background opened later replaces the records and drops the layout.
    std::string ApplyGeneMap();
    // The layout of the genes of a gene map, or null.
    const TranscriptLayout* Layout() const { return layout ? &*layout : nullptr; }

    // The gene table of the gene file opened last.
    std::vector<GeneRecord> vGenes;
    std::string strInputPath;
    // Why the gene file opened last holds no gene (it is empty, or has no header line); shown by
    // a Design run after "No Valid Gene File Loaded.".
    std::string strNoGenesReason;
    // The background set: its files as given and their genes, in file order.
    std::vector<std::string> vBackgroundPaths;
    std::vector<GeneRecord> vBackground;
    // The progress counter: the gene being designed, the gene count after the unique pass, one
    // more once the run is complete; -1 before any run.
    std::int32_t iCurrentGene = -1;
    // Probes, groups, probe flags, summary and times of the last Design run.
    DesignResult result;

    // The gene map: a file (two-column TSV, GTF or GFF3) or a header rule ("KEY" or "field:N").
    std::string strGeneMapPath;
    std::string strGeneFromHeader;
    // The records as read, while a gene map is applied (vGenes and vBackground then hold genes).
    std::vector<GeneRecord> vTranscripts;
    std::vector<GeneRecord> vBackgroundTranscripts;

    // Settings of this program beyond the design parameters.
    std::string strOutputOverride;  // report path chosen by the user; empty: next to the gene file
    RunOptions runOptions;          // worker threads and kernels of the per-gene passes
    ProbeBudget probeBudget;        // what the desktop export writes: every probe, or a budget

private:
    void DropGeneMap();  // back to the records as read
    // The gene map applied and the gene table checked before a run: Completed when it can start.
    DesignOutcome PrepareRun();
    // RunDesign over the genes into result, the progress counter moving through the platform.
    void RunStages(CGenePassRunner* pRunner);

    std::optional<TranscriptLayout> layout;
    std::string strAppliedMap;  // the settings the layout was made with
    CSilentPlatform silentPlatform;
    CPlatform* pPlatform = &silentPlatform;
};

}  // namespace mirovel
