// Edit distance of a probe of 1 to 128 bases against the best-matching stretch of a target window
// (free start and free end in the window; substitutions, insertions and deletions cost 1), with the
// window columns where optimal alignments end and up to 50 co-optimal alignments on request.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/AlignPath.h"
#include "compare/EditKernel.h"
#include "input/BaseCode.h"

namespace mirovel {

class CEditAligner {
public:
    // Most paths the traceback creates by branching (seeds are never limited).
    static constexpr std::size_t kMaxPaths = 50;

    // bKeepCells: whether the paths record the cells of their walks (AlignPath::vCells), which
    // only their inspection needs.
    explicit CEditAligner(bool bKeepCells = true) : bKeepCells(bKeepCells) {}
    virtual ~CEditAligner() = default;

    // Aligns and keeps every column of the matrix for EndColumns() and Paths(). Returns the distance
    // (0..m; m for an empty window), or -1 for a probe outside 1..128 bases, in which case nothing in
    // the aligner changes. `extra` is accepted and ignored. The probe and window are borrowed and
    // must stay valid until the paths have been taken.
    std::int32_t Align(const BaseCode* probe, std::int32_t m, const BaseCode* window, std::int32_t n,
                       std::int32_t extra = 0);

    // The same distance without storing any column. EndColumns() and Paths() still work afterwards:
    // they then compute the columns once, from the borrowed probe and window.
    std::int32_t AlignDistance(const BaseCode* probe, std::int32_t m, const BaseCode* window, std::int32_t n);

    // 1-based window columns whose score equals iScore, in increasing order.
    const std::vector<std::int32_t>& EndColumns();

    // The co-optimal alignments; the first call after an alignment runs the traceback, later calls
    // return the same list unchanged.
    std::vector<AlignPath>& Paths();

private:
    void Start(const BaseCode* probe, std::int32_t m, const BaseCode* window, std::int32_t n);
    void EnsureColumns();
    void Traceback();
    enum : std::uint8_t { kDiagonal, kVertical, kHorizontal, kFirstBase };
    int AdmissibleSteps(std::int32_t r, std::int32_t k, std::uint8_t* steps) const;
    void ApplyStep(AlignPath& path, std::uint8_t step) const;
    void FinishPaths();
    void FinishAlone(AlignPath& path) const;
    AlignPath& NewPath();
    void ReleasePaths();

    std::int32_t m = 0;
    std::vector<AlignPath> vPaths;

public:
    std::int32_t iScore = 0;  // minimum edit distance of the last alignment

private:
    std::int32_t n = 0;
    const BaseCode* pProbe = nullptr;
    const BaseCode* pWindow = nullptr;
    // Per column 0..n (capacity kept across alignments; only the first n + 1 entries are live).
    std::vector<std::int32_t> vScore;
    std::vector<EditColumnBits> vBlock1;
    std::vector<EditColumnBits> vBlock2;  // only for probes longer than 64 bases

    ProbeMasks masks;
    std::vector<std::int32_t> vEndColumns;
    std::vector<AlignPath> vPool;  // finished paths whose buffers are reused
    // Cell and first column of the walks made by FinishAlone, to copy for later paths at that cell.
    struct FinishedWalk {
        std::int32_t iRow, iColumn, iPath;
        std::size_t iFirstColumn;
    };
    std::vector<FinishedWalk> vWalks;
    bool bKeepCells = true;
    bool bAligned = false;
    bool bColumns = false;
    bool bEnds = false;
    bool bPaths = false;
};

}  // namespace mirovel
