// The design parameters with their defaults. The document holds them (it derives from this
// struct); the dialogs and the command line edit copies of them.
#pragma once

#include <cstdint>

namespace mirovel {

struct DesignParams {
    std::int32_t iWordLength = 5;
    std::int32_t iContMatchLimit = 16;
    std::int32_t iMinGroupSimilarity = 96;
    double dMaxSimilarity = 85.0;
    std::int32_t iSelfContMatchCopy = 8;
    double dMinFreeEnergy = -30.0;
    double dGroupMaxMinFreeEnergy = -30.0;
    std::uint8_t bOptimal = 0;
    std::int32_t bClusterGroups = 1;
    std::int32_t iGroupMinMaxContMatch = 35;
    std::int32_t iProbeLength = 50;
    double dMaxSingleBase = 0.5;
    double dMaxGC = 0.8;
    double dMinGC = 0.2;
    std::int32_t iSelfContMatch = 8;
    std::uint8_t bAllSequences = 1;
    std::int32_t iFirstSequence = 0;
    std::int32_t iLastSequence = 0;
    std::int32_t iMaxProbeSimilarity = 85;
    double dTmRange = 10.0;
    double dMinTm = 85.0;
    double dMaxTm = 95.0;
    std::uint8_t bTmBestRange = 1;
    std::int32_t iSortOrder = 0;
    std::int32_t iMaxProbesPerTarget = 20;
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

};

}  // namespace mirovel
