#include "core/ParamTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace mirovel {
namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kNoMin = 0.0, kNoMax = 0.0;

// A whole number read from an unsigned edit (up to 4294967295) kept in a signed 32-bit member.
std::int32_t AsInt32(double v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

int RoundPercent(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

#define SHOW(expr) [](const DesignParams& p) -> double { return static_cast<double>(expr); }
#define STORE(stmt) [](DesignParams& p, double v) { stmt; }

const std::vector<ParamField> kFields = {
    // Settings, in the order the dialog reads its controls back.
    {"iContMatchLimit", "Ma&ximum Contiguous Match:", "maximum-contiguous-match", ParamDialog::Settings,
     EditKind::Integer, true, 10, 128, false, SHOW(p.iContMatchLimit - 1),
     STORE(p.iContMatchLimit = static_cast<int>(v) + 1),
     "longest contiguous match allowed with a non-target gene"},
    {"dMaxSimilarity", "&Maximum Similarity (%):", "maximum-similarity", ParamDialog::Settings,
     EditKind::Integer, true, 20, 99, false, SHOW(static_cast<int>(p.dMaxSimilarity)),
     STORE(p.dMaxSimilarity = v), "maximum similarity (%) of a unique probe to a non-target gene"},
    {"iWordLength", "Wor&d Length:", "word-length", ParamDialog::Settings, EditKind::Integer, true, 3, 11,
     false, SHOW(p.iWordLength), STORE(p.iWordLength = static_cast<int>(v)),
     "word length of the word index (suboptimal similarity calculation)"},
    {"iMinGroupSimilarity", "Minimum  Similari&ty (%):", "minimum-similarity", ParamDialog::Settings,
     EditKind::Integer, true, 50, 100, false, SHOW(p.iMinGroupSimilarity),
     STORE(p.iMinGroupSimilarity = static_cast<int>(v)), "minimum similarity (%) within a group"},
    {"dMinFreeEnergy", "Minimum Free &Energy (KCal/Mol):", "minimum-free-energy", ParamDialog::Settings,
     EditKind::Number, true, -1000, 0, false, SHOW(p.dMinFreeEnergy), STORE(p.dMinFreeEnergy = v),
     "minimum duplex free energy (kcal/mol) with a non-target gene"},
    {"iSelfContMatch", "Contiguous Matc&h for Self Binding:", "contiguous-match-for-self-binding",
     ParamDialog::Settings, EditKind::Integer, true, 5, 20, false, SHOW(p.iSelfContMatch),
     STORE(p.iSelfContMatch = p.iSelfContMatchCopy = static_cast<int>(v)),
     "contiguous match for self binding (homopolymer and repeated-word length)"},
    {"iProbeLength", "Probe &Length:", "probe-length", ParamDialog::Settings, EditKind::Integer, true, 8, 128,
     false, SHOW(p.iProbeLength), STORE(p.iProbeLength = static_cast<int>(v)), "length of every probe (bases)"},
    {"iFirstSequence", "first sequence", "first-sequence", ParamDialog::Settings, EditKind::Unsigned, false,
     kNoMin, kNoMax, false, SHOW(p.iFirstSequence), STORE(p.iFirstSequence = AsInt32(v)),
     "first gene of the range (counted from 1)"},
    {"iLastSequence", "last sequence", "last-sequence", ParamDialog::Settings, EditKind::Unsigned, false,
     kNoMin, kNoMax, false, SHOW(p.iLastSequence), STORE(p.iLastSequence = AsInt32(v)),
     "last gene of the range (counted from 1)"},
    {"dMinGC", "% of &GC Content: (from)", "minimum-gc-content", ParamDialog::Settings, EditKind::Unsigned,
     true, 0, 100, false, SHOW(RoundPercent(p.dMinGC)), STORE(p.dMinGC = v * 0.01),
     "lower bound of the GC content of a probe (%)"},
    {"dMaxGC", "% of &GC Content: (to)", "maximum-gc-content", ParamDialog::Settings, EditKind::Unsigned, true,
     0, 100, false, SHOW(RoundPercent(p.dMaxGC)), STORE(p.dMaxGC = v * 0.01),
     "upper bound of the GC content of a probe (%)"},
    {"iGroupMinMaxContMatch", "Minimum of Maximum Contigu&ous Match to Sequences:",
     "minimum-of-maximum-contiguous-match-to-sequences", ParamDialog::Settings, EditKind::Unsigned, true,
     0, 128, false, SHOW(p.iGroupMinMaxContMatch), STORE(p.iGroupMinMaxContMatch = AsInt32(v)),
     "contiguous-match limit of the group design"},
    {"dMaxSingleBase", "Maximum % o&f A Single Base:", "maximum-percent-of-a-single-base",
     ParamDialog::Settings, EditKind::Unsigned, true, 0, 100, false, SHOW(RoundPercent(p.dMaxSingleBase)),
     STORE(p.dMaxSingleBase = v * 0.01), "maximum share of a single base in a probe (%)"},
    {"dMaxTm", "A&bsolute (to) \xC2\xB0""C", "maximum-tm", ParamDialog::Settings, EditKind::Number, false, kNoMin,
     kNoMax, false, SHOW(p.dMaxTm), STORE(p.dMaxTm = v), "upper melting-temperature bound (absolute selection)"},
    {"dMinTm", "A&bsolute (from) \xC2\xB0""C", "minimum-tm", ParamDialog::Settings, EditKind::Number, false,
     kNoMin, kNoMax, false, SHOW(p.dMinTm), STORE(p.dMinTm = v),
     "lower melting-temperature bound (absolute selection)"},
    {"dTmRange", "Best &Within a Range of  \xC2\xB0""C", "tm-range", ParamDialog::Settings, EditKind::Number,
     true, 0, 100, false, SHOW(p.dTmRange), STORE(p.dTmRange = v),
     "width of the best melting-temperature window (degrees C)"},
    {"iMaxProbesPerTarget", "Maximum &Number of Probes Per Target:", "maximum-number-of-probes-per-target",
     ParamDialog::Settings, EditKind::Unsigned, true, 1, 1000000, false, SHOW(p.iMaxProbesPerTarget),
     STORE(p.iMaxProbesPerTarget = AsInt32(v)), "maximum number of probes kept per target"},
    {"iMaxProbeSimilarity", "Maximum Similarity (%) Between P&robes for a Target:",
     "maximum-similarity-between-probes-for-a-target", ParamDialog::Settings, EditKind::Unsigned, true, 0, 100,
     false, SHOW(p.iMaxProbeSimilarity), STORE(p.iMaxProbeSimilarity = AsInt32(v)),
     "maximum similarity (%) between probes kept for one target"},
    {"dGroupMaxMinFreeEnergy", "Maximum of Minimum &Free Energy:", "maximum-of-minimum-free-energy",
     ParamDialog::Settings, EditKind::Number, false, kNoMin, kNoMax, false, SHOW(p.dGroupMaxMinFreeEnergy),
     STORE(p.dGroupMaxMinFreeEnergy = v), "free-energy limit of the group design (kcal/mol)"},
    // Hybridisation conditions of the melting temperature (Settings: "Hybridization Conditions").
    {"dSodium", "Na+ (mM):", "sodium", ParamDialog::Settings, EditKind::Number, true, 0, 5000, false,
     SHOW(p.dSodium), STORE(p.dSodium = v),
     "monovalent cations (mM) of the hybridisation, for the melting temperature (salt correction of Owczarzy "
     "2004, 2008 with Mg2+; 1000: none)"},
    {"dMagnesium", "Mg2+ (mM):", "magnesium", ParamDialog::Settings, EditKind::Number, true, 0, 1000, false,
     SHOW(p.dMagnesium), STORE(p.dMagnesium = v), "Mg2+ (mM) of the hybridisation, for the melting temperature"},
    {"dFormamide", "Formamide (%):", "formamide", ParamDialog::Settings, EditKind::Number, true, 0, 100, false,
     SHOW(p.dFormamide), STORE(p.dFormamide = v),
     "formamide (%) of the hybridisation: the melting temperature is 0.65 degrees C lower per percent"},
    {"dProbeConc", "Probe Concentrat&ion (nM):", "probe-concentration", ParamDialog::Settings, EditKind::Number, true,
     0.001, 1000000, false, SHOW(p.dProbeConc), STORE(p.dProbeConc = v),
     "probe strand concentration (nM), for the melting temperature"},
    {"dTargetConc", "Target Concentration (nM):", "target-concentration", ParamDialog::Settings, EditKind::Number,
     true, 0, 1000000, false, SHOW(p.dTargetConc), STORE(p.dTargetConc = v),
     "target strand concentration (nM), for the melting temperature"},

    // Probe Score.
    {"dScoreFair", "Fair", "score-fair", ParamDialog::ProbeScore, EditKind::Number, true, 0, 1, false,
     SHOW(p.dScoreFair), STORE(p.dScoreFair = v), "score of the Fair level"},
    {"dScoreGood", "Good", "score-good", ParamDialog::ProbeScore, EditKind::Number, true, 0, 1, false,
     SHOW(p.dScoreGood), STORE(p.dScoreGood = v), "score of the Good level"},
    {"iContMatchGood", "Contiguous Match: Good", "contiguous-match-good", ParamDialog::ProbeScore,
     EditKind::Integer, true, 0, 128, false, SHOW(p.iContMatchGood), STORE(p.iContMatchGood = static_cast<int>(v)),
     "contiguous match at the Good level"},
    {"iContMatchBest", "Contiguous Match: Best", "contiguous-match-best", ParamDialog::ProbeScore,
     EditKind::Integer, true, 0, 128, false, SHOW(p.iContMatchBest), STORE(p.iContMatchBest = static_cast<int>(v)),
     "contiguous match at the Best level"},
    {"iSimilarityGood", "Similarity (%): Good", "similarity-good", ParamDialog::ProbeScore, EditKind::Integer,
     true, 0, 100, false, SHOW(p.iSimilarityGood), STORE(p.iSimilarityGood = static_cast<int>(v)),
     "similarity (%) at the Good level"},
    {"iSimilarityBest", "Similarity (%): Best", "similarity-best", ParamDialog::ProbeScore, EditKind::Integer,
     true, 0, 100, false, SHOW(p.iSimilarityBest), STORE(p.iSimilarityBest = static_cast<int>(v)),
     "similarity (%) at the Best level"},
    {"dSimilarityWeight", "Similarity (%): Weight", "similarity-weight", ParamDialog::ProbeScore,
     EditKind::Integer, true, 0, kMaxDouble, true, SHOW(static_cast<long long>(p.dSimilarityWeight)),
     STORE(p.dSimilarityWeight = v), "weight of the similarity score (whole number)"},
    {"dFreeEnergyGood", "Free &Energy (KCal/Mol): Good", "free-energy-good", ParamDialog::ProbeScore,
     EditKind::Number, true, -1000, 1000, false, SHOW(p.dFreeEnergyGood), STORE(p.dFreeEnergyGood = v),
     "free energy at the Good level"},
    {"iFreeEnergyBest", "Free &Energy (KCal/Mol): Best", "free-energy-best", ParamDialog::ProbeScore,
     EditKind::Number, true, -1000, 1000, false, SHOW(p.iFreeEnergyBest),
     STORE(p.iFreeEnergyBest = static_cast<int>(std::trunc(v))), "free energy at the Best level (truncated)"},
    {"dFreeEnergyWeight", "Free &Energy (KCal/Mol): Weight", "free-energy-weight", ParamDialog::ProbeScore,
     EditKind::Number, true, 0, kMaxDouble, false, SHOW(p.dFreeEnergyWeight), STORE(p.dFreeEnergyWeight = v),
     "weight of the free-energy score"},
    {"dContMatchWeight", "Contiguous Match: Weight", "contiguous-match-weight", ParamDialog::ProbeScore,
     EditKind::Number, true, 0, kMaxDouble, false, SHOW(p.dContMatchWeight), STORE(p.dContMatchWeight = v),
     "weight of the contiguous-match score"},
    {"iDistanceGood", "Distance: Good", "distance-good", ParamDialog::ProbeScore, EditKind::Integer, true, 0,
     2147483647, false, SHOW(p.iDistanceGood), STORE(p.iDistanceGood = static_cast<int>(v)),
     "distance between probes at the Good level"},
    {"iDistanceBest", "Distance: Best", "distance-best", ParamDialog::ProbeScore, EditKind::Integer, true, 0,
     2147483647, false, SHOW(p.iDistanceBest), STORE(p.iDistanceBest = static_cast<int>(v)),
     "distance between probes at the Best level"},
    {"dDistanceWeight", "Distance: Weight", "distance-weight", ParamDialog::ProbeScore, EditKind::Number, true, 0,
     kMaxDouble, false, SHOW(p.dDistanceWeight), STORE(p.dDistanceWeight = v), "weight of the distance score"},
};

#undef SHOW
#undef STORE

std::string FormatBound(const ParamField& field, double v) {
    char buffer[64];
    if (field.kind == EditKind::Number || field.bRangeAsNumber)
        std::snprintf(buffer, sizeof buffer, "%.15g", v);
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    return buffer;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

const std::vector<ParamField>& ParamFields() { return kFields; }

const ParamField* FindParamField(const std::string& strKey) {
    for (const ParamField& field : kFields)
        if (strKey == field.szKey) return &field;
    return nullptr;
}

std::string FormatShown(const ParamField& field, double dValue) {
    char buffer[64];
    if (field.kind == EditKind::Number)
        std::snprintf(buffer, sizeof buffer, "%.15g", dValue);
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(dValue));
    return buffer;
}

std::string FormatShown(const ParamField& field, const DesignParams& params) {
    return FormatShown(field, field.pShow(params));
}

std::string RangeMessage(const ParamField& field) {
    const bool number = field.kind == EditKind::Number || field.bRangeAsNumber;
    return std::string(number ? "Please enter a number between " : "Please enter an integer between ") +
           FormatBound(field, field.dMin) + " and " + FormatBound(field, field.dMax) + ".";
}

bool ParseShown(const ParamField& field, const std::string& strText, double& dValue, std::string& strError) {
    std::size_t b = 0, e = strText.size();
    while (b < e && IsSpace(strText[b])) ++b;
    while (e > b && IsSpace(strText[e - 1])) --e;
    const std::string text = strText.substr(b, e - b);
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (field.kind == EditKind::Number) {
        const double v = std::strtod(begin, &end);
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
            strError = "Please enter a number.";
            return false;
        }
        dValue = v;
    } else {
        const bool unsignedEdit = field.kind == EditKind::Unsigned;
        const long long v = std::strtoll(begin, &end, 10);
        const bool bad = text.empty() || *end != '\0' || errno == ERANGE || (unsignedEdit && text[0] == '-') ||
                         v < -2147483648LL || v > (unsignedEdit ? 4294967295LL : 2147483647LL);
        if (bad) {
            strError = unsignedEdit ? "Please enter a positive integer." : "Please enter an integer.";
            return false;
        }
        dValue = static_cast<double>(v);
    }
    if (field.bRanged && (dValue < field.dMin || dValue > field.dMax)) {
        strError = RangeMessage(field);
        return false;
    }
    return true;
}

std::string CheckSettingsOrder(const DesignParams& p) {
    const auto minGC = static_cast<unsigned>(RoundPercent(p.dMinGC));
    const auto maxGC = static_cast<unsigned>(RoundPercent(p.dMaxGC));
    const auto first = static_cast<unsigned>(p.iFirstSequence);
    const auto last = static_cast<unsigned>(p.iLastSequence);
    if (maxGC < minGC || last < first) return "Invalid settings. Please change values or press Cancel";
    return std::string();
}

std::optional<ChosenValueFault> CheckChosenValues(const DesignParams& p, int nGenes) {
    if (!p.bAllSequences) {
        // The members are signed: a number past 2147483647 given to an unsigned edit wraps below 1.
        const long long last = nGenes >= 0 ? nGenes : 2147483647LL;
        const bool inRange = p.iFirstSequence >= 1 && p.iLastSequence >= 1 && p.iFirstSequence <= last &&
                             p.iLastSequence <= last && p.iFirstSequence <= p.iLastSequence;
        if (!inRange) {
            const std::string key = p.iFirstSequence >= 1 && p.iFirstSequence <= last ? "iLastSequence" : "iFirstSequence";
            std::string text = "Please enter sequences from 1 to " + std::to_string(last) +
                               ", the first not after the last";
            if (nGenes >= 0) text += " (the gene file has " + std::to_string(nGenes) + (nGenes == 1 ? " gene)" : " genes)");
            return ChosenValueFault{FindParamField(key), text + "."};
        }
    }
    if (!p.bTmBestRange && p.dMinTm > p.dMaxTm)
        return ChosenValueFault{FindParamField("dMinTm"),
                                "Please enter melting temperatures with the lower bound not above the upper one."};
    return std::nullopt;
}

ScoreFairValues FairValues(const DesignParams& p) {
    ScoreFairValues fair;
    fair.iContMatch = p.iContMatchLimit - 1;
    fair.iSimilarity = static_cast<int>(p.dMaxSimilarity);
    fair.dFreeEnergy = p.dMinFreeEnergy;
    fair.iDistance = p.iProbeLength - (p.iMaxProbeSimilarity * p.iProbeLength) / 100;
    return fair;
}

std::string CheckScoreOrder(const DesignParams& p, const ScoreFairValues& fair) {
    const double best = 1.0;
    const bool ok = 0 < p.dScoreFair && p.dScoreFair < p.dScoreGood && p.dScoreGood < best &&
                    fair.iContMatch > p.iContMatchGood && p.iContMatchGood > p.iContMatchBest &&
                    p.iContMatchBest > 0 && fair.iSimilarity > p.iSimilarityGood &&
                    p.iSimilarityGood > p.iSimilarityBest && p.iSimilarityBest >= 0 &&
                    fair.dFreeEnergy < p.dFreeEnergyGood && p.dFreeEnergyGood < p.iFreeEnergyBest &&
                    fair.iDistance < p.iDistanceGood && p.iDistanceGood < p.iDistanceBest &&
                    p.dFreeEnergyWeight >= 0 && p.dContMatchWeight >= 0 && p.dSimilarityWeight >= 0 &&
                    p.dDistanceWeight >= 0;
    return ok ? std::string() : "Invalid settings. Please change values or press Cancel.";
}

const char* const kSortCriterionNames[3] = {"Similarity", "Free Energy", "Contiguous Match"};
const int kSortPermutations[6][3] = {
    {kSortSimilarity, kSortFreeEnergy, kSortContMatch}, {kSortSimilarity, kSortContMatch, kSortFreeEnergy},
    {kSortFreeEnergy, kSortContMatch, kSortSimilarity}, {kSortFreeEnergy, kSortSimilarity, kSortContMatch},
    {kSortContMatch, kSortSimilarity, kSortFreeEnergy}, {kSortContMatch, kSortFreeEnergy, kSortSimilarity},
};

int SortOrderOf(const int permutation[3]) {
    for (int order = 0; order < 6; ++order)
        if (kSortPermutations[order][0] == permutation[0] && kSortPermutations[order][1] == permutation[1] &&
            kSortPermutations[order][2] == permutation[2])
            return order;
    return -1;
}

}  // namespace mirovel
