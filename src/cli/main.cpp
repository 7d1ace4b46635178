// mirovel: designs oligonucleotide probes for the genes of a gene file and writes the report
// (the gene file's name with ".out" appended), or prints melting temperatures.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "core/Version.h"
#include "frontend/ConsolePlatform.h"
#include "frontend/DesignOptions.h"
#include "doc/MirovelDoc.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

int RunDesign(DesignOptions& o) {
    CConsolePlatform platform(o.bQuiet, o.bVerbose);
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    if (!doc.OnOpenDocument(o.strGeneFile)) return kExitRunFailed;
    platform.SetGeneCount(static_cast<int>(doc.vGenes.size()));
    const DesignOutcome outcome = doc.OnDesign();
    platform.FinishProgress();
    return outcome == DesignOutcome::Completed ? kExitOk : kExitRunFailed;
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
    CLI::App* designCmd = app.add_subcommand(
        "design", "design unique and group probes for the genes of GENEFILE and write the report");
    AddDesignOptions(*designCmd, design);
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
    if (designCmd->parsed()) return RunDesign(design);
    return RunTm(tmSequences);
}
