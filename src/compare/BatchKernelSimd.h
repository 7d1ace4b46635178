// Body of the vector batch kernels, shared by the instruction-set files. The including file
// defines MIROVEL_BATCH_TARGET (the function attribute of its instruction set) and a traits type
// T with the vector type T::V, the lane count T::kLanes and the operations used below, all
// compiled under that attribute. Everything here is internal to the including file.
//
// The masks are in the top layout (see BatchMasks): row m is bit 63 of the last word, so the
// score delta of the last row is the sign bit of HP minus the sign bit of HN. Scores stay in
// 0..m + 1 and columns below 2^31, so the comparisons may use 32-bit elements whose upper half
// is zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compare/BatchKernel.h"

namespace mirovel {
namespace MIROVEL_BATCH_NAMESPACE {

constexpr std::uint64_t LowBits(std::int32_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// NV vectors of T::kLanes probes each, starting at lane lane0, run side by side over the window:
// their recurrences are independent, which hides the latency of one column's dependency chain.
template <class T, int NV, bool kTwo, bool kEnds>
MIROVEL_BATCH_TARGET void RunGroup(const BatchMasks& M, std::size_t lane0, std::size_t lanes, const BaseCode* w,
                                   std::int32_t n, BatchEnds* ends) {
    using V = typename T::V;
    constexpr std::size_t W = T::kLanes;
    const std::int32_t filler = (kTwo ? 128 : 64) - M.m;  // filler rows at the bottom of word 1
    V vp1[NV], vn1[NV], vp2[NV], vn2[NV], score[NV], best[NV], second[NV], first[NV];
    for (int v = 0; v < NV; ++v) {
        vp1[v] = T::Set1(~LowBits(filler));
        vn1[v] = T::Zero();
        vp2[v] = T::Set1(~std::uint64_t{0});
        vn2[v] = T::Zero();
        score[v] = T::Set1(static_cast<std::uint64_t>(M.m));
        best[v] = T::Set1(static_cast<std::uint64_t>(kEnds ? M.m + 1 : M.m));
        second[v] = T::Set1(static_cast<std::uint64_t>(M.m + 1));
        first[v] = T::Zero();
    }
    const V one = T::Set1(1);
    V column = T::Zero();
    for (std::int32_t j = 0; j < n; ++j) {
        const unsigned c = w[j] & 7u;
        if (kEnds) column = T::Add(column, one);
        for (int v = 0; v < NV; ++v) {
            const std::size_t at = lane0 + static_cast<std::size_t>(v) * W;
            const V eq = T::Load(&M.peq1[c][at]);
            V d0 = T::D0(eq, vp1[v], vn1[v]);
            V hp = T::OrNotOr(vn1[v], d0, vp1[v]);
            V hn = T::And(d0, vp1[v]);
            V x = T::Shl1(hp);
            vn1[v] = T::And(d0, x);
            vp1[v] = T::OrNotOr(T::Shl1(hn), d0, x);
            if (kTwo) {
                // The horizontal delta leaving row 64 enters block 2's first row.
                const V hnOut = T::Shr63(hn);
                const V hpOut = T::Shr63(hp);
                const V eq2 = T::Or(T::Load(&M.peq2[c][at]), hnOut);
                d0 = T::D0(eq2, vp2[v], vn2[v]);
                hp = T::OrNotOr(vn2[v], d0, vp2[v]);
                hn = T::And(d0, vp2[v]);
                x = T::Or(T::Shl1(hp), hpOut);
                vn2[v] = T::And(d0, x);
                vp2[v] = T::OrNotOr(T::Or(T::Shl1(hn), hnOut), d0, x);
            }
            score[v] = T::Sub(T::Add(score[v], T::Shr63(hp)), T::Shr63(hn));
            if (kEnds) {
                // second: second smallest score so far, counting repeats (the minimum is unique
                // exactly when second > best); first: the column where best was first reached.
                first[v] = T::SelectLess(score[v], best[v], column, first[v]);
                second[v] = T::Min(second[v], T::Max(best[v], score[v]));
            }
            best[v] = T::Min(best[v], score[v]);
        }
    }
    for (int v = 0; v < NV; ++v) {
        alignas(64) std::uint64_t b[W], s[W], f[W];
        T::Store(b, best[v]);
        T::Store(s, second[v]);
        T::Store(f, first[v]);
        for (std::size_t i = 0; i < W; ++i) {
            const std::size_t l = static_cast<std::size_t>(v) * W + i;
            if (l >= lanes) break;
            BatchEnds& out = ends[lane0 + l];
            out.iDistance = static_cast<std::int32_t>(b[i]);
            if (kEnds) {
                out.iFirstEnd = static_cast<std::int32_t>(f[i]);
                out.bSingleEnd = s[i] > b[i];
            }
        }
    }
}

// Runs the lanes [l, l + lanes) with as many vectors as they need, up to T::kVectors.
template <class T, int NV, bool kTwo, bool kEnds>
MIROVEL_BATCH_TARGET void RunVectors(const BatchMasks& M, std::size_t l, std::size_t lanes, const BaseCode* w,
                                     std::int32_t n, BatchEnds* ends) {
    if constexpr (NV > 1) {
        if (lanes <= (NV - 1) * T::kLanes) return RunVectors<T, NV - 1, kTwo, kEnds>(M, l, lanes, w, n, ends);
    }
    RunGroup<T, NV, kTwo, kEnds>(M, l, lanes, w, n, ends);
}

template <class T, bool kTwo, bool kEnds>
MIROVEL_BATCH_TARGET void RunBatch(const BatchMasks& M, const BaseCode* w, std::int32_t n, BatchEnds* ends) {
    constexpr std::size_t kGroup = T::kVectors * T::kLanes;
    const std::size_t count = static_cast<std::size_t>(M.count);
    for (std::size_t l = 0; l < count; l += kGroup) {
        const std::size_t rest = count - l;
        RunVectors<T, T::kVectors, kTwo, kEnds>(M, l, rest < kGroup ? rest : kGroup, w, n, ends);
    }
}

template <class T>
MIROVEL_BATCH_TARGET void RunKernel(const BatchMasks& M, const BaseCode* w, std::int32_t n, bool bEnds,
                                    BatchEnds* ends) {
    static_assert(kBatchMaxLanes % (T::kVectors * T::kLanes) == 0, "a batch is a whole number of vector groups");
    if (M.m > 64) {
        bEnds ? RunBatch<T, true, true>(M, w, n, ends) : RunBatch<T, true, false>(M, w, n, ends);
    } else {
        bEnds ? RunBatch<T, false, true>(M, w, n, ends) : RunBatch<T, false, false>(M, w, n, ends);
    }
}

}  // namespace MIROVEL_BATCH_NAMESPACE
}  // namespace mirovel
