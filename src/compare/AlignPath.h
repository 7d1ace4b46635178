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
    // Every matrix cell the walk stood on before each step, in walking order.
    std::vector<std::pair<std::int32_t, std::int32_t>> vCells;
};

}  // namespace mirovel
