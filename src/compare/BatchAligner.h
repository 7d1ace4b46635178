// Several probes of the same length aligned at once against one shared window, in the lanes of
// the widest vector unit the CPU offers. For each probe it gives what CEditAligner would give for
// Align followed by EndColumns, reduced to what a whole-gene comparison needs: the distance, the
// first window column where an optimal alignment ends, and whether that column is the only one.
// No column state is stored, so the cost is a handful of vector operations per window base for
// the whole batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "compare/BatchKernel.h"
#include "input/BaseCode.h"

namespace mirovel {

// Instruction set of the batch kernels. Auto stands for the widest one the CPU supports.
enum class SimdKernel : std::uint8_t { Auto, Portable, Avx2, Avx512 };

// True when the running CPU (and operating system) can run the kernel; Auto and Portable always.
bool SimdKernelSupported(SimdKernel kernel);

// The kernel that runs for a request: Auto gives the widest supported one; an explicit request the
// CPU cannot run falls back to the widest supported kernel narrower than it. Depends only on the
// CPU's features.
SimdKernel ResolveSimdKernel(SimdKernel requested);

// "auto", "portable", "avx2" or "avx512" (the values of the MIROVEL_SIMD setting a front end may
// read); anything else gives nothing.
std::optional<SimdKernel> ParseSimdKernel(std::string_view text);

// Lower-case name of a kernel, as ParseSimdKernel reads it.
const char* SimdKernelName(SimdKernel kernel);

class CBatchAligner {
public:
    static constexpr std::size_t kMaxProbes = kBatchMaxLanes;

    // The kernel is resolved once here (ResolveSimdKernel).
    explicit CBatchAligner(SimdKernel kernel = SimdKernel::Auto);

    SimdKernel Kernel() const { return eKernel; }

    // Number of probes per batch that keeps the kernel's lanes busy (at most kMaxProbes). Smaller
    // batches are correct, only less efficient.
    std::size_t Lanes() const;

    // Loads count probes of m bases each (probes[i] points to the first base of probe i). Returns
    // false, leaving the loaded batch unchanged, when m is outside 1..128 or count outside
    // 1..kMaxProbes. The probe bases are copied into match masks; the pointers are not kept.
    bool Load(const BaseCode* const* probes, std::size_t count, std::int32_t m);

    std::size_t Count() const { return static_cast<std::size_t>(masks.count); }
    std::int32_t Length() const { return masks.m; }

    // Distance of every loaded probe against the window of n bases into distances[0..Count()).
    void Distances(const BaseCode* window, std::int32_t n, std::int32_t* distances) const;

    // Distance and best ends of every loaded probe into ends[0..Count()).
    void Ends(const BaseCode* window, std::int32_t n, BatchEnds* ends) const;

private:
    void Run(const BaseCode* window, std::int32_t n, std::int32_t* distances, BatchEnds* ends) const;

    SimdKernel eKernel;
    BatchMasks masks;
};

}  // namespace mirovel
