// mirovel-mpi: the design command of mirovel run over the ranks of an MPI job,
//   mpirun -np K mirovel-mpi design genes.fa [options]
// with the same options and the same report as `mirovel design`. Rank 0 reads the gene file,
// runs the Design run, shows progress and writes the report; the per-gene passes are spread over
// every rank. A failing rank or message ends the whole job with a non-zero status and leaves the
// previous report untouched.
#include <mpi.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "core/Version.h"
#include "frontend/ConsolePlatform.h"
#include "frontend/DesignOptions.h"
#include "frontend/RunOutputs.h"
#include "doc/MirovelDoc.h"
#include "mpi/ClusterRun.h"
#include "mpi/MpiChannel.h"
#include "mpi/ReportGuard.h"
#include "run/Journal.h"

namespace mirovel {
namespace {

// Ends the whole job after a fault: the message once, the unfinished report dropped, every rank
// stopped with a non-zero status.
[[noreturn]] void AbortRun(CMirovelDoc* doc, const std::string& strWhy) {
    const std::string text = "mirovel-mpi: " + strWhy + "\nThe run is stopped; the previous report is untouched.";
    if (doc != nullptr) {
        doc->Platform().MessageBox(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    MPI_Abort(MPI_COMM_WORLD, kExitRunFailed);
    std::_Exit(kExitRunFailed);
}

// Rank 0: options, gene file, the Design run with the passes spread over the ranks.
int RunCoordinator(CMpiChannel& channel, int argc, char** argv) {
    CClusterCoordinator cluster(channel);
    CLI::App app{"Mirovel: oligonucleotide probe design for DNA microarrays, spread over the ranks of an MPI job"};
    app.set_version_flag("--version", std::string("mirovel-mpi ") + MirovelVersion());
    app.require_subcommand(1);
    DesignOptions o;
    DesignFileOptions outputs;
    CLI::App* designCmd = app.add_subcommand(
        "design", "design unique and group probes for the genes of GENEFILE and write the report");
    AddDesignOptions(*designCmd, o);
    AddDesignFileOptions(*designCmd, outputs);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        const int exitStatus = status == 0 ? kExitOk : kExitUsage;
        cluster.Quit(exitStatus);
        return exitStatus;
    }

    const auto start = std::chrono::steady_clock::now();
    CConsolePlatform platform(o.bQuiet, o.bVerbose);
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (error.empty()) error = CheckDesignFileOptions(outputs);
    if (error.empty()) error = CheckReportPlace(o);
    // No output may be an input: the refusal comes before anything is read or written.
    const std::string report = o.strOutput.empty() ? o.strGeneFile + ".out" : o.strOutput;
    if (error.empty())
        error = CheckOutputsAreNotInputs(DesignInputs(o.strGeneFile, outputs), DesignOutputs(report, outputs));
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        cluster.Quit(kExitUsage);
        return kExitUsage;
    }
    std::fputs(DesignNotes(doc).c_str(), stderr);
    CReportGuard guard(report);
    if (!doc.OnOpenDocument(o.strGeneFile) || !doc.OpenBackground(outputs.vBackground)) {
        cluster.Quit(kExitRunFailed);
        return kExitRunFailed;
    }
    // Transcripts become genes before anything counts genes.
    error = ApplyGeneMapOptions(outputs, doc);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        cluster.Quit(kExitUsage);
        return kExitUsage;
    }
    if (!doc.vGenes.empty()) {
        // The gene range is checked against the gene count once the file is read.
        error = CheckSequenceRange(o, doc);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            cluster.Quit(kExitUsage);
            return kExitUsage;
        }
    }
    error = CheckOutputFiles(outputs);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        cluster.Quit(kExitRunFailed);
        return kExitRunFailed;
    }
    std::unique_ptr<CCheckpointJournal> journal;
    int iJournalStatus = kExitRunFailed;
    error = OpenCheckpoint(outputs, doc, journal, iJournalStatus);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        cluster.Quit(iJournalStatus);
        return iJournalStatus;
    }
    if (journal && !o.bQuiet) std::fputs(ResumeNote(*journal).c_str(), stderr);
    platform.SetGeneCount(static_cast<int>(doc.vGenes.size()));

    DesignOutcome outcome = DesignOutcome::NoGenes;
    try {
        // A fault of the cluster ends the run with an exception; leaving OnDesign drops the
        // unfinished report before the job is stopped.
        if (channel.Size() > 1 && !doc.vGenes.empty()) {
            RunOptions setupOptions = doc.runOptions;
            setupOptions.pLayout = doc.Layout();
            cluster.Setup(doc, doc.vGenes, doc.vBackground, setupOptions, o.iThreads);
            outcome = doc.OnDesign(&cluster);
        } else {
            outcome = doc.OnDesign();
        }
    } catch (const std::exception& e) {
        AbortRun(&doc, e.what());
    }
    platform.FinishProgress();
    int exitStatus = outcome == DesignOutcome::Completed ? kExitOk : kExitRunFailed;
    if (exitStatus == kExitOk) {
        error = WriteOutputs(outputs, doc);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            exitStatus = kExitRunFailed;
        } else if (!o.bQuiet) {
            std::fputs(RunSummary(doc, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
                           .c_str(),
                       stderr);
            std::fputs(BudgetNote(outputs, doc).c_str(), stderr);
        }
    }
    cluster.Quit(exitStatus);
    return exitStatus;
}

}  // namespace
}  // namespace mirovel

int main(int argc, char** argv) {
    using namespace mirovel;
    BlockStopSignals();
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
        std::fprintf(stderr, "mirovel-mpi: MPI could not be started.\n");
        return kExitRunFailed;
    }
    if (provided < MPI_THREAD_FUNNELED) {
        std::fprintf(stderr, "mirovel-mpi: the MPI library does not allow the design threads beside MPI.\n");
        MPI_Abort(MPI_COMM_WORLD, kExitRunFailed);
    }
    int exitStatus = kExitOk;
    try {
        CMpiChannel channel;
        if (channel.Rank() == 0) {
            exitStatus = RunCoordinator(channel, argc, argv);
        } else {
            UnblockStopSignals();
            exitStatus = RunWorker(channel);
        }
    } catch (const std::exception& e) {
        AbortRun(nullptr, e.what());
    }
    MPI_Finalize();
    return exitStatus;
}
