// Scores of a probe for picking by combined score: one piecewise-linear score per criterion
// (similarity, contiguous match, free energy, distance to the probes already picked) and their
// combination by weighted average or minimum. The unique-probe picking and the group probe design
// share them.
#pragma once

#include <cstdint>

#include "core/DesignParams.h"

namespace mirovel {

// Piecewise-linear score through (fair, dScoreFair), (good, dScoreGood), (best, dScoreBest). The
// levels may increase (fair < best: higher values are better) or decrease (fair > best).
double LevelScore(const DesignParams& params, double fair, double good, double best, double value);

// The criterion scores combined into the specificity score: weighted average or minimum.
double CombineSpecScore(const DesignParams& params, double contMatchScore, double similarityScore,
                        double freeEnergyScore);

// The specificity score and the distance score combined into the final score.
double CombineFinalScore(const DesignParams& params, double specScore, double distanceScore);

// Level scores of the four criteria at the record's values, with the levels of the parameters.
// L is the probe length.
double SimilarityScore(const DesignParams& params, std::int32_t iMinDistance);
double ContMatchScore(const DesignParams& params, std::int32_t iMaxContMatch);
double FreeEnergyScore(const DesignParams& params, double dFreeEnergy);
double DistanceScore(const DesignParams& params, std::int32_t iPickDistance);

// Orders scores from high to low with NaN (all weights 0) below every number, so that sorting
// by it is a strict weak ordering whatever the scores are.
inline bool ScoreAbove(double a, double b) {
    if (a != a) return false;  // NaN is never above anything
    if (b != b) return true;   // any number is above NaN
    return a > b;
}

}  // namespace mirovel
