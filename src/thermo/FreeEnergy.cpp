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

// Row symbol of a base code (codes above N read as N, as their letter does), times the row
// stride of the column table for the probe side.
constexpr std::array<std::uint8_t, 256> BuildCodeSymbols(int iStride) {
    std::array<std::uint8_t, 256> table{};
    for (int code = 0; code < 256; ++code) {
        table[code] = static_cast<std::uint8_t>((code < 4 ? code : kRowOther) * iStride);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kProbeSymbols = BuildCodeSymbols(6);
constexpr std::array<std::uint8_t, 256> kTargetSymbols = BuildCodeSymbols(1);

// A packed column: probe code x 5 + opposite code in the low bits, kPairedBit when they pair.
constexpr std::uint8_t kPairedBit = 0x80;
constexpr std::uint8_t kCodesMask = 0x1f;

constexpr bool Pairs(std::uint8_t p, std::uint8_t t) {
    return p != kGap && t != kGap && (p + t == 1 || p + t == 5);
}

// Model codes of one column from the symbols of its probe row and target row: the target is read
// through its complement (the strand opposite the probe); an unknown letter becomes the partner of
// the base opposite it, C opposite a gap or another unknown letter, G opposite a gap on the probe.
// Packed as probe code x 5 + opposite code, with kPairedBit set when the two pair.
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
    return static_cast<std::uint8_t>((p * 5 + t) | (Pairs(p, t) ? kPairedBit : 0));
}

// Packed columns by probe symbol x 6 + target symbol; kMismatchBit marks the columns whose two
// row letters differ or hold a gap.
constexpr std::uint8_t kMismatchBit = 0x40;

using ColumnTable = std::array<std::uint8_t, 36>;

constexpr ColumnTable BuildColumnTable() {
    ColumnTable table{};
    for (std::uint8_t a = 0; a < 6; ++a)
        for (std::uint8_t b = 0; b < 6; ++b)
            table[a * 6 + b] =
                static_cast<std::uint8_t>(PackColumn(a, b) | (a != b || a == kRowGap ? kMismatchBit : 0));
    return table;
}

constexpr ColumnTable kColumns = BuildColumnTable();

// Model codes of a packed column.
inline std::uint8_t ProbeCode(std::uint8_t packed) { return (packed & kCodesMask) / 5; }
inline std::uint8_t OppositeCode(std::uint8_t packed) { return (packed & kCodesMask) % 5; }

// The stack of two adjacent columns by their packed codes (probe x 5 + opposite):
// kAdjacentStacks[previous][current] = fStackDG[p(previous)][p(current)][t(previous)][t(current)].
using AdjacentStackTable = std::array<std::array<float, 25>, 25>;

AdjacentStackTable BuildAdjacentStacks() {
    AdjacentStackTable table{};
    for (int k0 = 0; k0 < 25; ++k0)
        for (int k1 = 0; k1 < 25; ++k1) table[k0][k1] = fStackDG[k0 / 5][k1 / 5][k0 % 5][k1 % 5];
    return table;
}

// fStackDG is constant-initialised, so this copy never sees it unset.
const AdjacentStackTable kAdjacentStacks = BuildAdjacentStacks();

// Packed columns of one duplex, on the stack; longer duplexes (never produced by the aligner,
// whose alignments have at most twice 128 columns) use the heap.
class CColumnBuffer {
public:
    static constexpr std::size_t kStackColumns = 512;

    explicit CColumnBuffer(std::size_t n) {
        if (n > kStackColumns) {
            vHeapColumns.resize(n);
            vHeapMismatches.resize(n);
            pColumns = vHeapColumns.data();
            pMismatches = vHeapMismatches.data();
        } else {
            pColumns = aColumns;
            pMismatches = aMismatches;
        }
    }
    CColumnBuffer(const CColumnBuffer&) = delete;
    CColumnBuffer& operator=(const CColumnBuffer&) = delete;

    // Packed columns.
    std::uint8_t* Data() const { return pColumns; }
    // Room for one column index per column.
    std::uint32_t* Mismatches() const { return pMismatches; }

private:
    std::uint8_t aColumns[kStackColumns];
    std::uint32_t aMismatches[kStackColumns];
    std::vector<std::uint8_t> vHeapColumns;
    std::vector<std::uint32_t> vHeapMismatches;
    std::uint8_t* pColumns;
    std::uint32_t* pMismatches;
};

// Loop between the pair at iOpen and the pair at iClose; P(i) and T(i) give the probe and
// opposite codes of column i.
template <class ProbeAt, class OppositeAt>
double LoopEnergy(std::int32_t iOpen, std::int32_t iClose, ProbeAt P, OppositeAt T) {
    if (iOpen >= iClose) return 0.0;
    // Unpaired bases of each strand inside the loop.
    int x = 0, y = 0;
    for (std::int32_t i = iOpen + 1; i < iClose; ++i) {
        if (P(i) != kGap) ++x;
        if (T(i) != kGap) ++y;
    }
    const int nLoop = x + y;
    const std::array<float, 31>& fLoop = x == y ? fLoopEqual : fLoopUnequal;
    double dG = nLoop <= 30 ? static_cast<double>(fLoop[nLoop])
                            : fLoop[30] + 1.07874046875 * std::log(nLoop / 30.0);
    if (x > 0 && y > 0) {
        // Internal loop: asymmetry and the mismatch stacks on both closing pairs.
        dG += static_cast<float>(std::abs(x - y)) * fAsymmetry[std::min({x, y, 5})];
        dG += fStackDG[P(iOpen)][P(iOpen + 1)][T(iOpen)][T(iOpen + 1)];
        dG += fStackDG[P(iClose - 1)][P(iClose)][T(iClose - 1)][T(iClose)];
    } else if (iClose - iOpen == 2) {
        // A single bulged base: the two closing pairs still stack.
        dG += fStackDG[P(iOpen)][P(iClose)][T(iOpen)][T(iClose)];
    }
    return dG;
}

// The open loop of a walk along the columns.
using LoopState = PathEnergyWork::Loop;

// The energy term of column i (i >= 1) of n: the stack on the previous column when both pair; a
// loop is charged when two adjacent pairs follow it, so a lone pair between unpaired columns stays
// inside the loop, and unpaired columns at the end add nothing. Reads columns i - 1, i, i + 1 and
// the open loop's columns.
inline float ColumnTerm(const std::uint8_t* pColumns, std::size_t n, std::size_t i, LoopState& loop) {
    const std::uint8_t prev = pColumns[i - 1];
    const std::uint8_t cur = pColumns[i];
    if (prev & cur & kPairedBit) return kAdjacentStacks[prev & kCodesMask][cur & kCodesMask];
    if (prev & kPairedBit) {
        if (!loop.bOpen) {
            loop.iOpen = static_cast<std::int32_t>(i - 1);
            loop.bOpen = true;
        }
        return 0.0f;
    }
    if ((cur & kPairedBit) && i + 1 < n && (pColumns[i + 1] & kPairedBit)) {
        loop.bOpen = false;
        return static_cast<float>(LoopEnergy(
            loop.iOpen, static_cast<std::int32_t>(i), [pColumns](std::int32_t k) { return ProbeCode(pColumns[k]); },
            [pColumns](std::int32_t k) { return OppositeCode(pColumns[k]); }));
    }
    return 0.0f;
}

// Every term is single precision, summed in column order.
float ColumnsEnergy(const std::uint8_t* pColumns, std::size_t n) {
    float fTotal = fInitDG;
    LoopState loop;
    for (std::size_t i = 1; i < n; ++i) fTotal += ColumnTerm(pColumns, n, i, loop);
    return fTotal;
}

// Paths whose terms are summed side by side: each path's sum keeps its own column order, and the
// sums of several paths at once do not wait on one another.
constexpr std::size_t kSumLanes = 8;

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

namespace {

// PathFreeEnergy, and with bShared what the paths share as the aligner notes it (AlignPath's
// iSharedStartWith, nSharedStart, iBranchOf, nBranchShared) taken as true.
void EvaluatePaths(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                   std::int32_t iTargetLength, const std::vector<AlignPath>& vPaths, std::int32_t iScore,
                   CPlatform& platform, double& dFreeEnergy, double& dMismatchDev, PathEnergyWork& work,
                   bool bShared) {
    const std::size_t nPaths = vPaths.size();
    const std::size_t nBlocks = (nPaths + kSumLanes - 1) / kSumLanes;
    // Co-optimal paths share much: a path takes what an earlier one worked out where their columns
    // are the same.
    // - Its first columns, from a path whose walk to row 0 it copied: coded columns, mismatches,
    //   terms and the open loop up to them. That path saves them where the shared start ends; it
    //   shares no start itself.
    // - Its last columns, from the path it branched from: coded columns and mismatches; and the
    //   terms after the first loop that closes there (from then on no term depends on what came
    //   before). The sums are always its own.
    work.vOffset.resize(nPaths + 1);
    work.vSaveAt.assign(nPaths, 0);
    work.vFrom.assign(nPaths, -1);
    work.vBranch.assign(nPaths, -1);
    work.vOffset[0] = 0;
    for (std::size_t p = 0; p < nPaths; ++p) {
        const AlignPath& path = vPaths[p];
        const std::size_t n = path.vColumns.size();
        work.vOffset[p + 1] = work.vOffset[p] + n;
        if (!bShared) continue;
        // What the aligner notes, within the lengths of both paths.
        const std::int32_t a = path.iBranchOf;
        const std::size_t k = static_cast<std::size_t>(std::max(path.nBranchShared, 0));
        if (a >= 0 && static_cast<std::size_t>(a) < p && k >= 2 && k <= n &&
            k <= vPaths[static_cast<std::size_t>(a)].vColumns.size())
            work.vBranch[p] = a;
        const std::int32_t q = path.iSharedStartWith;
        const std::size_t t = static_cast<std::size_t>(std::max(path.nSharedStart, 0));
        if (q < 0 || static_cast<std::size_t>(q) >= p || t < 2 || t > n) continue;
        const std::size_t iq = static_cast<std::size_t>(q);
        if (t > vPaths[iq].vColumns.size() || work.vFrom[iq] >= 0 || (work.vSaveAt[iq] != 0 && work.vSaveAt[iq] != t))
            continue;
        work.vSaveAt[iq] = t;
        work.vFrom[p] = q;
    }
    if (work.vCoded.size() < work.vOffset[nPaths]) {
        work.vCoded.resize(work.vOffset[nPaths]);
        work.vMismatches.resize(work.vOffset[nPaths]);
    }
    work.vMismatchCount.resize(nPaths);
    work.vLoops.resize(nPaths);
    work.vSavedMismatches.resize(nPaths);
    // The terms of each block of kSumLanes paths, column after column, a lane per path; zero
    // beyond a path's last column (adding zero leaves a sum that is not -0 as it is).
    work.vBlockOffset.resize(nBlocks + 1);
    work.vBlockOffset[0] = 0;
    for (std::size_t blk = 0; blk < nBlocks; ++blk) {
        std::size_t nLongest = 1;
        for (std::size_t p = blk * kSumLanes; p < std::min(nPaths, (blk + 1) * kSumLanes); ++p)
            nLongest = std::max(nLongest, vPaths[p].vColumns.size());
        work.vBlockOffset[blk + 1] = work.vBlockOffset[blk] + nLongest * kSumLanes;
    }
    if (work.vTerms.size() < work.vBlockOffset[nBlocks]) work.vTerms.resize(work.vBlockOffset[nBlocks]);
    std::fill_n(work.vTerms.data(), work.vBlockOffset[nBlocks], 0.0f);
    const auto termsOf = [&work](std::size_t p) {
        return work.vTerms.data() + work.vBlockOffset[p / kSumLanes] + p % kSumLanes;
    };

    double dMaxDev = 0.0;
    for (std::size_t iPath = 0; iPath < nPaths; ++iPath) {
        const auto& vColumns = vPaths[iPath].vColumns;
        const std::size_t nColumns = vColumns.size();
        std::uint8_t* pCoded = work.vCoded.data() + work.vOffset[iPath];
        std::uint32_t* pMismatches = work.vMismatches.data() + work.vOffset[iPath];
        float* pTerms = termsOf(iPath);

        std::size_t c = 0;  // first column still to code
        std::size_t nMismatches = 0;
        LoopState loop;
        std::size_t iNextTerm = 1;  // first column whose term is still to work out
        if (work.vFrom[iPath] >= 0) {
            const std::size_t q = static_cast<std::size_t>(work.vFrom[iPath]);
            c = work.vSaveAt[q];
            std::copy_n(work.vCoded.data() + work.vOffset[q], c, pCoded);
            nMismatches = work.vSavedMismatches[q];
            std::copy_n(work.vMismatches.data() + work.vOffset[q], nMismatches, pMismatches);
            loop = work.vLoops[q];
            iNextTerm = c - 1;
            const float* pFrom = termsOf(q);
            for (std::size_t i = 1; i < iNextTerm; ++i) pTerms[i * kSumLanes] = pFrom[i * kSumLanes];
        }
        // The last columns shared with the path branched from: columns iEnd.. here are columns
        // iEnd + iShift.. there.
        std::size_t iEnd = nColumns;
        std::size_t iBranch = 0;
        std::ptrdiff_t iShift = 0;
        if (work.vBranch[iPath] >= 0) {
            iBranch = static_cast<std::size_t>(work.vBranch[iPath]);
            const std::size_t k = static_cast<std::size_t>(vPaths[iPath].nBranchShared);
            iEnd = std::max(nColumns - k, c);
            iShift = static_cast<std::ptrdiff_t>(vPaths[iBranch].vColumns.size()) - static_cast<std::ptrdiff_t>(nColumns);
        }
        // The columns are stored from the last one back; walk them in alignment order, coding each
        // and noting the mismatch columns.
        const auto* pColumn = vColumns.data() + (nColumns - c);
        for (; c < iEnd; ++c) {
            const auto& column = *--pColumn;
            const std::uint8_t a = column.first >= 1 ? kProbeSymbols[pProbe[column.first - 1]] : kRowGap * 6;
            const std::uint8_t b = column.second >= 1 ? kTargetSymbols[pTarget[column.second - 1]] : kRowGap;
            const std::uint8_t packed = kColumns[a + b];
            pMismatches[nMismatches] = static_cast<std::uint32_t>(c);
            nMismatches += (packed & kMismatchBit) != 0;
            pCoded[c] = packed;
        }
        if (iEnd < nColumns) {
            const std::size_t iFromColumn = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(iEnd) + iShift);
            std::copy(work.vCoded.data() + work.vOffset[iBranch] + iFromColumn,
                      work.vCoded.data() + work.vOffset[iBranch + 1], pCoded + iEnd);
            const std::uint32_t* pFrom = work.vMismatches.data() + work.vOffset[iBranch];
            const std::uint32_t* pFromEnd = pFrom + work.vMismatchCount[iBranch];
            for (const std::uint32_t* m = std::lower_bound(pFrom, pFromEnd, static_cast<std::uint32_t>(iFromColumn));
                 m != pFromEnd; ++m)
                pMismatches[nMismatches++] = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(*m) - iShift);
        }
        work.vMismatchCount[iPath] = nMismatches;
        const std::size_t iSave = work.vSaveAt[iPath];
        if (iSave != 0)
            work.vSavedMismatches[iPath] = static_cast<std::size_t>(
                std::lower_bound(pMismatches, pMismatches + nMismatches, static_cast<std::uint32_t>(iSave)) -
                pMismatches);
        // The mismatches' distances from the alignment's centre, |2c - n| / 2 each: halves of
        // integers, so their sum is exact in any order and equals the sum in column order.
        const int iMisMatch = static_cast<int>(nMismatches);
        std::int64_t iTwiceSum = 0;
        const std::int64_t n = static_cast<std::int64_t>(nColumns);
        for (std::size_t k = 0; k < nMismatches; ++k) {
            const std::int64_t d = 2 * static_cast<std::int64_t>(pMismatches[k]) - n;
            iTwiceSum += d < 0 ? -d : d;
        }
        const double dSum = static_cast<double>(iTwiceSum) * 0.5;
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

        // The terms. Before iSave - 1 they read only the shared start: the open loop there is what
        // the later paths take. Past a loop closing at a column whose previous column is shared
        // with the path branched from, they are that path's.
        std::size_t i = iNextTerm;
        for (; i < nColumns; ++i) {
            if (i + 1 == iSave) work.vLoops[iPath] = loop;
            pTerms[i * kSumLanes] = ColumnTerm(pCoded, nColumns, i, loop);
            // A loop closes where the previous column is unpaired and this one and the next pair.
            if (i > iEnd && i + 1 < nColumns && !(pCoded[i - 1] & kPairedBit) && (pCoded[i] & kPairedBit) &&
                (pCoded[i + 1] & kPairedBit) && i + 2 > iSave) {
                ++i;
                break;
            }
        }
        if (i < nColumns && i > iEnd) {
            const float* pFrom = termsOf(iBranch);
            for (; i < nColumns; ++i)
                pTerms[i * kSumLanes] = pFrom[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + iShift) * kSumLanes];
        }
    }

    // Each path's energy: its terms summed in column order from the initiation term.
    double dMinEnergy = std::numeric_limits<double>::max();
    for (std::size_t blk = 0; blk < nBlocks; ++blk) {
        const float* pTerms = work.vTerms.data() + work.vBlockOffset[blk];
        const std::size_t nLongest = (work.vBlockOffset[blk + 1] - work.vBlockOffset[blk]) / kSumLanes;
        float aSum[kSumLanes];
        for (float& f : aSum) f = fInitDG;
        for (std::size_t i = 1; i < nLongest; ++i)
            for (std::size_t l = 0; l < kSumLanes; ++l) aSum[l] += pTerms[i * kSumLanes + l];
        const std::size_t nLanes = std::min(kSumLanes, nPaths - blk * kSumLanes);
        for (std::size_t l = 0; l < nLanes; ++l)
            if (aSum[l] < dMinEnergy) dMinEnergy = aSum[l];
    }
    dFreeEnergy = dMinEnergy;
    dMismatchDev = dMaxDev;
}

}  // namespace

