// Exact runs shared by two sequences, measured ten bases at a time (eight and two bases compared
// as whole machine words) and finished base by base.
#pragma once

#include <cstdint>
#include <cstring>

#include "compare/WordIndex.h"
#include "input/GeneRecord.h"

namespace mirovel {

// The bases of one gene, as the run comparisons read them.
struct TenmerSeq {
    const BaseCode* pBases = nullptr;
    std::int32_t n = 0;  // number of bases

    static TenmerSeq Of(const GeneRecord& gene) {
        return TenmerSeq{gene.vSequence.data(), static_cast<std::int32_t>(gene.vSequence.size())};
    }
};

// Whether the ten bases from p of a and from q of b lie inside both sequences, hold no N (no code
// above 3) and are equal: what equal ten-base word codes at p and q mean.
inline bool SameTenmer(const TenmerSeq& a, std::int32_t p, const TenmerSeq& b, std::int32_t q) {
    if (p < 0 || q < 0 || p > a.n - 10 || q > b.n - 10) return false;
    std::uint64_t x8, y8;
    std::uint16_t x2, y2;
    std::memcpy(&x8, a.pBases + p, 8);
    std::memcpy(&y8, b.pBases + q, 8);
    std::memcpy(&x2, a.pBases + p + 8, 2);
    std::memcpy(&y2, b.pBases + q + 8, 2);
    return x8 == y8 && x2 == y2 && (x8 & 0xFCFCFCFCFCFCFCFCull) == 0 && (x2 & 0xFCFCu) == 0;
}

// Length of the exact run that starts at position p of the probe and position q of the target.
// The probe is the window of its gene that ends (exclusive) at iProbeEnd; the run never passes
// that end nor the end of the target. The run advances ten bases at a time while the ten-base
// words at the new positions are equal and N-free (SameTenmer) and lie wholly inside the probe
// window and the target, then base by base; in that part a probe N equals any target base.
// The ten bases at p and q are expected to be equal and N-free (a pair from one bucket of the
// ten-base index).
std::int32_t TenmerRunLength(const TenmerSeq& probe, std::int32_t p, std::int32_t iProbeEnd,
                             const TenmerSeq& target, std::int32_t q);


// True when the k bases from p of sequence a equal the k bases from q of sequence b (k = 10..128;
// a k below 10 counts as 10): the ten-base words at offsets 10, 20, ... below k - 10 and at offset
// k - 10 are all equal and N-free (SameTenmer), and the run lies inside both sequences. Offset 0 is not compared:
// the pair is expected to come from one bucket of the ten-base index.
bool TenmerRunExists(const TenmerSeq& a, std::int32_t p, const TenmerSeq& b, std::int32_t q, std::int32_t k);


}  // namespace mirovel
