#include "compare/ContiguousMatch.h"

namespace mirovel {

namespace {
constexpr std::int32_t kTen = 10;
}

std::int32_t TenmerRunLength(const TenmerSeq& probe, std::int32_t p, std::int32_t iProbeEnd,
                             const TenmerSeq& target, std::int32_t q) {
    if (iProbeEnd > probe.n) iProbeEnd = probe.n;
    if (p < 0 || q < 0 || p >= iProbeEnd || q >= target.n) return 0;
    const std::int32_t aLastWord = iProbeEnd - kTen;  // last start of a whole word in the probe window
    const std::int32_t bLastWord = target.n - kTen;   // last start of a whole word in the target
    std::int32_t a = p, b = q;
    while (a + kTen <= aLastWord && b + kTen <= bLastWord && SameTenmer(probe, a + kTen, target, b + kTen)) {
        a += kTen;
        b += kTen;
    }
    // The word at (a, b) is equal when it was stepped onto (or is the starting pair); its ten bases
    // need no comparison when it lies wholly inside both limits.
    if (a <= aLastWord && b <= bLastWord && SameTenmer(probe, a, target, b)) {
        a += kTen;
        b += kTen;
    }
    while (a < iProbeEnd && b < target.n && (probe.pBases[a] == target.pBases[b] || probe.pBases[a] == kBaseN)) {
        ++a;
        ++b;
    }
    return a - p;
}

bool TenmerRunExists(const TenmerSeq& a, std::int32_t p, const TenmerSeq& b, std::int32_t q, std::int32_t k) {
    if (k < kTen) k = kTen;
    if (p < 0 || q < 0 || p + k > a.n || q + k > b.n) return false;
    const std::int32_t last = k - kTen;
    for (std::int32_t off = kTen; off < last; off += kTen)
        if (!SameTenmer(a, p + off, b, q + off)) return false;
    return SameTenmer(a, p + last, b, q + last);
}

}  // namespace mirovel
