// mirovel: designs oligonucleotide probes for the genes of a gene file and writes the report
// (the gene file's name with ".out" appended), or prints melting temperatures.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>

#include "core/Version.h"
#include "frontend/CheckCommand.h"
#include "frontend/ConsolePlatform.h"
#include "frontend/DesignOptions.h"
#include "frontend/RunOutputs.h"
#include "doc/MirovelDoc.h"
#include "run/Journal.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

int RunDesign(DesignOptions& o, const DesignFileOptions& outputs) {
    const auto start = std::chrono::steady_clock::now();
    CConsolePlatform platform(o.bQuiet, o.bVerbose);
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (error.empty()) error = CheckDesignFileOptions(outputs);
    if (error.empty()) error = CheckReportPlace(o);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    if (!doc.OnOpenDocument(o.strGeneFile) || !doc.OpenBackground(outputs.vBackground)) return kExitRunFailed;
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
    platform.SetGeneCount(static_cast<int>(doc.vGenes.size()));
    DesignOutcome outcome = DesignOutcome::NoGenes;
    try {
        outcome = doc.OnDesign();
    } catch (const JournalError& e) {
        platform.FinishProgress();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitRunFailed;
    }
    platform.FinishProgress();
    if (outcome != DesignOutcome::Completed) return kExitRunFailed;
    error = WriteOutputs(outputs, doc);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitRunFailed;
    }
    if (!o.bQuiet)
        std::fputs(RunSummary(doc, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count())
                       .c_str(),
                   stderr);
    return kExitOk;
}

int RunTm(const std::vector<std::string>& sequences) {
    for (const std::string& text : sequences) {
        if (text.empty()) {
            std::fprintf(stderr, "tm: an empty sequence has no melting temperature.\n");
            return kExitUsage;
        }
        std::printf("%.2f\n", SequenceTm(text));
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
    return RunTm(tmSequences);
}
