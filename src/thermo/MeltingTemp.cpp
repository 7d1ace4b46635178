#include "thermo/MeltingTemp.h"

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

double SequenceTm(const std::string& strText) {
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
    return 1000.0 * dH / (dS + 1.9872 * std::log(2.5e-7)) - 273.15;
}

double ProbeTm(const std::vector<BaseCode>& seq, std::size_t iStart, std::size_t iLength) {
    return SequenceTm(BasesToText(seq, iStart, iLength));
}

}  // namespace mirovel
