// mirovel: designs oligonucleotide probes for the genes of a gene file and writes the report
// (the gene file's name with ".out" appended), or prints melting temperatures.
#include <CLI/CLI.hpp>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include "core/Version.h"
#include "frontend/CheckCommand.h"
#include "frontend/ConsolePlatform.h"
#include "frontend/DesignOptions.h"
#include "frontend/RunOutputs.h"
#include "doc/MirovelDoc.h"
#include "core/ParamTable.h"
#include "core/StopFlag.h"
#include "run/Journal.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

// Set by SIGINT and SIGTERM; the run reads it through RunOptions::pStop. The handler does only
// lock-free atomic stores, so it is safe at any point of the run.
StopFlag gStopFlag{false};
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

extern "C" void OnStopSignal(int iSignal) {
    gStopSignal.store(iSignal, std::memory_order_relaxed);
    gStopFlag.store(true, std::memory_order_relaxed);
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes go on; the run stops where it next looks
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The one line and the status (128 + the signal: 130 for SIGINT, 143 for SIGTERM) of a stopped run.
int Stopped(CConsolePlatform& platform, const std::string& strWhat) {
    platform.FinishProgress();
    const int iSignal = gStopSignal.load(std::memory_order_relaxed);
    std::fprintf(stderr, "Design stopped by %s: %s\n", iSignal == SIGTERM ? "SIGTERM" : "SIGINT", strWhat.c_str());
    return 128 + (iSignal == SIGTERM ? SIGTERM : SIGINT);
}

int RunDesign(DesignOptions& o, const DesignFileOptions& outputs) {
    const auto start = std::chrono::steady_clock::now();
    InstallStopHandlers();
    CConsolePlatform platform(o.bQuiet, o.bVerbose);
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    doc.runOptions.pStop = &gStopFlag;
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (error.empty()) error = CheckDesignFileOptions(outputs);
    if (error.empty()) error = CheckReportPlace(o);
    // No output may be an input: the refusal comes before anything is read or written.
    if (error.empty()) {
        const std::string report = o.strOutput.empty() ? o.strGeneFile + ".out" : o.strOutput;
        error = CheckOutputsAreNotInputs(DesignInputs(o.strGeneFile, outputs), DesignOutputs(report, outputs));
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    std::fputs(DesignNotes(doc).c_str(), stderr);
    if (!doc.OnOpenDocument(o.strGeneFile) || !doc.OpenBackground(outputs.vBackground)) return kExitRunFailed;
    // Transcripts become genes before anything counts genes.
    error = ApplyGeneMapOptions(outputs, doc);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    if (!doc.vGenes.empty()) {
        // The gene range is checked against the gene count once the file is read.
        error = CheckSequenceRange(o, doc);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitUsage;
        }
    }
    // The files beside the report are checked before the design, so a path that cannot be
    // written costs no run.
    error = CheckOutputFiles(outputs);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitRunFailed;
    }
    std::unique_ptr<CCheckpointJournal> journal;
    int iJournalStatus = kExitRunFailed;
    error = OpenCheckpoint(outputs, doc, journal, iJournalStatus);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return iJournalStatus;
    }
    if (journal && !o.bQuiet) std::fputs(ResumeNote(*journal).c_str(), stderr);
    const std::string kept = "no report written; " + doc.OutputPath() + " is as it was.";
    if (StopRequested(&gStopFlag)) return Stopped(platform, kept);
    platform.SetGeneCount(static_cast<int>(doc.vGenes.size()));
    DesignOutcome outcome = DesignOutcome::Completed;
    try {
        outcome = doc.OnDesign();
    } catch (const RunStopped&) {
        // The unfinished report was dropped with its temporary file (COutputFile).
        return Stopped(platform, kept);
    } catch (const JournalError& e) {
        platform.FinishProgress();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitRunFailed;
    }
    if (outcome == DesignOutcome::Stopped) return Stopped(platform, kept);
    platform.FinishProgress();
    if (outcome != DesignOutcome::Completed) return kExitRunFailed;
    // A stop the run did not act on (it came while the report was being written, or after the
    // stages' last look) leaves the whole new report; the files beside it are not started.
    if (StopRequested(&gStopFlag))
        return Stopped(platform, "the report " + doc.OutputPath() + " was written whole" +
                                     (outputs.strAudit.empty() && outputs.vProbeFiles.empty()
                                          ? "."
                                          : "; the audit and probe files were not written."));
    error = WriteOutputs(outputs, doc);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitRunFailed;
    }
    if (!o.bQuiet) {
        std::fputs(RunSummary(doc, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
                       .c_str(),
                   stderr);
        std::fputs(BudgetNote(outputs, doc).c_str(), stderr);
    }
    return kExitOk;
}

int RunTm(const std::vector<std::string>& sequences, const std::map<std::string, std::string>& mapConditions) {
    DesignParams params;
    const std::string error = ApplyConditionOptions(mapConditions, params);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    const HybConditions conditions = ConditionsOf(params);
    // The formula is meant for probes: sequences shorter than the shortest probe length get a note,
    // and so do sequences longer than the duplexes its values were measured on.
    const auto kMinTmBases = static_cast<std::size_t>(FindParamField("iProbeLength")->dMin);
    for (const std::string& text : sequences) {
        if (text.empty()) {
            std::fprintf(stderr, "tm: an empty sequence has no melting temperature.\n");
            return kExitUsage;
        }
        std::printf("%.2f\n", SequenceTm(text, conditions));
        if (text.size() > static_cast<std::size_t>(kLongestMeasuredDuplex))
            std::fprintf(stderr,
                         "tm: %s has %zu bases; the nearest-neighbour values are measured on duplexes of up to %d "
                         "bases, so this value is extrapolated.\n",
                         text.c_str(), text.size(), kLongestMeasuredDuplex);
        if (text.size() < kMinTmBases)
            std::fprintf(stderr,
                         "tm: %s has %zu base%s; the nearest-neighbour formula holds for %zu bases or more (the "
                         "shortest probe), so this value means nothing.\n",
                         text.c_str(), text.size(), text.size() == 1 ? "" : "s", kMinTmBases);
    }
    return kExitOk;
}

}  // namespace
}  // namespace mirovel

int main(int argc, char** argv) {
    using namespace mirovel;
    CLI::App app{"Mirovel: oligonucleotide probe design for DNA microarrays"};
    app.set_version_flag("--version", std::string("mirovel ") + MirovelVersion());
    app.require_subcommand(1);
    DesignOptions design;
    DesignFileOptions outputs;
    CLI::App* designCmd = app.add_subcommand(
        "design", "design unique and group probes for the genes of GENEFILE and write the report");
    AddDesignOptions(*designCmd, design);
    AddDesignFileOptions(*designCmd, outputs);
    CheckOptions check;
    AddCheckCommand(app, check);
    std::vector<std::string> tmSequences;
    CLI::App* tmCmd = app.add_subcommand("tm", "print the melting temperature of each sequence");
    tmCmd->add_option("sequences", tmSequences, "probe sequences")->required();
    std::map<std::string, std::string> tmConditions;
    AddConditionOptions(*tmCmd, tmConditions);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    if (designCmd->parsed()) return RunDesign(design, outputs);
    if (check.pCommand->parsed()) return RunCheck(check);
    return RunTm(tmSequences, tmConditions);
}
