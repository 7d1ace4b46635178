// AVX2 batch kernel: four probes per 256-bit vector, four vectors side by side. Compiled for AVX2
// through function attributes only, so the rest of the program keeps the baseline instruction set;
// it runs only where the CPU reports AVX2.
#include "compare/BatchKernel.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#define MIROVEL_BATCH_TARGET __attribute__((target("avx2")))
#define MIROVEL_BATCH_NAMESPACE avx2_kernel
#define MIROVEL_BATCH_OP static inline __attribute__((target("avx2"), always_inline))

namespace mirovel {
namespace avx2_kernel {

struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t kLanes = 4;
    static constexpr int kVectors = 4;  // vectors run side by side
    MIROVEL_BATCH_OP V Load(const std::uint64_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    MIROVEL_BATCH_OP void Store(std::uint64_t* p, V a) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), a); }
    MIROVEL_BATCH_OP V Set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    MIROVEL_BATCH_OP V Zero() { return _mm256_setzero_si256(); }
    MIROVEL_BATCH_OP V And(V a, V b) { return _mm256_and_si256(a, b); }
    MIROVEL_BATCH_OP V Or(V a, V b) { return _mm256_or_si256(a, b); }
    MIROVEL_BATCH_OP V Add(V a, V b) { return _mm256_add_epi64(a, b); }
    MIROVEL_BATCH_OP V Sub(V a, V b) { return _mm256_sub_epi64(a, b); }
    MIROVEL_BATCH_OP V Shl1(V a) { return _mm256_slli_epi64(a, 1); }
    MIROVEL_BATCH_OP V Shr63(V a) { return _mm256_srli_epi64(a, 63); }
    // (((eq & vp) + vp) ^ vp) | eq | vn
    MIROVEL_BATCH_OP V D0(V eq, V vp, V vn) {
        const V t = _mm256_xor_si256(_mm256_add_epi64(_mm256_and_si256(eq, vp), vp), vp);
        return _mm256_or_si256(t, _mm256_or_si256(eq, vn));
    }
    // a | ~(b | c)
    MIROVEL_BATCH_OP V OrNotOr(V a, V b, V c) {
        return _mm256_or_si256(a, _mm256_xor_si256(_mm256_or_si256(b, c), _mm256_set1_epi32(-1)));
    }
    // Values are below 2^31 with a zero upper half, so 32-bit element operations act on whole lanes.
    MIROVEL_BATCH_OP V Min(V a, V b) { return _mm256_min_epi32(a, b); }
    MIROVEL_BATCH_OP V Max(V a, V b) { return _mm256_max_epi32(a, b); }
    // a < b ? x : y
    MIROVEL_BATCH_OP V SelectLess(V a, V b, V x, V y) { return _mm256_blendv_epi8(y, x, _mm256_cmpgt_epi32(b, a)); }
};

}  // namespace avx2_kernel
}  // namespace mirovel

#include "compare/BatchKernelSimd.h"

namespace mirovel {

MIROVEL_BATCH_TARGET void BatchKernelAvx2(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds,
                                          BatchEnds* ends) {
    avx2_kernel::RunKernel<avx2_kernel::Avx2>(masks, window, n, bEnds, ends);
}

bool CpuRunsAvx2Kernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace mirovel

#else

namespace mirovel {

void BatchKernelAvx2(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds, BatchEnds* ends) {
    BatchKernelPortable(masks, window, n, bEnds, ends);
}

bool CpuRunsAvx2Kernel() { return false; }

}  // namespace mirovel

#endif
