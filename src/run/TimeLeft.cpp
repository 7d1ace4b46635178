#include "run/TimeLeft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mirovel {

CTimeLeft::CTimeLeft(std::vector<std::uint64_t> vLengths) : nGenes(static_cast<int>(vLengths.size())) {
    vPrefix.assign(vLengths.size() + 1, 0);
    for (std::size_t g = 0; g < vLengths.size(); ++g) vPrefix[g + 1] = vPrefix[g] + vLengths[g];
}

std::vector<std::uint64_t> CTimeLeft::Lengths(const std::vector<GeneRecord>& vGenes, std::int32_t iFirst,
                                              std::int32_t iEnd) {
    std::vector<std::uint64_t> vLengths(vGenes.size(), 0);
    for (std::size_t g = 0; g < vGenes.size(); ++g) {
        const std::int32_t i = static_cast<std::int32_t>(g);
        if (i >= iFirst && i < iEnd) vLengths[g] = vGenes[g].vSequence.size();
    }
    return vLengths;
}

void CTimeLeft::Note(int iCurrentGene, double dSeconds) {
    if (iCurrentGene == iLast) return;
    if (iCurrentGene >= 0 && iCurrentGene < nGenes) {
        // Back below the last gene shown after the unique pass: the group pass has begun.
        const bool bNewPass = ePhase == RunPhase::kStarting || ePhase == RunPhase::kFinishing ||
                              (ePhase == RunPhase::kUniquePass && iCurrentGene < iLast);
        if (bNewPass) {
            ePhase = ePhase == RunPhase::kStarting ? RunPhase::kUniquePass : RunPhase::kGroupPass;
            // The pass began when the last phase ended (the unique pass: when the indexes were done,
            // which is when its first gene shows).
            dPassStart = ePhase == RunPhase::kUniquePass ? dSeconds : dLastNote;
            dShareBefore = 0;
        }
    } else if (iCurrentGene == nGenes) {
        ePhase = RunPhase::kFinishing;
    } else if (iCurrentGene > nGenes) {
        ePhase = RunPhase::kComplete;
    }
    iLast = iCurrentGene;
    dLastNote = dSeconds;
}

void CTimeLeft::Replaying(bool bOn, double dSeconds) {
    bReplaying = bOn;
    if (bOn || (ePhase != RunPhase::kUniquePass && ePhase != RunPhase::kGroupPass) || vPrefix.back() == 0) return;
    dShareBefore = static_cast<double>(vPrefix[static_cast<std::size_t>(iLast) + 1]) / static_cast<double>(vPrefix.back());
    dPassStart = dSeconds;
}

double CTimeLeft::PassShare() const {
    if (ePhase == RunPhase::kComplete) return 1.0;
    if ((ePhase != RunPhase::kUniquePass && ePhase != RunPhase::kGroupPass) || vPrefix.back() == 0) return 0.0;
    return static_cast<double>(vPrefix[static_cast<std::size_t>(iLast)]) / static_cast<double>(vPrefix.back());
}

double CTimeLeft::SecondsLeft(double dSeconds) const {
    if (ePhase == RunPhase::kComplete) return 0.0;
    if (bReplaying) return -1.0;
    const double dShare = PassShare();
    const double dDone = dShare - dShareBefore;  // by this run
    if (dDone <= 0.0) return -1.0;
    const double dSpent = std::max(dSeconds - dPassStart, 0.0);
    return dSpent * (1.0 - dShare) / dDone;
}

std::string DurationText(double dSeconds) {
    const long long s = std::max(0LL, static_cast<long long>(std::llround(dSeconds)));
    char buffer[48];
    if (s < 60)
        std::snprintf(buffer, sizeof buffer, "%lld s", s);
    else if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld min %02lld s", s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", s / 3600, (s / 60) % 60);
    return buffer;
}

std::string ElapsedAndLeftText(const CTimeLeft& estimate, double dSeconds) {
    std::string text = "elapsed " + DurationText(dSeconds);
    const double dLeft = estimate.SecondsLeft(dSeconds);
    if (dLeft >= 0.0 && estimate.Phase() != RunPhase::kComplete) {
        text += ", about " + DurationText(dLeft) + " left";
        if (estimate.Phase() == RunPhase::kUniquePass) text += " in the unique pass";
    }
    return text;
}

}  // namespace mirovel
