/*
 * Turns a batch of probes into match masks and sends each window to the batch kernel picked when
 * the aligner is built. The constructor resolves the kernel once. Load must succeed before
 * Distances or Ends give results, because Run reads the probe count and length stored in the
 * masks. Vector kernels get the top mask layout and the portable kernel gets the plain one.
 */
#include "compare/BatchAligner.h"

#include <algorithm>

namespace mirovel {

namespace {

// Mask of the k lowest bits. Any k of 64 or more gives all ones, so the code never shifts by 64,
// which C++ leaves undefined.
constexpr std::uint64_t LowBits(std::int32_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

}  // namespace

bool BatchMasks::Build(const BaseCode* const* probes, std::size_t lanes, std::int32_t length, bool bTop) {
    // The check comes before the clearing, so rejected input leaves the masks unchanged.
    if (length < 1 || length > 128 || lanes < 1 || lanes > kBatchMaxLanes) return false;
    for (auto& row : peq1) std::fill(std::begin(row), std::end(row), 0);
    for (auto& row : peq2) std::fill(std::begin(row), std::end(row), 0);
    // Bit of probe row 1 in the one or two words taken together.
    const std::int32_t offset = bTop ? (length <= 64 ? 64 : 128) - length : 0;
    for (std::size_t l = 0; l < lanes; ++l) {
        const BaseCode* probe = probes[l];
        for (std::int32_t i = 0; i < length; ++i) {
            const std::int32_t bit = offset + i;
            const unsigned c = probe[i] & 7u;
            if (bit < 64) {
                peq1[c][l] |= std::uint64_t{1} << bit;
            } else {
                peq2[c][l] |= std::uint64_t{1} << (bit - 64);
            }
        }
    }
    // Marks filler bits 0..offset-1 as matching every base code. The offset is always below 64, so
    // only word 1 holds fillers.
    if (bTop && offset > 0) {
        for (auto& row : peq1)
            for (auto& word : row) word |= LowBits(offset);
    }
    m = length;
    count = static_cast<std::int32_t>(lanes);
    bTopLayout = bTop;
    return true;
}

bool SimdKernelSupported(SimdKernel kernel) {
    switch (kernel) {
        case SimdKernel::Auto:
        case SimdKernel::Portable: return true;
        case SimdKernel::Avx2: return CpuRunsAvx2Kernel();
        case SimdKernel::Avx512: return CpuRunsAvx512Kernel();
    }
    return false;
}

SimdKernel ResolveSimdKernel(SimdKernel requested) {
    // From the widest kernel down to the portable one, the first one allowed and supported.
    const SimdKernel order[] = {SimdKernel::Avx512, SimdKernel::Avx2, SimdKernel::Portable};
    // Once the requested kernel is reached, allowed stays true, so every narrower kernel is tried
    // after it. Example: Avx512 requested on a CPU with only AVX2 returns Avx2.
    bool allowed = requested == SimdKernel::Auto;
    for (SimdKernel kernel : order) {
        allowed = allowed || kernel == requested;
        if (allowed && SimdKernelSupported(kernel)) return kernel;
    }
    return SimdKernel::Portable;
}

std::optional<SimdKernel> ParseSimdKernel(std::string_view text) {
    for (SimdKernel kernel : {SimdKernel::Auto, SimdKernel::Portable, SimdKernel::Avx2, SimdKernel::Avx512})
        if (text == SimdKernelName(kernel)) return kernel;
    return std::nullopt;
}

const char* SimdKernelName(SimdKernel kernel) {
    switch (kernel) {
        case SimdKernel::Auto: return "auto";
        case SimdKernel::Portable: return "portable";
        case SimdKernel::Avx2: return "avx2";
        case SimdKernel::Avx512: return "avx512";
    }
    return "auto";
}

CBatchAligner::CBatchAligner(SimdKernel kernel) : eKernel(ResolveSimdKernel(kernel)) {}

std::size_t CBatchAligner::Lanes() const {
    // Four vectors side by side: one column's recurrence is a chain of dependent operations, and
    // fewer independent chains leave the vector units idle (measured on whole genes).
    switch (eKernel) {
        case SimdKernel::Avx512: return 32;  // four vectors of 8 lanes
        case SimdKernel::Avx2: return 16;    // four vectors of 4 lanes
        default: return 4;
    }
}

bool CBatchAligner::Load(const BaseCode* const* probes, std::size_t count, std::int32_t m) {
    // eKernel is never Auto after resolution, so every vector kernel gets the top layout.
    return masks.Build(probes, count, m, eKernel != SimdKernel::Portable);
}

void CBatchAligner::Run(const BaseCode* window, std::int32_t n, std::int32_t* distances, BatchEnds* ends) const {
    const std::size_t count = Count();
    if (count == 0) return;
    BatchEnds local[kBatchMaxLanes];
    // With a null ends, the kernels still write their results into the local array.
    BatchEnds* out = ends ? ends : local;
    if (n <= 0) {
        // An empty window costs m insertions and has no end column.
        for (std::size_t l = 0; l < count; ++l) out[l] = BatchEnds{masks.m, 0, false};
    } else {
        switch (eKernel) {
            case SimdKernel::Avx512: BatchKernelAvx512(masks, window, n, ends != nullptr, out); break;
            case SimdKernel::Avx2: BatchKernelAvx2(masks, window, n, ends != nullptr, out); break;
            default: BatchKernelPortable(masks, window, n, ends != nullptr, out); break;
        }
    }
    if (distances)
        for (std::size_t l = 0; l < count; ++l) distances[l] = out[l].iDistance;
}

void CBatchAligner::Distances(const BaseCode* window, std::int32_t n, std::int32_t* distances) const {
    Run(window, n, distances, nullptr);
}

void CBatchAligner::Ends(const BaseCode* window, std::int32_t n, BatchEnds* ends) const { Run(window, n, nullptr, ends); }

}  // namespace mirovel
