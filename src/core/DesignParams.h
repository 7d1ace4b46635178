// The design parameters with their defaults. The document holds them (it derives from this
// struct); the dialogs and the command line edit copies of them; a run reads them. The Probe Score
// dialog's fields (dScoreFair .. dScoreBest) weigh the combined score; docs/GLOSSARY.md has every
// field.
#pragma once

#include <cstdint>

namespace mirovel {

// Most bases --probe-prefix and --probe-suffix take, each.
constexpr int kMaxAddedBases = 200;

struct DesignParams {
    // word length of the word-hit screening (screened variant)
    std::int32_t iWordLength = 5;
    // shortest exact stretch shared with another gene that rejects a probe (the dialog shows one less)
    std::int32_t iContMatchLimit = 16;
    // percent: a group member is at most L - L x this / 100 edits from the probe
    std::int32_t iMinGroupSimilarity = 96;
    // percent: a non-target may be at most this similar to a unique probe
    double dMaxSimilarity = 85.0;
    // word length of the repeated-word filter; always equal to iSelfContMatch (one dialog field)
    std::int32_t iSelfContMatchCopy = 8;
    // a duplex with a non-target more stable (lower) than this rejects a probe
    double dMinFreeEnergy = -30.0;
    // every group member must bind at least this strongly (at most this free energy)
    double dGroupMaxMinFreeEnergy = -30.0;
    // 1: exhaustive similarity check against every other gene; 0: screened by word hits
    std::uint8_t bOptimal = 0;
    // design group probes for genes without unique probes
    std::int32_t bClusterGroups = 1;
    // a group member must share at least this long an exact stretch with the probe
    std::int32_t iGroupMinMaxContMatch = 35;
    // L, the probe length
    std::int32_t iProbeLength = 50;
    // fraction: most of one base in a probe
    double dMaxSingleBase = 0.5;
    // fraction: GC content bounds of a probe
    double dMaxGC = 0.8;
    double dMinGC = 0.2;
    // length of the single-base runs the filter rejects
    std::int32_t iSelfContMatch = 8;
    // design every gene; 0: only genes iFirstSequence .. iLastSequence (counted from 1)
    std::uint8_t bAllSequences = 1;
    std::int32_t iFirstSequence = 0;
    std::int32_t iLastSequence = 0;
    // percent: two probes of one gene at most this similar
    std::int32_t iMaxProbeSimilarity = 85;
    // width of the best melting-temperature window (bTmBestRange), else the absolute bounds
    double dTmRange = 10.0;
    double dMinTm = 85.0;
    double dMaxTm = 95.0;
    std::uint8_t bTmBestRange = 1;
    // picking order of the three criteria (0-5) when bCombinedScore is 0
    std::int32_t iSortOrder = 0;
    // probes kept per gene or group
    std::int32_t iMaxProbesPerTarget = 20;
    // pick by the combined score of the Probe Score dialog
    std::uint8_t bCombinedScore = 1;
    double dScoreFair = 0.5;
    double dScoreGood = 0.8;
    std::int32_t iContMatchGood = 12;
    std::int32_t iContMatchBest = 10;
    std::int32_t iSimilarityGood = 65;
    std::int32_t iSimilarityBest = 40;
    double dFreeEnergyGood = 0.0;
    std::int32_t iFreeEnergyBest = 30;
    std::int32_t iDistanceGood = 50;
    std::int32_t iDistanceBest = 100;
    double dFreeEnergyWeight = 1.0;
    double dContMatchWeight = 1.0;
    double dSimilarityWeight = 1.0;
    double dDistanceWeight = 1.0;
    std::uint8_t bScoreAverage = 1;
    double dScoreBest = 1.0;

    // Hybridisation conditions of every melting temperature (thermo/MeltingTemp.h): monovalent
    // cations and Mg2+ (mM), formamide (%), probe and target strand concentrations (nM). The
    // defaults are the one fixed condition of earlier versions (1 M Na+, where the salt correction
    // is zero; no formamide; 500 nM of each strand).
    double dSodium = 1000.0;
    double dMagnesium = 0.0;
    double dFormamide = 0.0;
    double dProbeConc = 500.0;
    double dTargetConc = 500.0;
    // 1: conditions were chosen (an option given, or set in the dialog): the report names them
    std::uint8_t bHybConditions = 0;
    // 1: every probe is the reverse complement of its target stretch (antisense); 0: the stretch
    std::uint8_t bAntisense = 0;
    // Bases written before and after every probe (A, C, G, T; NUL-terminated, empty by default)
    char szProbePrefix[kMaxAddedBases + 1] = {};
    char szProbeSuffix[kMaxAddedBases + 1] = {};
};

}  // namespace mirovel
