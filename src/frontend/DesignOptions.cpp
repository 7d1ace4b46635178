#include "frontend/DesignOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include <sys/stat.h>

#include "doc/MirovelDoc.h"
#include "core/ParamTable.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

// Fields edited through a pair option or a radio option rather than an option of their own.
const std::set<std::string> kPairedFields = {"iFirstSequence", "iLastSequence", "dMinGC",
                                             "dMaxGC",         "dMinTm",        "dMaxTm", "dTmRange"};

std::string Dashed(const char* szOption) { return std::string("--") + szOption; }

// Parses a sort order given as 0..5 or as three criterion names; -1 when invalid.
int ParseSortOrder(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') return text[0] - '0';
    static const char* const names[3] = {"similarity", "free-energy", "contiguous-match"};
    int permutation[3];
    std::size_t pos = 0;
    for (int row = 0; row < 3; ++row) {
        const std::size_t comma = text.find(',', pos);
        const std::string word = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        permutation[row] = -1;
        for (int c = 0; c < 3; ++c)
            if (word == names[c]) permutation[row] = c;
        if (permutation[row] < 0) return -1;
        if (row < 2 && comma == std::string::npos) return -1;
        pos = comma + 1;
        if (row == 2 && comma != std::string::npos) return -1;
    }
    return SortOrderOf(permutation);
}

// The refusal of conditions the salt correction has no value for: neither monovalent cations nor Mg2+.
std::string CheckCations(const std::map<std::string, std::string>& mapRaw, const DesignParams& params) {
    if (params.dSodium > 0 || params.dMagnesium > 0) return std::string();
    const auto given = [&](const char* key) {
        const auto it = mapRaw.find(key);
        return it == mapRaw.end() ? std::string("0") : it->second;
    };
    std::string option = "--sodium " + given("dSodium");
    if (mapRaw.count("dMagnesium")) option += " --magnesium " + given("dMagnesium");
    return option +
           ": give monovalent cations above 0 mM, or Mg2+ with --magnesium (the salt correction needs cations).";
}

}  // namespace

const std::vector<std::string>& ConditionKeys() {
    static const std::vector<std::string> keys = {"dSodium", "dMagnesium", "dFormamide", "dProbeConc", "dTargetConc"};
    return keys;
}

std::string AddedBases(const char* szOption, const std::string& strGiven, std::string& strError) {
    strError.clear();
    std::string bases;
    for (const char c : strGiven) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != 'A' && upper != 'C' && upper != 'G' && upper != 'T') {
            strError = std::string("--") + szOption + ": give the bases A, C, G and T only, from 0 to " +
                       std::to_string(kMaxAddedBases) + " of them (\"" + strGiven + "\" holds '" + c + "').";
            return std::string();
        }
        bases += upper;
    }
    if (bases.size() > static_cast<std::size_t>(kMaxAddedBases)) {
        strError = std::string("--") + szOption + ": give the bases A, C, G and T only, from 0 to " +
                   std::to_string(kMaxAddedBases) + " of them (" + std::to_string(bases.size()) + " given).";
        return std::string();
    }
    return bases;
}

void AddConditionOptions(CLI::App& command, std::map<std::string, std::string>& mapRaw) {
    const DesignParams defaults;
    for (const std::string& key : ConditionKeys()) {
        const ParamField& field = *FindParamField(key);
        command.add_option_function<std::string>(
            Dashed(field.szOption), [&mapRaw, key](const std::string& v) { mapRaw[key] = v; },
            std::string(field.szHelp) + " (default: " + FormatShown(field, defaults) + ")")->type_name("VALUE");
    }
}

std::string ApplyConditionOptions(const std::map<std::string, std::string>& mapRaw, DesignParams& params) {
    for (const std::string& key : ConditionKeys()) {
        const auto it = mapRaw.find(key);
        if (it == mapRaw.end()) continue;
        const ParamField& field = *FindParamField(key);
        double value = 0;
        std::string error;
        if (!ParseShown(field, it->second, value, error)) return Dashed(field.szOption) + ": " + error;
        field.pStore(params, value);
        params.bHybConditions = 1;
    }
    return CheckCations(mapRaw, params);
}

