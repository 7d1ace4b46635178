#include "design/ProbeScore.h"

namespace mirovel {

double LevelScore(const DesignParams& params, double fair, double good, double best, double value) {
    const double F = fair, G = good, B = best, v = value;
    const double sFair = params.dScoreFair, sGood = params.dScoreGood, sBest = params.dScoreBest;
    // Strictly between fair and good, then strictly between good and best: the straight lines.
    if ((F < v && v < G) || (G < v && v < F)) return sFair + (sGood - sFair) * (v - F) / (G - F);
    if ((G < v && v < B) || (B < v && v < G)) return sBest + (sGood - sBest) * (v - B) / (G - B);
    // At or beyond fair, away from best.
    if ((F < B && v <= F) || (F > B && v >= F)) return sFair;
    // At or beyond best, away from fair.
    if ((F <= B && v >= B) || (F > B && v <= B)) return sBest;
    if (v == G) return sGood;
    return 0.0;
}

double CombineSpecScore(const DesignParams& params, double c, double s, double e) {
    const double wC = params.dContMatchWeight, wS = params.dSimilarityWeight, wE = params.dFreeEnergyWeight;
    if (params.bScoreAverage) return (e * wE + c * wC + s * wS) / (wE + wS + wC);
    double m = c;
    if (s < m) m = s;
    if (e < m) m = e;
    return m;
}

double CombineFinalScore(const DesignParams& params, double p, double d) {
    const double wC = params.dContMatchWeight, wS = params.dSimilarityWeight, wE = params.dFreeEnergyWeight;
    const double wD = params.dDistanceWeight;
    if (params.bScoreAverage) return (p * (wE + wC + wS) + d * wD) / (wE + wD + wC + wS);
    return d < p ? d : p;
}

double SimilarityScore(const DesignParams& params, std::int32_t iMinDistance) {
    const double L = params.iProbeLength;
    const double similarity = 100.0 * (L - iMinDistance) / L;
    return LevelScore(params, static_cast<double>(static_cast<std::int32_t>(params.dMaxSimilarity)),
                      params.iSimilarityGood, params.iSimilarityBest, similarity);
}

double ContMatchScore(const DesignParams& params, std::int32_t iMaxContMatch) {
    return LevelScore(params, params.iContMatchLimit, params.iContMatchGood, params.iContMatchBest,
                      iMaxContMatch);
}

double FreeEnergyScore(const DesignParams& params, double dFreeEnergy) {
    return LevelScore(params, params.dMinFreeEnergy, params.dFreeEnergyGood, params.iFreeEnergyBest,
                      dFreeEnergy);
}

double DistanceScore(const DesignParams& params, std::int32_t iPickDistance) {
    // Fair distance in integers: (100 - S) x L / 100, truncated (7 for 85 % and 50 bases).
    const std::int32_t fair = (100 - params.iMaxProbeSimilarity) * params.iProbeLength / 100;
    return LevelScore(params, fair, params.iDistanceGood, params.iDistanceBest, iPickDistance);
}

}  // namespace mirovel
