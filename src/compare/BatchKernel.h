// Kernels behind CBatchAligner: the match masks of a batch of probes and one kernel per
// instruction set, all computing the same results. The vector kernels are compiled for their
// instruction set through function attributes and must only be called when the CPU has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/BaseCode.h"

namespace mirovel {

// Most probes one batch holds.
constexpr std::size_t kBatchMaxLanes = 32;

// Best ends of one probe against one window.
struct BatchEnds {
    std::int32_t iDistance = 0;  // edit distance against the best substring (0..m; m for an empty window)
    std::int32_t iFirstEnd = 0;  // first 1-based column whose score equals iDistance; 0 for an empty window
    bool bSingleEnd = false;     // iFirstEnd is the only such column

    // The column of the single optimal end, or -1 when several columns tie (or there is none).
    std::int32_t SingleEnd() const { return bSingleEnd ? iFirstEnd : -1; }
};

// Match masks of up to kBatchMaxLanes probes of one length m, lane-interleaved so that the masks
// of one base code for consecutive lanes are consecutive words. Codes are looked up modulo 8.
//
// Plain layout (the portable kernel reads both): bit i - 1 of the block is probe row i, rows 65..128 in block 2.
// Top layout (vector kernels): the m rows occupy the top m bits of the one or two words (1..64 or
// 65..128 bits), so that row m is always bit 63 of the last word; the free rows below are filler
// rows that match every base and start with a zero vertical delta. They keep a zero distance in
// every column, which is exactly the free start of the alignment in the window, and the score of
// the last row is read from the sign bit.
struct BatchMasks {
    alignas(64) std::uint64_t peq1[8][kBatchMaxLanes] = {};
    alignas(64) std::uint64_t peq2[8][kBatchMaxLanes] = {};
    std::int32_t m = 0;
    std::int32_t count = 0;
    bool bTopLayout = false;

    // False (masks unchanged) when m is outside 1..128 or count outside 1..kBatchMaxLanes.
    bool Build(const BaseCode* const* probes, std::size_t count, std::int32_t m, bool bTopLayout);
};

// Each kernel fills ends[0..count) for a window of n >= 1 bases. With bEnds false only iDistance is
// computed (the other fields are left as they are).
void BatchKernelPortable(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds,
                         BatchEnds* ends);
void BatchKernelAvx2(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds, BatchEnds* ends);
void BatchKernelAvx512(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds,
                       BatchEnds* ends);

// Whether the vector kernels were compiled in (x86 with GCC or Clang) and the CPU runs them.
bool CpuRunsAvx2Kernel();
bool CpuRunsAvx512Kernel();

}  // namespace mirovel
