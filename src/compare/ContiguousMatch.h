// Exact runs shared by two sequences, measured ten bases at a time through the precomputed
// ten-base word codes of the gene index (vTenmerCode) and finished base by base.
#pragma once

#include <cstdint>

#include "compare/WordIndex.h"
#include "input/GeneRecord.h"

namespace mirovel {

// The bases and ten-base codes of one gene, as the run comparisons read them.
struct TenmerSeq {
    const BaseCode* pBases = nullptr;
    const std::int32_t* pTenmer = nullptr;  // code of the ten-base word at each position, -1 if none
    std::int32_t n = 0;                     // number of bases (and of codes)

    static TenmerSeq Of(const GeneRecord& gene, const GeneCodes& codes) {
        return TenmerSeq{gene.vSequence.data(), codes.vTenmerCode.data(),
                         static_cast<std::int32_t>(gene.vSequence.size())};
    }
};

// Length of the exact run that starts at position p of the probe and position q of the target.
// The probe is the window of its gene that ends (exclusive) at iProbeEnd; the run never passes
// that end nor the end of the target. The run advances ten bases at a time while the ten-base
// codes at the new positions are equal and valid and the new words lie wholly inside the probe
// window and the target, then base by base; in that part a probe N equals any target base.
// The ten-base codes at p and q are expected to be equal and valid (a pair from one bucket of the
// ten-base index).
std::int32_t TenmerRunLength(const TenmerSeq& probe, std::int32_t p, std::int32_t iProbeEnd,
                             const TenmerSeq& target, std::int32_t q);


// True when the k bases from p of sequence a equal the k bases from q of sequence b (k = 10..128;
// a k below 10 counts as 10): the ten-base codes at offsets 10, 20, ... below k - 10 and at offset
// k - 10 are all equal and valid, and the run lies inside both sequences. Offset 0 is not compared:
// the pair is expected to come from one bucket of the ten-base index.
bool TenmerRunExists(const TenmerSeq& a, std::int32_t p, const TenmerSeq& b, std::int32_t q, std::int32_t k);


}  // namespace mirovel
