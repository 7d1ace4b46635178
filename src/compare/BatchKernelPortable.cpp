// Portable batch kernel: the probes of the batch one after another (two at a time, whose
// independent recurrences overlap in the processor). It is the reference the
// vector kernels are tested against and the fallback on CPUs without them.
#include <algorithm>

#include "compare/BatchKernel.h"

namespace mirovel {

namespace {

constexpr std::uint64_t LowBits(std::int32_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// One column of one block of rows; hinNeg / hinPos (0 or 1) is the horizontal delta entering the
// block's first row.
inline void StepBlock(std::uint64_t eq, std::uint64_t& vp, std::uint64_t& vn, std::uint64_t hinNeg,
                      std::uint64_t hinPos, std::uint64_t& d0, std::uint64_t& hp, std::uint64_t& hn) {
    eq |= hinNeg;
    d0 = (((eq & vp) + vp) ^ vp) | eq | vn;
    hp = vn | ~(d0 | vp);
    hn = d0 & vp;
    const std::uint64_t x = (hp << 1) | hinPos;
    vn = d0 & x;
    vp = (hn << 1) | hinNeg | ~(d0 | x);
}

// One probe's recurrence with the running score of the last row and its best columns. second is
// the second smallest score over the columns seen (counting repeats), so the minimum is attained
// only once exactly when second > best.
template <bool kTwo, bool kEnds>
struct Lane {
    const std::uint64_t (*peq1)[kBatchMaxLanes];
    const std::uint64_t (*peq2)[kBatchMaxLanes];
    std::size_t l;
    std::int32_t sh;
    std::uint64_t vp1, vn1 = 0, vp2, vn2 = 0;
    std::int32_t score, best, second, first = 0;

    // Either layout of the masks: in the top one the filler rows below row 1 start with VP clear.
    Lane(const BatchMasks& masks, std::size_t lane)
        : peq1(masks.peq1), peq2(masks.peq2), l(lane), score(masks.m), best(kEnds ? masks.m + 1 : masks.m),
          second(masks.m + 1) {
        const std::int32_t m = masks.m;
        if (masks.bTopLayout) {
            sh = 63;
            vp1 = ~LowBits((kTwo ? 128 : 64) - m);
            vp2 = ~std::uint64_t{0};
        } else {
            sh = kTwo ? m - 65 : m - 1;
            vp1 = kTwo ? ~std::uint64_t{0} : LowBits(m);
            vp2 = kTwo ? LowBits(m - 64) : 0;
        }
    }

    inline void Step(BaseCode base, std::int32_t column) {
        const unsigned c = base & 7u;
        std::uint64_t d0, hp, hn;
        StepBlock(peq1[c][l], vp1, vn1, 0, 0, d0, hp, hn);
        if (kTwo) StepBlock(peq2[c][l], vp2, vn2, hn >> 63, hp >> 63, d0, hp, hn);
        score += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        if (kEnds) {
            if (score < best) {
                second = best;
                best = score;
                first = column;
            } else if (score < second) {
                second = score;
            }
        } else {
            best = std::min(best, score);
        }
    }

    void Finish(BatchEnds& out) const {
        out.iDistance = best;
        if (kEnds) {
            out.iFirstEnd = first;
            out.bSingleEnd = second > best;
        }
    }
};

template <bool kTwo, bool kEnds>
void Run(const BatchMasks& masks, const BaseCode* w, std::int32_t n, BatchEnds* ends) {
    const std::size_t count = static_cast<std::size_t>(masks.count);
    std::size_t l = 0;
    for (; l + 1 < count; l += 2) {
        Lane<kTwo, kEnds> a(masks, l), b(masks, l + 1);
        for (std::int32_t j = 0; j < n; ++j) {
            a.Step(w[j], j + 1);
            b.Step(w[j], j + 1);
        }
        a.Finish(ends[l]);
        b.Finish(ends[l + 1]);
    }
    if (l < count) {
        Lane<kTwo, kEnds> a(masks, l);
        for (std::int32_t j = 0; j < n; ++j) a.Step(w[j], j + 1);
        a.Finish(ends[l]);
    }
}

}  // namespace

void BatchKernelPortable(const BatchMasks& masks, const BaseCode* window, std::int32_t n, bool bEnds,
                         BatchEnds* ends) {
    const bool bTwo = masks.m > 64;
    if (bTwo) {
        bEnds ? Run<true, true>(masks, window, n, ends) : Run<true, false>(masks, window, n, ends);
    } else {
        bEnds ? Run<false, true>(masks, window, n, ends) : Run<false, false>(masks, window, n, ends);
    }
}

}  // namespace mirovel