void PathFreeEnergy(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                    std::int32_t iTargetLength, const std::vector<AlignPath>& vPaths, std::int32_t iScore,
                    CPlatform& platform, double& dFreeEnergy, double& dMismatchDev) {
    PathEnergyWork work;
    EvaluatePaths(pProbe, iProbeLength, pTarget, iTargetLength, vPaths, iScore, platform, dFreeEnergy, dMismatchDev,
                  work, false);
}

void AlignedFreeEnergy(CEditAligner& aligner, const BaseCode* pProbe, std::int32_t iProbeLength,
                       const BaseCode* pTarget, std::int32_t iTargetLength, CPlatform& platform, double& dFreeEnergy,
                       double& dMismatchDev, PathEnergyWork& work) {
    EvaluatePaths(pProbe, iProbeLength, pTarget, iTargetLength, aligner.Paths(), aligner.iScore, platform, dFreeEnergy,
                  dMismatchDev, work, true);
}

float DuplexFreeEnergy(const std::string& strProbeRow, std::string strTargetRow) {
    const std::size_t n = strProbeRow.size();
    if (strTargetRow.size() != n) return kUnusableFreeEnergy;
    CColumnBuffer columns(n);
    std::uint8_t* pCoded = columns.Data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = kCharSymbols[static_cast<unsigned char>(strProbeRow[i])];
        const std::uint8_t b = kCharSymbols[static_cast<unsigned char>(strTargetRow[i])];
        if (a == kRowBad || b == kRowBad) return kUnusableFreeEnergy;
        pCoded[i] = kColumns[a * 6 + b];
    }
    return ColumnsEnergy(pCoded, n);
}

double LoopFreeEnergy(std::int32_t iOpen, std::int32_t iClose, const std::vector<std::uint8_t>& vProbeCodes,
                      const std::vector<std::uint8_t>& vOppositeCodes) {
    return LoopEnergy(
        iOpen, iClose, [&vProbeCodes](std::int32_t k) { return vProbeCodes[static_cast<std::size_t>(k)]; },
        [&vOppositeCodes](std::int32_t k) { return vOppositeCodes[static_cast<std::size_t>(k)]; });
}

}  // namespace mirovel
