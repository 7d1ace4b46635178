#include "thermo/FreeEnergy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "thermo/FreeEnergyTables.h"

namespace mirovel {

namespace {

constexpr std::uint8_t kGap = 4;

// Symbols of one alignment row: 0..3 = A, T, G, C; 4 = any other letter (N); 5 = gap ("-");
// 6 = a character that cannot be evaluated.
constexpr std::uint8_t kRowOther = 4;
constexpr std::uint8_t kRowGap = 5;
constexpr std::uint8_t kRowBad = 6;

constexpr std::array<std::uint8_t, 256> BuildCharSymbols() {
    std::array<std::uint8_t, 256> table{};
    for (auto& s : table) s = kRowBad;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = kRowOther;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = kRowOther;
    table['A'] = table['a'] = 0;
    table['T'] = table['t'] = 1;
    table['G'] = table['g'] = 2;
    table['C'] = table['c'] = 3;
    table['-'] = kRowGap;
    return table;
}

constexpr std::array<std::uint8_t, 256> kCharSymbols = BuildCharSymbols();

// Row symbol of a base code (codes above N read as N, as their letter does).
inline std::uint8_t CodeSymbol(BaseCode code) { return code < kRowOther ? code : kRowOther; }

constexpr bool Pairs(std::uint8_t p, std::uint8_t t) {
    return p != kGap && t != kGap && (p + t == 1 || p + t == 5);
}

// Model codes of one column from the symbols of its probe row and target row: the target is read
// through its complement (the strand opposite the probe); an unknown letter becomes the partner of
// the base opposite it, C opposite a gap or another unknown letter, G opposite a gap on the probe.
// Packed as probe code | opposite code << 3 | paired << 6.
constexpr std::uint8_t PackColumn(std::uint8_t a, std::uint8_t b) {
    const std::uint8_t q = b < 4 ? static_cast<std::uint8_t>(b ^ 1u) : b;
    const std::uint8_t p = a < 4             ? a
                           : a == kRowGap    ? kGap
                           : q < 4           ? static_cast<std::uint8_t>(q ^ 1u)
                                             : std::uint8_t{3};  // C
    const std::uint8_t t = q < 4             ? q
                           : q == kRowGap    ? kGap
                           : p == kGap       ? std::uint8_t{2}  // G opposite a gap
                                             : static_cast<std::uint8_t>(p ^ 1u);
    return static_cast<std::uint8_t>(p | t << 3 | (Pairs(p, t) ? 1 : 0) << 6);
}

using ColumnTable = std::array<std::array<std::uint8_t, 6>, 6>;

constexpr ColumnTable BuildColumnTable() {
    ColumnTable table{};
    for (std::uint8_t a = 0; a < 6; ++a)
        for (std::uint8_t b = 0; b < 6; ++b) table[a][b] = PackColumn(a, b);
    return table;
}

constexpr ColumnTable kColumns = BuildColumnTable();

// Columns evaluated from a buffer on the stack; longer duplexes (never produced by the aligner,
// whose alignments have at most twice 128 columns) use the heap.
constexpr std::size_t kStackColumns = 512;

// The coded columns of one duplex: probe codes, opposite codes and the paired flags.
class CColumnBuffer {
public:
    explicit CColumnBuffer(std::size_t n) {
        std::uint8_t* pBase = aStack;
        if (n > kStackColumns) {
            vHeap.resize(3 * n);
            pBase = vHeap.data();
            pP = pBase;
            pT = pBase + n;
            pPaired = pBase + 2 * n;
        } else {
            pP = pBase;
            pT = pBase + kStackColumns;
            pPaired = pBase + 2 * kStackColumns;
        }
    }
    CColumnBuffer(const CColumnBuffer&) = delete;
    CColumnBuffer& operator=(const CColumnBuffer&) = delete;

    void Set(std::size_t i, std::uint8_t packed) {
        pP[i] = packed & 7u;
        pT[i] = (packed >> 3) & 7u;
        pPaired[i] = packed >> 6;
    }

