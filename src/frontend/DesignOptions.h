// The options of the design command, shared by `mirovel design` and the cluster program: the
// option table (every design parameter, the pair and radio options, run settings) and the step
// that applies the parsed options to a document's parameters.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace mirovel {

class CMirovelDoc;
struct DesignParams;

// Exit statuses of the design command.
constexpr int kExitOk = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

struct DesignOptions {
    std::string strGeneFile;
    std::string strOutput;
    int iThreads = 0;
    bool bQuiet = false;
    bool bVerbose = false;
    std::map<std::string, std::string> mapRaw;  // field key -> text as given
    std::vector<std::string> vSequences, vGC, vAbsolute;
    std::string strTmRange;
    std::string strSortOrder;
    bool bOptimal = false, bSuboptimal = false;
    bool bGroups = false, bNoGroups = false;
    bool bAllSequences = false;
    bool bCombined = false;
    bool bAverage = false, bMinimum = false;
    // --probe-strand sense|antisense, --probe-prefix SEQ, --probe-suffix SEQ, as given
    std::string strProbeStrand, strProbePrefix, strProbeSuffix;
    bool bVerify = false;  // --verify: the kept probes verified with the exhaustive measures
};

// Most worker threads --threads accepts.
constexpr int kMaxThreads = 1024;

// Adds the gene file argument and every design option to the (sub)command design, storing into o.
void AddDesignOptions(CLI::App& design, DesignOptions& o);

// Applies the options to the document's parameters, in the order the Settings dialog reads its
// controls; returns the first failure as "--option: message", or empty.
std::string ApplyOptions(DesignOptions& o, CMirovelDoc& doc);

// The refusal of a gene range (--sequences) or of absolute melting-temperature bounds (--absolute)
// that do not fit together or, with nGenes >= 0, the gene file: the option, the values given and
// the allowed range; empty when they fit (CheckChosenValues, core/ParamTable.h).
std::string ChosenValueRefusal(const DesignOptions& o, const DesignParams& params, int nGenes);

// ChosenValueRefusal against the genes of the document's gene file, once it is read.
std::string CheckSequenceRange(const DesignOptions& o, const CMirovelDoc& doc);

// Sets the run settings beyond the parameters: worker threads (all cores when not given), the
// report path chosen with --output, --verify, and the aligner kernel forced by MIROVEL_SIMD. Returns the
// failure message, or empty.
std::string ApplyRunSettings(const DesignOptions& o, CMirovelDoc& doc);

// The keys of the hybridisation-condition fields (--sodium, --magnesium, --formamide,
// --probe-concentration, --target-concentration).
const std::vector<std::string>& ConditionKeys();

// The condition options alone, for commands without the other design options (`mirovel tm`):
// adds them storing the text given by field key, and applies them to params (every value in its
// range, and some cation; the first failure as "--option: message", or empty).
void AddConditionOptions(CLI::App& command, std::map<std::string, std::string>& mapRaw);
std::string ApplyConditionOptions(const std::map<std::string, std::string>& mapRaw, DesignParams& params);

// The bases of --probe-prefix or --probe-suffix in upper case, or the refusal naming the option,
// the letters allowed and the longest sequence taken (strError set, the result empty).
std::string AddedBases(const char* szOption, const std::string& strGiven, std::string& strError);

// Notes for stderr on what the parameters imply (probes longer than the nearest-neighbour values
// are measured on), one per line; empty when none.
std::string DesignNotes(const DesignParams& params);

// The design's report needs a place: a gene file read from standard input ("-") or from another
// file that is not a regular one (a pipe, a device) needs -o. The refusal, or empty.
std::string CheckReportPlace(const DesignOptions& o);

}  // namespace mirovel
