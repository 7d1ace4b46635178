#include "thermo/FreeEnergy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "thermo/FreeEnergyTables.h"

namespace mirovel {

namespace {

constexpr std::uint8_t kGap = 4;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Model code of A, T, G or C (either case); -1 for anything else.
int NucleotideCode(char c) {
    switch (Upper(c)) {
        case 'A': return 0;
        case 'T': return 1;
        case 'G': return 2;
        case 'C': return 3;
        default: return -1;
    }
}

char Complement(char c) {
    switch (Upper(c)) {
        case 'A': return 'T';
        case 'C': return 'G';
        case 'G': return 'C';
        case 'T': return 'A';
        case '-': return '-';
        default: return IsLetter(c) ? 'X' : c;
    }
}

std::uint8_t Partner(std::uint8_t code) { return static_cast<std::uint8_t>(code ^ 1u); }

bool Pairs(std::uint8_t p, std::uint8_t t) { return p != kGap && t != kGap && (p + t == 1 || p + t == 5); }

std::string FormatMismatchMessage(int iMisMatch, int iScore, int iPath, const std::string& strProbeRow,
                                  const std::string& strTargetRow, const std::string& strProbe,
                                  const std::string& strTarget) {
    const char* szFormat = "iMisMatch(%d)!= sPaths.iScore(%d) iPath=%d\n+%s\n-%s\nP %s\n\nT %s";
    int nLength = std::snprintf(nullptr, 0, szFormat, iMisMatch, iScore, iPath, strProbeRow.c_str(),
                                strTargetRow.c_str(), strProbe.c_str(), strTarget.c_str());
    std::string strText(static_cast<std::size_t>(nLength) + 1, '\0');
    std::snprintf(strText.data(), strText.size(), szFormat, iMisMatch, iScore, iPath, strProbeRow.c_str(),
                  strTargetRow.c_str(), strProbe.c_str(), strTarget.c_str());
    strText.resize(static_cast<std::size_t>(nLength));
    return strText;
}

std::string CodesText(const BaseCode* pCodes, std::int32_t nCodes) {
    std::string strText;
    for (std::int32_t i = 0; i < nCodes; ++i) strText += BaseLetter(pCodes[i]);
    return strText;
}

}  // namespace

void PathFreeEnergy(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                    std::int32_t iTargetLength, const std::vector<AlignPath>& vPaths, std::int32_t iScore,
                    CPlatform& platform, double& dFreeEnergy, double& dMismatchDev) {
    double dMinEnergy = std::numeric_limits<double>::max();
    double dMaxDev = 0.0;
    for (std::size_t iPath = 0; iPath < vPaths.size(); ++iPath) {
        const auto& vColumns = vPaths[iPath].vColumns;
        const std::size_t nColumns = vColumns.size();
        // The columns are stored from the last one back; the rows run in alignment order.
        std::string strProbeRow(nColumns, '-');
        std::string strTargetRow(nColumns, '-');
        for (std::size_t c = 0; c < nColumns; ++c) {
            const auto& column = vColumns[nColumns - 1 - c];
            if (column.first >= 1) strProbeRow[c] = BaseLetter(pProbe[column.first - 1]);
            if (column.second >= 1) strTargetRow[c] = BaseLetter(pTarget[column.second - 1]);
        }

        // Mismatch columns and their distance from the alignment's centre.
        int iMisMatch = 0;
        double dSum = 0.0;
        for (std::size_t c = 0; c < nColumns; ++c) {
            if (strProbeRow[c] != strTargetRow[c] || strProbeRow[c] == '-' || strTargetRow[c] == '-') {
                ++iMisMatch;
                dSum += std::fabs(static_cast<double>(c) - static_cast<double>(nColumns) * 0.5);
            }
        }
        // Per unit of edit distance. With a best score of 0 an alignment without mismatches adds
        // nothing (0/0 never exceeds the maximum); one with mismatches is unbounded.
        if (iScore != 0) {
            double dDev = dSum / iScore;
            if (dDev > dMaxDev) dMaxDev = dDev;
        } else if (dSum > 0.0) {
            dMaxDev = std::numeric_limits<double>::infinity();
        }

        if (iMisMatch != iScore) {
            std::int32_t nTarget = std::max<std::int32_t>(0, std::min(iProbeLength, iTargetLength));
            platform.MessageBox(FormatMismatchMessage(iMisMatch, iScore, static_cast<int>(iPath), strProbeRow,
                                                      strTargetRow, CodesText(pProbe, iProbeLength),
                                                      CodesText(pTarget, nTarget)));
        }

        float fEnergy = DuplexFreeEnergy(strProbeRow, std::move(strTargetRow));
        if (fEnergy < dMinEnergy) dMinEnergy = fEnergy;
    }
    dFreeEnergy = dMinEnergy;
    dMismatchDev = dMaxDev;
}

float DuplexFreeEnergy(const std::string& strProbeRow, std::string strTargetRow) {
    const std::size_t n = strProbeRow.size();
    if (strTargetRow.size() != n) return kUnusableFreeEnergy;
    // The strand opposite the probe.
    for (char& c : strTargetRow) c = Complement(c);

    std::vector<std::uint8_t> vP(n), vT(n);
    std::vector<bool> vbPaired(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char cP = strProbeRow[i];
        const char cQ = strTargetRow[i];
        if ((!IsLetter(cP) && cP != '-') || (!IsLetter(cQ) && cQ != '-')) return kUnusableFreeEnergy;
        // Unknown letters are read as the partner of the base opposite them.
        const int iP = NucleotideCode(cP);
        const int iQ = NucleotideCode(cQ);
        std::uint8_t p, t;
        if (iP >= 0) p = static_cast<std::uint8_t>(iP);
        else if (cP == '-') p = kGap;
        else p = iQ >= 0 ? Partner(static_cast<std::uint8_t>(iQ)) : 3;  // C
        if (iQ >= 0) t = static_cast<std::uint8_t>(iQ);
        else if (cQ == '-') t = kGap;
        else t = p == kGap ? 2 : Partner(p);  // G opposite a gap
        vP[i] = p;
        vT[i] = t;
        vbPaired[i] = Pairs(p, t);
    }

    // Stacks between adjacent pairs; a loop is charged when two adjacent pairs follow it, so a
    // lone pair between unpaired columns stays inside the loop, and unpaired columns at the end
    // add nothing.
    float fTotal = fInitDG;
    bool bLoopOpen = false;
    std::int32_t iOpen = 0;
    for (std::size_t i = 1; i < n; ++i) {
        float fTerm = 0.0f;
        if (vbPaired[i - 1] && vbPaired[i]) {
            fTerm = fStackDG[vP[i - 1]][vP[i]][vT[i - 1]][vT[i]];
        } else if (vbPaired[i - 1]) {
            if (!bLoopOpen) {
                iOpen = static_cast<std::int32_t>(i - 1);
                bLoopOpen = true;
            }
        } else if (vbPaired[i] && i + 1 < n && vbPaired[i + 1]) {
            fTerm = static_cast<float>(LoopFreeEnergy(iOpen, static_cast<std::int32_t>(i), vP, vT));
            bLoopOpen = false;
        }
        fTotal += fTerm;
    }
    return fTotal;
}

double LoopFreeEnergy(std::int32_t iOpen, std::int32_t iClose, const std::vector<std::uint8_t>& vProbeCodes,
                      const std::vector<std::uint8_t>& vOppositeCodes) {
    if (iOpen >= iClose) return 0.0;
    const auto& p = vProbeCodes;
    const auto& t = vOppositeCodes;
    // Unpaired bases of each strand inside the loop.
    int x = 0, y = 0;
    for (std::int32_t i = iOpen + 1; i < iClose; ++i) {
        if (p[i] != kGap) ++x;
        if (t[i] != kGap) ++y;
    }
    const int nLoop = x + y;
    const std::array<float, 31>& fLoop = x == y ? fLoopEqual : fLoopUnequal;
    double dG = nLoop <= 30 ? static_cast<double>(fLoop[nLoop])
                            : fLoop[30] + 1.07874046875 * std::log(nLoop / 30.0);
    if (x > 0 && y > 0) {
        // Internal loop: asymmetry and the mismatch stacks on both closing pairs.
        dG += static_cast<float>(std::abs(x - y)) * fAsymmetry[std::min({x, y, 5})];
        dG += fStackDG[p[iOpen]][p[iOpen + 1]][t[iOpen]][t[iOpen + 1]];
        dG += fStackDG[p[iClose - 1]][p[iClose]][t[iClose - 1]][t[iClose]];
    } else if (iClose - iOpen == 2) {
        // A single bulged base: the two closing pairs still stack.
        dG += fStackDG[p[iOpen]][p[iClose]][t[iOpen]][t[iClose]];
    }
    return dG;
}

}  // namespace mirovel
