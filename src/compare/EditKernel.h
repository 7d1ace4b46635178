// Bit-parallel edit-distance kernels (Myers' recurrence in Hyyro's formulation) for probes of
// 1 to 128 bases against a target window with free start and free end in the window.
// Rows 1..64 of the matrix form block 1 (bit i-1 = row i), rows 65..128 block 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/BaseCode.h"

namespace mirovel {

// Bit vectors of one column of one block: D0 bit set where D[i][j] = D[i-1][j-1], HP bit set where
// D[i][j] - D[i][j-1] = +1, VP bit set where D[i][j] - D[i-1][j] = +1.
struct EditColumnBits {
    std::uint64_t D0 = 0;
    std::uint64_t HP = 0;
    std::uint64_t VP = 0;
};

// Match masks of one probe, built once and reusable against any number of windows.
// Codes are looked up modulo 8, so a stray code never reads outside the tables.
struct ProbeMasks {
    std::uint64_t peq1[8] = {};  // rows 1..64
    std::uint64_t peq2[8] = {};  // rows 65..128
    std::int32_t m = 0;          // probe length; 0 when no probe is loaded

    // Loads a probe of 1..128 bases; returns false (and leaves the masks unchanged) otherwise.
    bool Build(const BaseCode* probe, std::int32_t length);

    // Edit distance of the whole probe against the best substring of the window (0..m; m for an
    // empty window). Keeps no per-column state.
    std::int32_t Distance(const BaseCode* window, std::int32_t n) const;

    // Distance() of each of count windows (windows[i] of lengths[i] bases) into distances[i]; short
    // windows are run two at a time, which nearly doubles the throughput over one call per window.
    void Distances(const BaseCode* const* windows, const std::int32_t* lengths, std::size_t count,
                   std::int32_t* distances) const;

    // The same distance, storing score[0..n] (score[j] = distance of the probe against the best
    // substring ending at column j) and the bit vectors of every column 0..n of block 1, and of
    // block 2 when m > 64 (block2 may be null otherwise).
    std::int32_t Columns(const BaseCode* window, std::int32_t n, std::int32_t* score,
                         EditColumnBits* block1, EditColumnBits* block2) const;
};

}  // namespace mirovel
