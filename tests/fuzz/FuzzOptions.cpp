// Fuzzes the options of `mirovel design` without running a design: the input is split into
// arguments at newlines and parsed as the command line does, then applied to a document. An
// accepted set of options must leave every parameter within the range the dialogs accept.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ParamTable.h"
#include "doc/MirovelDoc.h"
#include "frontend/DesignOptions.h"
#include "frontend/RunOutputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> args = {"mirovel", "design"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    args.push_back(word);
    if (args.size() > 200) return 0;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);

    using namespace mirovel;
    CLI::App app{"fuzz"};
    app.require_subcommand(1);
    DesignOptions options;
    DesignFileOptions files;
    CLI::App* design = app.add_subcommand("design", "design");
    AddDesignOptions(*design, options);
    AddDesignFileOptions(*design, files);
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Error&) {
        return 0;
    }
    CMirovelDoc doc;
    std::string error = ApplyOptions(options, doc);
    if (error.empty()) error = ApplyRunSettings(options, doc);
    if (error.empty()) error = CheckDesignFileOptions(files);
    if (!error.empty()) {
        // A refusal names the option it concerns.
        if (error.compare(0, 2, "--") != 0 && error.find("Invalid settings") == std::string::npos) std::abort();
        return 0;
    }
    // Accepted: every ranged field shows a value within its range, and the pairs are in order.
    for (const ParamField& field : ParamFields()) {
        const double shown = field.pShow(doc);
        if (field.bRanged && (shown < field.dMin || shown > field.dMax)) std::abort();
    }
    if (!CheckSettingsOrder(doc).empty()) std::abort();
    if (!doc.bAllSequences && (doc.iFirstSequence < 1 || doc.iLastSequence < doc.iFirstSequence)) std::abort();
    if (!doc.bTmBestRange && doc.dMinTm > doc.dMaxTm) std::abort();
    if (doc.runOptions.iThreads < 1) std::abort();
    return 0;
}
