// The report writer: the tab-separated ".out" file of a Design run, written section by section.
// The report is built in a temporary file beside the target and renamed into place by Close, so
// a run that fails midway leaves the previous report untouched. Where the file system allows it,
// the temporary file has no name until Close, so a killed run leaves nothing behind either; where
// it does not, the named file is removed by Abandon (and the destructor), as on Ctrl-C or SIGTERM.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "core/TranscriptLayout.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"

namespace mirovel {

class CPlatform;

// Thrown when a write to the report fails; the run ends and the partial file is removed.
class ReportWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates the report at strPath (or "output.txt" beside the running program when empty).
    // On failure returns false: for an existing report that cannot be written (in use) after
    // showing "Please close file<path> and try again." through platform, Failure() then empty;
    // otherwise showing nothing, Failure() then "<path>: <the system's reason>".
    bool Open(const std::string& strPath, CPlatform& platform);
    const std::string& Failure() const { return strFailure; }

    // The sections, in the order of the report. The header and parameters name the gene file as
    // strInputPath and, for a run with a background, its files on one more line right after it:
    // "Background file\t" and the paths as given, joined by "; " (no line without a background).
    // The other sections show the result of a run with params over vGenes, the target genes: a
    // background after them in the result is never shown (it has no probes, no group, and is not
    // among the genes without probes). A group whose template gene is not among its members is
    // reported to platform as "ASSERT".
    void WriteHeader(const DesignParams& params, const std::string& strInputPath,
                     const std::vector<std::string>& vBackgroundPaths = {});
    void WriteUniqueProbesHead();
    // With pLayout (genes of several transcripts) a probe's Start is its start in the first
    // transcript holding it.
    void WriteUniqueProbes(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                           const TranscriptLayout* pLayout = nullptr);
    void WriteUniqueProbesEnd();
    void WriteGroups(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                     CPlatform& platform, const TranscriptLayout* pLayout = nullptr);
    void WriteSummary(const DesignResult& result);
    void WriteGenesWithoutProbes(const std::vector<GeneRecord>& vGenes, const DesignResult& result);
    // Appends text as it is: other files that need the same complete-or-not-at-all writing.
    // Throws ReportWriteError when the write fails.
    void WriteText(const std::string& text);
    // Finishes the report and moves it into place; throws ReportWriteError when that fails, and
    // when another run has put a report at the path since Open (that report stays: of two runs
    // writing one report, the first to finish keeps it and the other fails).
    void Close();
    // Drops an unfinished report, leaving any earlier one untouched.
    void Abandon();
    bool IsOpen() const { return pFile != nullptr; }
    const std::string& Path() const { return strPath; }

private:
    void Write(const std::string& text);

    std::FILE* pFile = nullptr;
    std::string strPath;        // report path as given (shown in messages)
    std::string strTargetPath;  // the file it names: through a symbolic link, the linked file
    std::string strTempPath;    // where the report is built; empty while it has no name
    std::string strFailure;     // why the last Open failed, when it showed no message
    // The file the target path named at Open (none when bTargetExisted is false).
    bool bTargetExisted = false;
    unsigned long long targetDevice = 0, targetInode = 0;
};

}  // namespace mirovel