    std::uint8_t* pP;
    std::uint8_t* pT;
    std::uint8_t* pPaired;

private:
    std::uint8_t aStack[3 * kStackColumns];
    std::vector<std::uint8_t> vHeap;
};

double LoopEnergy(std::int32_t iOpen, std::int32_t iClose, const std::uint8_t* p, const std::uint8_t* t) {
    if (iOpen >= iClose) return 0.0;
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

// Stacks between adjacent pairs; a loop is charged when two adjacent pairs follow it, so a lone
// pair between unpaired columns stays inside the loop, and unpaired columns at the end add
// nothing. Every term is single precision, summed in column order.
float ColumnsEnergy(const CColumnBuffer& columns, std::size_t n) {
    const std::uint8_t* p = columns.pP;
    const std::uint8_t* t = columns.pT;
    const std::uint8_t* paired = columns.pPaired;
    float fTotal = fInitDG;
    bool bLoopOpen = false;
    std::int32_t iOpen = 0;
    for (std::size_t i = 1; i < n; ++i) {
        float fTerm = 0.0f;
        if (paired[i - 1] && paired[i]) {
            fTerm = fStackDG[p[i - 1]][p[i]][t[i - 1]][t[i]];
        } else if (paired[i - 1]) {
            if (!bLoopOpen) {
                iOpen = static_cast<std::int32_t>(i - 1);
                bLoopOpen = true;
            }
        } else if (paired[i] && i + 1 < n && paired[i + 1]) {
            fTerm = static_cast<float>(LoopEnergy(iOpen, static_cast<std::int32_t>(i), p, t));
            bLoopOpen = false;
        }
        fTotal += fTerm;
    }
    return fTotal;
}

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

// The diagnostic for a path whose mismatch count differs from the best score, with both rows.
std::string PathMessage(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                        std::int32_t iTargetLength, const AlignPath& path, int iMisMatch, std::int32_t iScore,
                        std::size_t iPath) {
    const auto& vColumns = path.vColumns;
    const std::size_t nColumns = vColumns.size();
    std::string strProbeRow(nColumns, '-');
    std::string strTargetRow(nColumns, '-');
    for (std::size_t c = 0; c < nColumns; ++c) {
        const auto& column = vColumns[nColumns - 1 - c];
        if (column.first >= 1) strProbeRow[c] = BaseLetter(pProbe[column.first - 1]);
        if (column.second >= 1) strTargetRow[c] = BaseLetter(pTarget[column.second - 1]);
    }
    const std::int32_t nTarget = std::max<std::int32_t>(0, std::min(iProbeLength, iTargetLength));
    return FormatMismatchMessage(iMisMatch, iScore, static_cast<int>(iPath), strProbeRow, strTargetRow,
                                 CodesText(pProbe, iProbeLength), CodesText(pTarget, nTarget));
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
        const double dHalf = static_cast<double>(nColumns) * 0.5;
        CColumnBuffer columns(nColumns);

        // The columns are stored from the last one back; walk them in alignment order, coding each
        // and counting the mismatches with their distance from the alignment's centre.
        int iMisMatch = 0;
        double dSum = 0.0;
        const auto* pColumn = vColumns.data() + nColumns;
        for (std::size_t c = 0; c < nColumns; ++c) {
            const auto& column = *--pColumn;
            const std::uint8_t a = column.first >= 1 ? CodeSymbol(pProbe[column.first - 1]) : kRowGap;
            const std::uint8_t b = column.second >= 1 ? CodeSymbol(pTarget[column.second - 1]) : kRowGap;
            if (a != b || a == kRowGap || b == kRowGap) {
                ++iMisMatch;
                dSum += std::fabs(static_cast<double>(c) - dHalf);
            }
            columns.Set(c, kColumns[a][b]);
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
            platform.MessageBox(PathMessage(pProbe, iProbeLength, pTarget, iTargetLength, vPaths[iPath], iMisMatch,
                                            iScore, iPath));
        }

        const float fEnergy = ColumnsEnergy(columns, nColumns);
        if (fEnergy < dMinEnergy) dMinEnergy = fEnergy;
    }
    dFreeEnergy = dMinEnergy;
    dMismatchDev = dMaxDev;
}

float DuplexFreeEnergy(const std::string& strProbeRow, std::string strTargetRow) {
    const std::size_t n = strProbeRow.size();
    if (strTargetRow.size() != n) return kUnusableFreeEnergy;
    CColumnBuffer columns(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = kCharSymbols[static_cast<unsigned char>(strProbeRow[i])];
        const std::uint8_t b = kCharSymbols[static_cast<unsigned char>(strTargetRow[i])];
        if (a == kRowBad || b == kRowBad) return kUnusableFreeEnergy;
        columns.Set(i, kColumns[a][b]);
    }
    return ColumnsEnergy(columns, n);
}

double LoopFreeEnergy(std::int32_t iOpen, std::int32_t iClose, const std::vector<std::uint8_t>& vProbeCodes,
                      const std::vector<std::uint8_t>& vOppositeCodes) {
    return LoopEnergy(iOpen, iClose, vProbeCodes.data(), vOppositeCodes.data());
}

}  // namespace mirovel
