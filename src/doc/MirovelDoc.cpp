#include "doc/MirovelDoc.h"

#include <chrono>
#include <new>

#include "core/RunLimits.h"
#include "input/GeneFile.h"
#include "input/GeneMap.h"
#include "report/OutputFile.h"
#include "run/PerGeneDesign.h"
#include "run/TimeLeft.h"

namespace mirovel {
namespace {

// The document's platform as the run sees it: refreshes move the progress counter first.
class CProgressPlatform final : public CPlatform {
public:
    explicit CProgressPlatform(CMirovelDoc& doc) : doc(doc) {}
    void MessageBox(const std::string& strText) override { doc.Platform().MessageBox(strText); }
    void RefreshViews(int iCurrentGene) override { doc.SetCurrentGene(iCurrentGene); }
    void Trace(const std::string& strText) override { doc.Platform().Trace(strText); }
    void ReplayingJournal(bool bOn) override { doc.Platform().ReplayingJournal(bOn); }

private:
    CMirovelDoc& doc;
};

// The report's sections after the header: the unique probes, the groups, the summary and the
// genes without probes of the document's last run.
void WriteResultSections(COutputFile& file, CMirovelDoc& doc, const TranscriptLayout* pLayout) {
    file.WriteUniqueProbesHead();
    file.WriteUniqueProbes(doc.vGenes, doc, doc.result, pLayout);
    file.WriteUniqueProbesEnd();
    if (doc.bClusterGroups) file.WriteGroups(doc.vGenes, doc, doc.result, doc.Platform(), pLayout);
    file.WriteSummary(doc.result);
    file.WriteGenesWithoutProbes(doc.vGenes, doc.result);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

CMirovelDoc::CMirovelDoc() = default;
CMirovelDoc::~CMirovelDoc() = default;

void CMirovelDoc::SetPlatform(CPlatform* platform) {
    pPlatform = platform != nullptr ? platform : &silentPlatform;
}

bool CMirovelDoc::OnOpenDocument(const std::string& strPath) {
    DropGeneMap();
    strInputPath = strPath;
    const GeneFileRead read = LoadGeneFile(strPath, vGenes);
    if (!read.bOpened) {
        Platform().MessageBox(std::string(EstablishedMessage(read.fault)) + ": " + read.strError);
        return false;
    }
    // A file without genes opens (as an empty table); a Design run then says why it has none.
    strNoGenesReason = read.strError;
    // One warning per kind; the mild ones only among the traces (shown when verbose).
    for (const GeneFileWarning& warning : read.vWarnings) {
        if (warning.bAlways)
            Platform().MessageBox(warning.strText);
        else
            Platform().Trace(warning.strText + "\n");
    }
    return true;
}

bool CMirovelDoc::OpenBackground(const std::vector<std::string>& vPaths) {
    DropGeneMap();
    std::vector<GeneRecord> vAll;
    for (const std::string& path : vPaths) {
        std::vector<GeneRecord> vGenesOfFile;
        const GeneFileRead read = LoadGeneFile(path, vGenesOfFile);
        if (read.fault != GeneFileFault::None) {
            Platform().MessageBox(std::string(EstablishedMessage(read.fault)) + ": " + read.strError);
            return false;
        }
        for (const GeneFileWarning& warning : read.vWarnings) {
            if (warning.bAlways)
                Platform().MessageBox(warning.strText);
            else
                Platform().Trace(warning.strText + "\n");
        }
        vAll.insert(vAll.end(), std::make_move_iterator(vGenesOfFile.begin()), std::make_move_iterator(vGenesOfFile.end()));
    }
    vBackgroundPaths = vPaths;
    vBackground = std::move(vAll);
    return true;
}

void CMirovelDoc::SetCurrentGene(int iGene) {
    iCurrentGene = iGene;
    Platform().RefreshViews(iCurrentGene);
}

std::string CMirovelDoc::OutputPath() const {
    return strOutputOverride.empty() ? strInputPath + ".out" : strOutputOverride;
}

void CMirovelDoc::DropGeneMap() {
    if (!layout) return;
    vGenes = std::move(vTranscripts);
    vBackground = std::move(vBackgroundTranscripts);
    vTranscripts.clear();
    vBackgroundTranscripts.clear();
    layout.reset();
    strAppliedMap.clear();
}

std::string CMirovelDoc::ApplyGeneMap() {
    const std::string strSettings = strGeneMapPath + "\n" + strGeneFromHeader + "\n" + std::to_string(iProbeLength);
    if (layout && strSettings == strAppliedMap) return std::string();
    DropGeneMap();
    if (strGeneMapPath.empty() && strGeneFromHeader.empty()) return std::string();
    RunGeneNames names;
    const std::string strError = NameGenesOfRun(strGeneMapPath, strGeneFromHeader, vGenes, vBackground, names);
    if (!strError.empty()) return strError;
    if (!names.strWarning.empty()) Platform().MessageBox(names.strWarning);

    GeneTableOfTranscripts table =
        BuildGeneTableOfTranscripts(vGenes, names.targets.vGeneOf, vBackground, names.background.vGeneOf, iProbeLength);
    vTranscripts = std::move(vGenes);
    vBackgroundTranscripts = std::move(vBackground);
    vGenes = std::move(table.vGenes);
    vBackground = std::move(table.vBackground);
    layout = std::move(table.layout);
    strAppliedMap = strSettings;
    return std::string();
}

DesignOutcome CMirovelDoc::PrepareRun() {
    if (!strGeneMapPath.empty() || !strGeneFromHeader.empty() || layout) {
        const std::string strError = ApplyGeneMap();
        if (!strError.empty()) {
            Platform().MessageBox(strError);
            return DesignOutcome::BadGeneMap;
        }
    }
    if (vGenes.empty()) {
        Platform().MessageBox(strNoGenesReason.empty() ? std::string("No Valid Gene File Loaded.")
                                                       : "No Valid Gene File Loaded.: " + strNoGenesReason);
        return DesignOutcome::NoGenes;
    }
    return DesignOutcome::Completed;
}

void CMirovelDoc::RunStages(CGenePassRunner* pRunner) {
    const RunLimits limits = DeriveRunLimits(*this, static_cast<int>(vGenes.size()), 0);
    Platform().RunStarting(CTimeLeft::Lengths(vGenes, limits.iFirstGeneIndex, limits.iEndGeneIndex));
    CProgressPlatform progress(*this);
    RunOptions options = runOptions;
    options.pLayout = Layout();
    if (pRunner != nullptr)
        result = RunDesign(vGenes, vBackground, *this, options, progress, *pRunner);
    else
        result = RunDesign(vGenes, vBackground, *this, options, progress);
}

DesignOutcome CMirovelDoc::OnDesign(CGenePassRunner* pRunner) {
    const DesignOutcome prepared = PrepareRun();
    if (prepared != DesignOutcome::Completed) return prepared;
    const int N = static_cast<int>(vGenes.size());

    // The report is created before any design, so a report that cannot be written costs no run.
    COutputFile outputFile;
    if (!outputFile.Open(OutputPath(), Platform())) {
        const std::string& failure = outputFile.Failure();
        Platform().MessageBox(failure.empty() ? std::string("Output File Creation Failed.")
                                              : "Output File Creation Failed.: " + failure);
        return DesignOutcome::OutputFailed;
    }
    try {
        auto clock = std::chrono::steady_clock::now();
        outputFile.WriteHeader(*this, strInputPath, vBackgroundPaths);
        double dReport = SecondsSince(clock);

        RunStages(pRunner);

        clock = std::chrono::steady_clock::now();
        WriteResultSections(outputFile, *this, Layout());
        outputFile.Close();
        result.stageTimes.dReport = dReport + SecondsSince(clock);
    } catch (const ReportWriteError& error) {
        outputFile.Abandon();
        Platform().MessageBox(error.what());
        return DesignOutcome::WriteFailed;
    } catch (const DesignMemoryError& error) {
        outputFile.Abandon();
        Platform().MessageBox(error.what());
        return DesignOutcome::OutOfMemory;
    } catch (const std::bad_alloc&) {
        outputFile.Abandon();
        Platform().MessageBox("Not enough memory to design the probes of " + strInputPath);
        return DesignOutcome::OutOfMemory;
    } catch (const RunStopped&) {
        // Nothing of the stopped run is kept: the unfinished report goes, the last result stays.
        outputFile.Abandon();
        return DesignOutcome::Stopped;
    }

    SetCurrentGene(N + 1);
    Platform().MessageBox("Probes designed.");
    return DesignOutcome::Completed;
}

DesignOutcome CMirovelDoc::RunWithoutReport(CGenePassRunner* pRunner) {
    const DesignOutcome prepared = PrepareRun();
    if (prepared != DesignOutcome::Completed) return prepared;
    try {
        RunStages(pRunner);
    } catch (const DesignMemoryError& error) {
        Platform().MessageBox(error.what());
        return DesignOutcome::OutOfMemory;
    } catch (const std::bad_alloc&) {
        Platform().MessageBox("Not enough memory to design the probes of " + strInputPath);
        return DesignOutcome::OutOfMemory;
    } catch (const RunStopped&) {
        return DesignOutcome::Stopped;
    }
    SetCurrentGene(static_cast<int>(vGenes.size()) + 1);
    return DesignOutcome::Completed;
}

std::string CMirovelDoc::WriteReport(const std::string& strPath) {
    COutputFile outputFile;
    if (!outputFile.Open(strPath, Platform())) {
        const std::string& failure = outputFile.Failure();
        return failure.empty() ? "Output File Creation Failed.: " + strPath : "Output File Creation Failed.: " + failure;
    }
    try {
        outputFile.WriteHeader(*this, strInputPath, vBackgroundPaths);
        WriteResultSections(outputFile, *this, Layout());
        outputFile.Close();
    } catch (const ReportWriteError& error) {
        outputFile.Abandon();
        return error.what();
    }
    return std::string();
}

}  // namespace mirovel
