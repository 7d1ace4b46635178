// One co-optimal alignment of a probe against a target window, built backwards from its end.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace mirovel {

struct AlignPath {
    // Alignment columns from the last one back to the first, as (probe position, window position),
    // both 1-based; a position below 1 marks a gap on that side.
    std::vector<std::pair<std::int32_t, std::int32_t>> vColumns;
    std::int32_t iRow = 0;     // current probe row of the walk (0 when complete)
    std::int32_t iColumn = 0;  // current window column of the walk
    // Every matrix cell the walk stood on before each step, in walking order (left empty by an
    // aligner that does not keep cells).
    std::vector<std::pair<std::int32_t, std::int32_t>> vCells;
    // An earlier path of the same list whose first nSharedStart columns in alignment order (the
    // last ones of vColumns) equal this path's: -1 when none is known. The aligner sets it for
    // paths whose walk ended from the same cell, so their starts are evaluated once.
    std::int32_t iSharedStartWith = -1;
    std::int32_t nSharedStart = 0;
    // The earlier path this one branched from: the first nBranchShared entries of vColumns (its
    // last columns in alignment order) are that path's. -1 when none is known.
    std::int32_t iBranchOf = -1;
    std::int32_t nBranchShared = 0;
};

}  // namespace mirovel
