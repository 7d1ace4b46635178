#include "compare/EditAligner.h"

#include <utility>

namespace mirovel {

void CEditAligner::Start(const BaseCode* probe, std::int32_t length, const BaseCode* window, std::int32_t columns) {
    ReleasePaths();
    pProbe = probe;
    m = length;
    pWindow = window;
    n = columns < 0 ? 0 : columns;
    bAligned = true;
    bColumns = false;
    bEnds = false;
    bPaths = false;
}

std::int32_t CEditAligner::Align(const BaseCode* probe, std::int32_t length, const BaseCode* window,
                                 std::int32_t columns, std::int32_t /*extra*/) {
    if (!masks.Build(probe, length)) return -1;
    Start(probe, length, window, columns);
    EnsureColumns();
    return iScore;
}

std::int32_t CEditAligner::AlignDistance(const BaseCode* probe, std::int32_t length, const BaseCode* window,
                                         std::int32_t columns) {
    if (!masks.Build(probe, length)) return -1;
    Start(probe, length, window, columns);
    iScore = masks.Distance(window, n);
    return iScore;
}

void CEditAligner::EnsureColumns() {
    if (bColumns || !bAligned) return;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // Grow only: shrinking and regrowing would refill the arrays on every call.
    if (vScore.size() < size) vScore.resize(size);
    if (vBlock1.size() < size) vBlock1.resize(size);
    if (m > 64 && vBlock2.size() < size) vBlock2.resize(size);
    iScore = masks.Columns(pWindow, n, vScore.data(), vBlock1.data(), m > 64 ? vBlock2.data() : nullptr);
    bColumns = true;
}

const std::vector<std::int32_t>& CEditAligner::EndColumns() {
    if (!bEnds) {
        vEndColumns.clear();
        EnsureColumns();
        if (bAligned) {
            for (std::int32_t j = 1; j <= n; ++j)
                if (vScore[j] == iScore) vEndColumns.push_back(j);
        }
        bEnds = true;
    }
    return vEndColumns;
}

std::vector<AlignPath>& CEditAligner::Paths() {
    if (!bPaths) {
        EnsureColumns();
        if (bAligned) Traceback();
        bPaths = true;
    }
    return vPaths;
}

AlignPath& CEditAligner::NewPath() {
    if (vPool.empty()) {
        vPaths.emplace_back();
    } else {
        vPaths.push_back(std::move(vPool.back()));
        vPool.pop_back();
    }
    return vPaths.back();
}

void CEditAligner::ReleasePaths() {
    for (AlignPath& path : vPaths) vPool.push_back(std::move(path));
    vPaths.clear();
}

// One step of a walk: record the cell, append the alignment column, move.
void CEditAligner::ApplyStep(AlignPath& path, std::uint8_t step) const {
    const std::int32_t r = path.iRow;
    const std::int32_t k = path.iColumn;
    if (bKeepCells) path.vCells.emplace_back(r, k);
    switch (step) {
        case kDiagonal:
            path.vColumns.emplace_back(r, k);
            --path.iRow;
            --path.iColumn;
            break;
        case kVertical:
            path.vColumns.emplace_back(r, -1);
            --path.iRow;
            break;
        case kHorizontal:
            path.vColumns.emplace_back(-1, k);
            --path.iColumn;
            break;
        default:
            // Row 1 pairs the first probe base with window base k: D[0][k-1] = 0 makes this
            // optimal; k = 0 stands for the probe overhanging the start of the window.
            path.vColumns.emplace_back(1, k);
            path.iRow = 0;
            break;
    }
}

int CEditAligner::AdmissibleSteps(std::int32_t r, std::int32_t k, std::uint8_t* steps) const {
    if (k > 0 && pProbe[r - 1] == pWindow[k - 1]) {
        steps[0] = kDiagonal;  // a match: the diagonal only
        return 1;
    }
    int nSteps = 0;
    const EditColumnBits& bits = r > 64 ? vBlock2[k] : vBlock1[k];
    const std::uint64_t bit = std::uint64_t{1} << ((r - 1) & 63);
    if (!(bits.D0 & bit)) steps[nSteps++] = kDiagonal;
    if (bits.VP & bit) steps[nSteps++] = kVertical;
    if (bits.HP & bit) steps[nSteps++] = kHorizontal;
    if (nSteps == 0) steps[nSteps++] = kVertical;  // unreachable: D[r][k] has an optimal predecessor
    return nSteps;
}

void CEditAligner::Traceback() {
    // Seeds: every column where an optimal alignment ends, without limit.
    for (std::int32_t j = 1; j <= n; ++j) {
        if (vScore[j] != iScore) continue;
        AlignPath& path = NewPath();
        path.vColumns.clear();
        path.vCells.clear();
        path.iRow = m;
        path.iColumn = j;
        path.iSharedStartWith = -1;
        path.nSharedStart = 0;
        path.iBranchOf = -1;
        path.nBranchShared = 0;
    }
    // Passes move every unfinished path one step, paths appended during a pass included, until
    // every path has reached row 0. Once the list is full no path branches any more and the paths
    // no longer affect one another, so each is then walked to its end on its own.
    std::uint8_t steps[3];
    bool bMoved = true;
    while (bMoved && vPaths.size() < kMaxPaths) {
        bMoved = false;
        for (std::size_t p = 0; p < vPaths.size(); ++p) {
            const std::int32_t r = vPaths[p].iRow;
            if (r == 0) continue;
            bMoved = true;
            const std::int32_t k = vPaths[p].iColumn;
            if (r == 1) {
                ApplyStep(vPaths[p], kFirstBase);
                continue;
            }
            const int nSteps = AdmissibleSteps(r, k, steps);
            // Further steps branch into copies of the path as it stands, while room remains.
            for (int s = 1; s < nSteps && vPaths.size() < kMaxPaths; ++s) {
                AlignPath& copy = NewPath();  // may move the list: index vPaths[p] afresh
                const AlignPath& original = vPaths[p];
                copy.vColumns = original.vColumns;
                copy.vCells = original.vCells;
                copy.iRow = original.iRow;
                copy.iColumn = original.iColumn;
                copy.iSharedStartWith = -1;
                copy.nSharedStart = 0;
                copy.iBranchOf = static_cast<std::int32_t>(p);
                copy.nBranchShared = static_cast<std::int32_t>(original.vColumns.size());
                ApplyStep(copy, steps[s]);
            }
            ApplyStep(vPaths[p], steps[0]);
        }
    }
    FinishPaths();
}

// Walks every unfinished path to row 0. The walk from a cell does not depend on how the path got
// there, so a path standing where an earlier one started its walk copies that walk's columns and
// notes the shared start (the columns come first in alignment order).
void CEditAligner::FinishPaths() {
    vWalks.clear();
    // More paths than the branching makes are seeds that never moved, each on a cell of its own:
    // nothing to share, and no search through the walks (seeds are unlimited).
    const bool bMayShare = vPaths.size() <= kMaxPaths;
    for (std::size_t p = 0; p < vPaths.size(); ++p) {
        AlignPath& path = vPaths[p];
        if (path.iRow > 1) {
            const FinishedWalk* pWalk = nullptr;
            if (bMayShare)
                for (const FinishedWalk& walk : vWalks) {
                    if (walk.iRow == path.iRow && walk.iColumn == path.iColumn) {
                        pWalk = &walk;
                        break;
                    }
                }
            if (pWalk != nullptr) {
                const AlignPath& from = vPaths[static_cast<std::size_t>(pWalk->iPath)];
                const auto first = from.vColumns.begin() + static_cast<std::ptrdiff_t>(pWalk->iFirstColumn);
                path.vColumns.insert(path.vColumns.end(), first, from.vColumns.end());
                if (bKeepCells) {
                    const auto firstCell = from.vCells.begin() + static_cast<std::ptrdiff_t>(pWalk->iFirstColumn);
                    path.vCells.insert(path.vCells.end(), firstCell, from.vCells.end());
                }
                path.iSharedStartWith = pWalk->iPath;
                path.nSharedStart = static_cast<std::int32_t>(from.vColumns.size() - pWalk->iFirstColumn);
                path.iRow = from.iRow;
                path.iColumn = from.iColumn;
                continue;
            }
            if (bMayShare)
                vWalks.push_back(FinishedWalk{path.iRow, path.iColumn, static_cast<std::int32_t>(p), path.vColumns.size()});
            FinishAlone(path);
        }
        if (path.iRow == 1) ApplyStep(path, kFirstBase);
    }
}

// Walks a path down to row 1 taking the first admissible step each time (diagonal, else vertical,
// else horizontal), without branching on the step kind.
void CEditAligner::FinishAlone(AlignPath& path) const {
    std::int32_t r = path.iRow;
    std::int32_t k = path.iColumn;
    while (r > 1) {
        const bool bMatch = k > 0 && pProbe[r - 1] == pWindow[k - 1];
        const EditColumnBits& bits = r > 64 ? vBlock2[k] : vBlock1[k];
        const std::uint64_t bit = std::uint64_t{1} << ((r - 1) & 63);
        const bool bDiagonal = bMatch || !(bits.D0 & bit);
        const bool bVertical = !bDiagonal && (bits.VP & bit);
        if (bKeepCells) path.vCells.emplace_back(r, k);
        path.vColumns.emplace_back(bDiagonal || bVertical ? r : -1, bVertical ? -1 : k);
        r -= static_cast<std::int32_t>(bDiagonal || bVertical);
        k -= static_cast<std::int32_t>(!bVertical);
    }
    path.iRow = r;
    path.iColumn = k;
}

}  // namespace mirovel
