// AVX-512 batch kernel: eight probes per 512-bit vector, four vectors side by side, with three-input
// logic in one instruction. Needs only AVX-512F; compiled for it through function attributes and
// run only where the CPU reports it.
#include "compare/BatchKernel.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#define MIROVEL_BATCH_TARGET __attribute__((target("avx512f")))
#define MIROVEL_BATCH_NAMESPACE avx512_kernel
#define MIROVEL_BATCH_OP static inline __attribute__((target("avx512f"), always_inline))

namespace mirovel {
namespace avx512_kernel {

struct Avx512 {
    using V = __m512i;
    static constexpr std::size_t kLanes = 8;
    static constexpr int kVectors = 4;  // vectors run side by side
    static constexpr __mmask8 kAll = 0xFF;
    MIROVEL_BATCH_OP V Load(const std::uint64_t* p) { return _mm512_load_si512(p); }
    MIROVEL_BATCH_OP void Store(std::uint64_t* p, V a) { _mm512_store_si512(p, a); }
    MIROVEL_BATCH_OP V Set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    MIROVEL_BATCH_OP V Zero() { return _mm512_setzero_si512(); }
    MIROVEL_BATCH_OP V And(V a, V b) { return _mm512_and_si512(a, b); }
    MIROVEL_BATCH_OP V Or(V a, V b) { return _mm512_or_si512(a, b); }
    MIROVEL_BATCH_OP V Add(V a, V b) { return _mm512_add_epi64(a, b); }
    MIROVEL_BATCH_OP V Sub(V a, V b) { return _mm512_sub_epi64(a, b); }
    // The zero-masking forms with a full mask below are the plain instructions; the unmasked
    // intrinsics trip a false uninitialised-value warning in some compiler versions.
    MIROVEL_BATCH_OP V Shl1(V a) { return _mm512_add_epi64(a, a); }
    MIROVEL_BATCH_OP V Shr63(V a) { return _mm512_maskz_srli_epi64(kAll, a, 63); }
    // (((eq & vp) + vp) ^ vp) | eq | vn; truth table of (A ^ B) | C is 0xBE.
    MIROVEL_BATCH_OP V D0(V eq, V vp, V vn) {
        const V t = _mm512_add_epi64(_mm512_and_si512(eq, vp), vp);
        return _mm512_ternarylogic_epi64(t, vp, _mm512_or_si512(eq, vn), 0xBE);
    }
    // a | ~(b | c); truth table 0xF1.
    MIROVEL_BATCH_OP V OrNotOr(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0xF1); }
    MIROVEL_BATCH_OP V Min(V a, V b) { return _mm512_maskz_min_epi64(kAll, a, b); }
    MIROVEL_BATCH_OP V Max(V a, V b) { return _mm512_maskz_max_epi64(kAll, a, b); }
    // a < b ? x : y
    MIROVEL_BATCH_OP V SelectLess(V a, V b, V x, V y) { return _mm512_mask_mov_epi64(y, _mm512_cmplt_epi64_mask(a, b), x); }
};

}  // namespace avx512_kernel
}  // namespace mirovel

#include "compare/BatchKernelSimd.h"

namespace mirovel {

MIROVEL_BATCH_TARGET void BatchKernelAvx512(const BatchMasks& masks, const BaseCode* window, std::int32_t n,
                                            bool bEnds, BatchEnds* ends) {
    avx512_kernel::RunKernel<avx512_kernel::Avx512>(masks, window, n, bEnds, ends);
}

bool CpuRunsAvx512Kernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

}  // namespace mirovel

#else

namespace mirovel {

void BatchKernelAvx512(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds,
                       BatchEnds* ends) {
    BatchKernelPortable(masks, window, n, bEnds, ends);
}

bool CpuRunsAvx512Kernel() { return false; }

}  // namespace mirovel

#endif