std::string DesignNotes(const DesignParams& params) {
    if (params.iProbeLength <= kLongestMeasuredDuplex) return std::string();
    return LongProbeNote(params.iProbeLength) + "\n";
}

std::string ChosenValueRefusal(const DesignOptions& o, const DesignParams& params, int nGenes) {
    const std::optional<ChosenValueFault> fault = CheckChosenValues(params, nGenes);
    if (!fault) return std::string();
    const std::string key = fault->pField->szKey;
    const bool bSequences = key == "iFirstSequence" || key == "iLastSequence";
    const std::vector<std::string>& given = bSequences ? o.vSequences : o.vAbsolute;
    std::string option = bSequences ? "--sequences" : "--absolute";
    for (const std::string& value : given) option += " " + value;
    return option + ": " + fault->strMessage;
}

std::string CheckSequenceRange(const DesignOptions& o, const CMirovelDoc& doc) {
    return ChosenValueRefusal(o, doc, static_cast<int>(doc.vGenes.size()));
}

void AddDesignOptions(CLI::App& design, DesignOptions& o) {
    const DesignParams defaults;
    design.add_option("genefile", o.strGeneFile, "gene file of '>'-headed entries")->required();
    design.add_option("-o,--output", o.strOutput, "report path (default: the gene file's name + \".out\")");
    design.add_option("--threads", o.iThreads, "worker threads, 1 to " + std::to_string(kMaxThreads) + " (default: all cores)")
        ->check(CLI::Validator(
            [](std::string& text) {
                int value = -1;
                std::size_t used = 0;
                try {
                    value = std::stoi(text, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used == text.size() && value >= 0 && value <= kMaxThreads) return std::string();
                return "give a number of threads from 1 to " + std::to_string(kMaxThreads) + " (0: all cores), not " + text;
            },
            "THREADS"));
    design.add_flag("--quiet", o.bQuiet, "no progress display");
    design.add_flag("--verbose", o.bVerbose, "show diagnostic traces");

    for (const ParamField& field : ParamFields()) {
        if (kPairedFields.count(field.szKey)) continue;
        const std::string help = std::string(field.szHelp) + " (default: " + FormatShown(field, defaults) + ")";
        design.add_option_function<std::string>(
            Dashed(field.szOption), [&o, key = std::string(field.szKey)](const std::string& v) { o.mapRaw[key] = v; },
            help)->type_name("VALUE");
    }
    const auto shown = [&](const char* key) { return FormatShown(*FindParamField(key), defaults); };
    design.add_option("--sequences", o.vSequences, "design only for genes FIRST to LAST (counted from 1)")
        ->expected(2)->type_name("FIRST LAST");
    design.add_flag("--all-sequences", o.bAllSequences, "design for all genes (default)");
    design.add_option("--gc-content", o.vGC,
                      "GC content of a probe from FROM to TO % (default: " + shown("dMinGC") + " " + shown("dMaxGC") + ")")
        ->expected(2)->type_name("FROM TO");
    design.add_option("--best-within-a-range-of", o.strTmRange,
                      "keep the best melting-temperature window of this width in degrees C (default: " +
                          shown("dTmRange") + ")")->type_name("DEGREES");
    design.add_option("--absolute", o.vAbsolute,
                      "keep melting temperatures from FROM to TO degrees C (default bounds: " + shown("dMinTm") + " " +
                          shown("dMaxTm") + ")")->expected(2)->type_name("FROM TO");
    design.add_flag("--optimal", o.bOptimal, "exhaustive similarity calculation against every gene");
    design.add_flag("--suboptimal", o.bSuboptimal, "screened similarity calculation by word index (default)");
    design.add_flag("--clustering-groups", o.bGroups, "design group probes (default)");
    design.add_flag("--no-clustering-groups", o.bNoGroups, "no group probes");
    design.add_flag("--pick-by-combined-score", o.bCombined, "pick probes by combined score (default)");
    design.add_option("--pick-by-sorting-order", o.strSortOrder,
                      "pick probes by sorting order: 0-5, or three of similarity, free-energy, contiguous-match "
                      "separated by commas (default order: 0 = similarity,free-energy,contiguous-match)")
        ->type_name("ORDER");
    design.add_flag("--score-average", o.bAverage, "combine scores as a weighted mean (default)");
    design.add_flag("--score-minimum", o.bMinimum, "combine scores by their minimum");
    design.add_option("--probe-strand", o.strProbeStrand,
                      "strand of the probes: sense (the target stretch itself, default) or antisense (its reverse "
                      "complement, for sense-labelled targets and FISH) in probe files")
        ->type_name("STRAND");
    design.add_option("--probe-prefix", o.strProbePrefix,
                      "bases (A, C, G, T; up to " + std::to_string(kMaxAddedBases) +
                          ") written before every probe in probe files: spacers, linkers, primers, readouts; "
                          "candidates whose whole oligo matches a non-target or binds itself are removed")
        ->type_name("SEQ");
    design.add_option("--probe-suffix", o.strProbeSuffix,
                      "bases (A, C, G, T; up to " + std::to_string(kMaxAddedBases) +
                          ") written after every probe in probe files, checked as --probe-prefix")
        ->type_name("SEQ");
    design.add_flag("--verify", o.bVerify,
                    "after the picking, re-score every kept probe with the exhaustive measures and thresholds of "
                    "`mirovel check` against every non-target gene; a probe that fails is dropped and replaced by "
                    "its gene's next candidate, verified in turn");
}

std::string ApplyOptions(DesignOptions& o, CMirovelDoc& doc) {
    if (o.vSequences.size() == 2) {
        o.mapRaw["iFirstSequence"] = o.vSequences[0];
        o.mapRaw["iLastSequence"] = o.vSequences[1];
    }
    if (o.vGC.size() == 2) {
        o.mapRaw["dMinGC"] = o.vGC[0];
        o.mapRaw["dMaxGC"] = o.vGC[1];
    }
    if (o.vAbsolute.size() == 2) {
        o.mapRaw["dMinTm"] = o.vAbsolute[0];
        o.mapRaw["dMaxTm"] = o.vAbsolute[1];
    }
    if (!o.strTmRange.empty()) o.mapRaw["dTmRange"] = o.strTmRange;

    bool scoreGiven = o.bAverage || o.bMinimum;
    for (const ParamField& field : ParamFields()) {
        const auto it = o.mapRaw.find(field.szKey);
        if (it == o.mapRaw.end()) continue;
        std::string option = Dashed(field.szOption);
        if (std::string(field.szKey) == "iFirstSequence" || std::string(field.szKey) == "iLastSequence")
            option = "--sequences";
        else if (std::string(field.szKey) == "dMinGC" || std::string(field.szKey) == "dMaxGC")
            option = "--gc-content";
        else if (std::string(field.szKey) == "dMinTm" || std::string(field.szKey) == "dMaxTm")
            option = "--absolute";
        else if (std::string(field.szKey) == "dTmRange")
            option = "--best-within-a-range-of";
        double value = 0;
        std::string error;
        if (!ParseShown(field, it->second, value, error)) return option + ": " + error;
        field.pStore(doc, value);
        if (field.dialog == ParamDialog::ProbeScore) scoreGiven = true;
    }

    const auto exclusive = [](bool a, bool b, const char* x, const char* y) -> std::string {
        return a && b ? std::string(x) + " and " + y + " exclude each other." : std::string();
    };
    for (const std::string& clash :
         {exclusive(o.bOptimal, o.bSuboptimal, "--optimal", "--suboptimal"),
          exclusive(o.bGroups, o.bNoGroups, "--clustering-groups", "--no-clustering-groups"),
          exclusive(o.bAllSequences, !o.vSequences.empty(), "--all-sequences", "--sequences"),
          exclusive(!o.strTmRange.empty(), !o.vAbsolute.empty(), "--best-within-a-range-of", "--absolute"),
          exclusive(o.bCombined, !o.strSortOrder.empty(), "--pick-by-combined-score", "--pick-by-sorting-order"),
          exclusive(o.bAverage, o.bMinimum, "--score-average", "--score-minimum")})
        if (!clash.empty()) return clash;

    if (o.bOptimal) doc.bOptimal = 1;
    if (o.bSuboptimal) doc.bOptimal = 0;
    if (o.bGroups) doc.bClusterGroups = 1;
    if (o.bNoGroups) doc.bClusterGroups = 0;
    if (o.bAllSequences) doc.bAllSequences = 1;
    if (!o.vSequences.empty()) doc.bAllSequences = 0;
    if (!o.strTmRange.empty()) doc.bTmBestRange = 1;
    if (!o.vAbsolute.empty()) doc.bTmBestRange = 0;
    if (o.bCombined) doc.bCombinedScore = 1;
    if (!o.strSortOrder.empty()) {
        const int order = ParseSortOrder(o.strSortOrder);
        if (order < 0)
            return "--pick-by-sorting-order: give 0 to 5, or similarity, free-energy and contiguous-match in "
                   "the wanted order, separated by commas.";
        doc.bCombinedScore = 0;
        doc.iSortOrder = order;
    }
    if (o.bAverage) doc.bScoreAverage = 1;
    if (o.bMinimum) doc.bScoreAverage = 0;

    // Hybridisation conditions: any of them given, the report names them all.
    for (const std::string& key : ConditionKeys())
        if (o.mapRaw.count(key)) doc.bHybConditions = 1;
    if (doc.bHybConditions) {
        const std::string error = CheckCations(o.mapRaw, doc);
        if (!error.empty()) return error;
    }
    if (!o.strProbeStrand.empty()) {
        if (o.strProbeStrand != "sense" && o.strProbeStrand != "antisense")
            return "--probe-strand: give sense or antisense (not \"" + o.strProbeStrand + "\").";
        doc.bAntisense = o.strProbeStrand == "antisense" ? 1 : 0;
    }
    for (const auto& [szOption, pGiven, pStored] :
         {std::tuple<const char*, const std::string*, char*>{"probe-prefix", &o.strProbePrefix, doc.szProbePrefix},
          {"probe-suffix", &o.strProbeSuffix, doc.szProbeSuffix}}) {
        std::string error;
        const std::string bases = AddedBases(szOption, *pGiven, error);
        if (!error.empty()) return error;
        if (!pGiven->empty()) std::snprintf(pStored, kMaxAddedBases + 1, "%s", bases.c_str());
    }

    if (o.vGC.size() == 2 && std::lround(doc.dMinGC * 100) > std::lround(doc.dMaxGC * 100))
        return "--gc-content " + o.vGC[0] + " " + o.vGC[1] + ": give FROM not above TO, both from 0 to 100.";
    std::string error = ChosenValueRefusal(o, doc, -1);
    if (!error.empty()) return error;
    error = CheckSettingsOrder(doc);
    if (error.empty() && scoreGiven) error = CheckScoreOrder(doc, FairValues(doc));
    return error;
}

std::string CheckReportPlace(const DesignOptions& o) {
    // The report goes next to the gene file only when that is a file: standard input or a pipe
    // (whose name plus ".out" is no place for it) needs -o.
    if (o.strOutput.empty()) {
        struct stat info {};
        if (o.strGeneFile == "-")
            return "The gene file is read from standard input: give the report's path with -o.";
        if (stat(o.strGeneFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            return o.strGeneFile + " is not a regular file: give the report's path with -o.";
    }
    return std::string();
}

std::string ApplyRunSettings(const DesignOptions& o, CMirovelDoc& doc) {
    doc.runOptions.iThreads = o.iThreads > 0 ? o.iThreads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    doc.strOutputOverride = o.strOutput;
    doc.runOptions.bVerify = o.bVerify;
    // Where each gene's candidate positions were removed: for the audit file and the run summary.
    doc.runOptions.bAudit = true;
    // MIROVEL_SIMD forces the instruction set of the batch aligner, for diagnosis.
    if (const char* szSimd = std::getenv("MIROVEL_SIMD")) {
        const std::optional<SimdKernel> kernel = ParseSimdKernel(szSimd);
        if (!kernel) return std::string("MIROVEL_SIMD: give auto, portable, avx2 or avx512 (not \"") + szSimd + "\").";
        doc.runOptions.kernels.eSimdKernel = *kernel;
    }
    return std::string();
}

}  // namespace mirovel
