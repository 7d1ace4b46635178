#include "thermo/MeltingTemp.h"

#include <algorithm>
#include <cmath>

namespace mirovel {
namespace {

// Index of a letter in the order A, T, G, C; -1 for anything else.
int LetterIndex(char c) {
    switch (c) {
        case 'A': case 'a': return 0;
        case 'T': case 't': return 1;
        case 'G': case 'g': return 2;
        case 'C': case 'c': return 3;
        default: return -1;
    }
}

// Pair terms by [first][second] letter, order A, T, G, C (read 5' to 3' on the probe).
constexpr double kPairH[4][4] = {
    {-7.9, -7.2, -7.8, -8.4},   // AA AT AG AC
    {-7.2, -7.9, -8.5, -8.2},   // TA TT TG TC
    {-8.2, -8.4, -8.0, -9.8},   // GA GT GG GC
    {-8.5, -7.8, -10.6, -8.0},  // CA CT CG CC
};
constexpr double kPairS[4][4] = {
    {-22.2, -20.4, -21.0, -22.4},
    {-21.3, -22.2, -22.7, -22.2},
    {-22.2, -22.4, -19.9, -24.4},
    {-22.7, -21.0, -27.2, -19.9},
};

void AddEnd(int letter, double& dH, double& dS) {
    if (letter == 0 || letter == 1) {
        dH += 2.3;
        dS += 4.1;
    } else if (letter == 2 || letter == 3) {
        dH += 0.1;
        dS += -2.8;
    }
}

}  // namespace

HybConditions ConditionsOf(const DesignParams& p) {
    HybConditions c;
    c.dSodium = p.dSodium;
    c.dMagnesium = p.dMagnesium;
    c.dFormamide = p.dFormamide;
    c.dProbeConc = p.dProbeConc;
    c.dTargetConc = p.dTargetConc;
    return c;
}

double SaltCorrection(const HybConditions& c, double dGC, std::size_t nBases) {
    // Owczarzy et al. 2008, Biochemistry 47:5336, as Biopython's salt_correction(method=7) takes it.
    const double mon = c.dSodium * 1e-3;  // M
    const double mg = c.dMagnesium * 1e-3;
    double a = 3.92, b = -0.911, cc = 6.26, d = 1.42, e = -48.2, f = 52.5, g = 8.31;
    if (c.dSodium > 0) {
        const double ratio = std::sqrt(mg) / mon;
        const double lnMon = std::log(mon);
        // Monovalent cations dominate: Owczarzy et al. 2004 (no term at 1 M).
        if (ratio < 0.22) return (4.29 * dGC - 3.95) * 1e-5 * lnMon + 9.40e-6 * lnMon * lnMon;
        if (ratio < 6.0) {
            a = 3.92 * (0.843 - 0.352 * std::sqrt(mon) * lnMon);
            d = 1.42 * (1.279 - 4.03e-3 * lnMon - 8.03e-3 * lnMon * lnMon);
            g = 8.31 * (0.486 - 0.258 * lnMon + 5.25e-3 * lnMon * lnMon * lnMon);
        }
    }
    const double lnMg = std::log(mg);
    const double n = static_cast<double>(nBases);
    return (a + b * lnMg + dGC * (cc + d * lnMg) + (1.0 / (2.0 * (n - 1.0))) * (e + f * lnMg + g * lnMg * lnMg)) * 1e-5;
}

double SequenceTm(const std::string& strText, const HybConditions& c) {
    if (strText.empty()) return 0.0;  // never asked for: probes have at least 8 bases
    double dH = 0.0;
    double dS = 0.0;
    for (std::size_t i = 0; i + 1 < strText.size(); ++i) {
        const int a = LetterIndex(strText[i]);
        const int b = LetterIndex(strText[i + 1]);
        if (a < 0 || b < 0) continue;
        dH += kPairH[a][b];
        dS += kPairS[a][b];
    }
    AddEnd(LetterIndex(strText.front()), dH, dS);
    AddEnd(LetterIndex(strText.back()), dH, dS);
    // The strand term: the higher concentration less half the lower (500 and 500 nM: 2.5e-7 M, the
    // value of earlier versions to the last bit, as 250 / 1e9 is the double nearest 2.5e-7).
    const double ct = (std::max(c.dProbeConc, c.dTargetConc) - std::min(c.dProbeConc, c.dTargetConc) / 2.0) / 1e9;
    double tm = 1000.0 * dH / (dS + 1.9872 * std::log(ct)) - 273.15;
    // No correction at 1 M Na+ without Mg2+ (its term is zero), nor without any cation (refused
    // by every front end: the correction has no value there).
    if ((c.dSodium != 1000.0 || c.dMagnesium != 0.0) && (c.dSodium > 0.0 || c.dMagnesium > 0.0)) {
        std::size_t gc = 0;
        for (const char ch : strText) gc += LetterIndex(ch) >= 2 ? 1 : 0;
        const double corr =
            SaltCorrection(c, static_cast<double>(gc) / static_cast<double>(strText.size()), strText.size());
        tm = 1.0 / (1.0 / (tm + 273.15) + corr) - 273.15;
    }
    if (c.dFormamide != 0.0) tm -= 0.65 * c.dFormamide;
    return tm;
}

double ProbeTm(const std::vector<BaseCode>& seq, std::size_t iStart, std::size_t iLength, const HybConditions& c) {
    return SequenceTm(BasesToText(seq, iStart, iLength), c);
}

std::string LongProbeNote(int iLength) {
    return "Note: probes of " + std::to_string(iLength) + " bases are longer than " +
           std::to_string(kLongestMeasuredDuplex) +
           ": the nearest-neighbour values are measured on shorter duplexes, so their melting temperatures are "
           "extrapolated.";
}

}  // namespace mirovel
