#include "design/CandidateFilter.h"

#include <algorithm>
#include <utility>

#include "compare/ContiguousMatch.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "design/ProbeOligo.h"

namespace mirovel {

namespace {

constexpr std::int32_t kTen = 10;

// Clears bits [first, last] of v (first raised to 0).
void ClearRange(std::vector<bool>& v, std::int32_t first, std::int32_t last) {
    for (std::int32_t s = std::max(first, 0); s <= last; ++s) v[static_cast<std::size_t>(s)] = false;
}

// True when some N-free word of w bases occurs twice in the window b[0 .. L-1] (same orientation;
// overlapping occurrences count). codes is working storage.
bool HasRepeatedWord(const BaseCode* b, std::int32_t L, std::int32_t w, std::vector<std::uint64_t>& codes) {
    const std::uint64_t mask = w >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * w)) - 1;
    codes.clear();
    std::uint64_t code = 0;
    std::int32_t run = 0;  // consecutive non-N bases ending here
    for (std::int32_t i = 0; i < L; ++i) {
        if (b[i] == kBaseN) {
            code = 0;
            run = 0;
            continue;
        }
        code = ((code << 2) & mask) + b[i];
        ++run;
        if (run >= w) codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    return std::adjacent_find(codes.begin(), codes.end()) != codes.end();
}

// Per window start k (0 .. n - L), whether HasRepeatedWord holds for the window b[k .. k + L - 1]
// (w >= 1), for all windows at once: the gene's words sorted by code and position, each word and
// the nearest earlier start of the same word reject the windows holding both. The windows are taken
// kChunk at a time, from the words starting in them or up to L - w after the last (all words of
// their windows), so the working storage stays small however long the gene.
void RepeatedWordWindows(const BaseCode* b, std::int32_t n, std::int32_t L, std::int32_t w,
                         std::vector<std::pair<std::uint64_t, std::int32_t>>& words, std::vector<std::int32_t>& diff,
                         std::vector<std::uint8_t>& repeated) {
    constexpr std::int32_t kChunk = 1 << 16;
    const std::uint64_t mask = w >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * w)) - 1;
    repeated.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
    for (std::int32_t c0 = 0; c0 < n; c0 += kChunk) {
        const std::int32_t c1 = std::min(n, c0 + kChunk);  // windows c0 .. c1 - 1
        const std::int32_t iEnd = static_cast<std::int32_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(c1) - 1 + L));  // bases read
        words.clear();
        std::uint64_t code = 0;
        std::int32_t run = 0;
        for (std::int32_t i = c0; i < iEnd; ++i) {
            if (b[i] == kBaseN) {
                code = 0;
                run = 0;
                continue;
            }
            code = ((code << 2) & mask) + b[i];
            if (++run >= w) words.emplace_back(code, i - w + 1);
        }
        std::sort(words.begin(), words.end());
        // Windows k with p (the earlier start) and i + w - 1 (the later word's end) inside:
        // k in [i + w - L, p], within the chunk; a difference array over its windows.
        diff.assign(static_cast<std::size_t>(c1 - c0) + 1, 0);
        for (std::size_t j = 1; j < words.size(); ++j) {
            if (words[j].first != words[j - 1].first) continue;
            const std::int32_t p = std::min(words[j - 1].second, c1 - 1);
            const std::int32_t from = std::max(c0, words[j].second + w - L);
            if (from > p) continue;
            ++diff[static_cast<std::size_t>(from - c0)];
            --diff[static_cast<std::size_t>(p - c0) + 1];
        }
        std::int32_t open = 0;
        for (std::int32_t k = c0; k < c1; ++k) {
            open += diff[static_cast<std::size_t>(k - c0)];
            repeated[static_cast<std::size_t>(k)] = open > 0;
        }
    }
}

// Fetches ahead of position k the bucket offsets of the word 16 positions on and the first hits of
// the word 8 positions on (whose offsets were fetched 8 positions ago).
inline void PrefetchBuckets(const CWordIndex& index, const std::vector<std::int32_t>& vCodes, std::int32_t k,
                            std::int32_t iLast) {
#if defined(__GNUC__)
    if (k + 16 <= iLast && vCodes[static_cast<std::size_t>(k + 16)] >= 0)
        __builtin_prefetch(index.vBucketStart.data() + vCodes[static_cast<std::size_t>(k + 16)]);
    if (k + 8 <= iLast && vCodes[static_cast<std::size_t>(k + 8)] >= 0)
        __builtin_prefetch(index.vHits.data() + index.vBucketStart[static_cast<std::size_t>(vCodes[static_cast<std::size_t>(k + 8)])]);
#else
    (void)index, (void)vCodes, (void)k, (void)iLast;
#endif
}

}  // namespace

void RunFilterPass(const DesignContext& ctx, std::int32_t iGene, std::vector<bool>& vbLocalPass,
                   std::vector<bool>& vbCrossPass, FilterStages* pStages) {
    const GeneRecord& gene = ctx.vGenes[static_cast<std::size_t>(iGene)];
    const std::vector<std::int32_t> vTenmerCode = WordCodes(gene.vSequence, kTen);
    const BaseCode* b = gene.vSequence.data();
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t L = ctx.params.iProbeLength;

    // Every position starts out passing.
    vbLocalPass.assign(static_cast<std::size_t>(n), true);
    vbCrossPass.assign(static_cast<std::size_t>(n), true);
    // With pStages, each cleared position also keeps the earliest pipeline stage that cleared it
    // (stages clear positions out of pipeline order as the window slides, so the lower code wins).
    if (pStages != nullptr) {
        pStages->vStage.assign(static_cast<std::size_t>(n), 0);
        pStages->vCrossGene.assign(static_cast<std::size_t>(n), -1);
    }
    auto note = [pStages](std::int32_t first, std::int32_t last, AuditStage stage) {
        const std::uint8_t code = static_cast<std::uint8_t>(stage);
        for (std::int32_t s = std::max(first, 0); s <= last; ++s) {
            std::uint8_t& current = pStages->vStage[static_cast<std::size_t>(s)];
            if (current == 0 || code < current) current = code;
        }
    };

    // Base counts of the window at k (codes 0..4), slid along the gene.
    std::int32_t count[5] = {0, 0, 0, 0, 0};
    for (std::int32_t i = 0; i < std::min(L, n); ++i) ++count[b[i]];

    // Run code: the word of iSelfContMatch bases at k, in wrapping 32-bit arithmetic.
    const std::int32_t runLength = ctx.params.iSelfContMatch;
    const std::uint32_t runMask = static_cast<std::uint32_t>(ctx.limits.iSelfWordMask);
    const std::uint32_t polyA = static_cast<std::uint32_t>(ctx.limits.iPolyAWord);
    const std::uint32_t polyC = static_cast<std::uint32_t>(ctx.limits.iPolyCWord);
    const std::uint32_t polyG = static_cast<std::uint32_t>(ctx.limits.iPolyGWord);
    const std::uint32_t polyT = static_cast<std::uint32_t>(ctx.limits.iPolyTWord);
    std::uint32_t runCode = 0;
    for (std::int32_t i = 0; i < std::min(runLength, n); ++i) runCode = runCode * 4u + b[i];

    const TenmerSeq self = TenmerSeq::Of(gene);
    const std::int32_t contLimit = ctx.params.iContMatchLimit;
    const std::int32_t wordCopy = ctx.params.iSelfContMatchCopy;
    std::vector<std::uint64_t> words;
    std::vector<std::pair<std::uint64_t, std::int32_t>> vGeneWords;
    std::vector<std::int32_t> vDiff;
    std::vector<std::uint8_t> vRepeated;
    if (wordCopy >= 1) RepeatedWordWindows(b, n, L, wordCopy, vGeneWords, vDiff, vRepeated);
    const std::int32_t lastTenmer = std::min<std::int32_t>(n - contLimit, static_cast<std::int32_t>(vTenmerCode.size()) - 1);

    for (std::int32_t k = 0; k < n; ++k) {
        // Composition of the window at k; the GC bounds are allowed values, the single-base limit not.
        if (k < n - L) {
            const std::int32_t gc = count[kBaseG] + count[kBaseC];
            if (count[kBaseA] >= ctx.limits.iMaxBaseCount || count[kBaseT] >= ctx.limits.iMaxBaseCount ||
                count[kBaseG] >= ctx.limits.iMaxBaseCount || count[kBaseC] >= ctx.limits.iMaxBaseCount ||
                gc > ctx.limits.iMaxGCCount || gc < ctx.limits.iMinGCCount) {
                vbLocalPass[static_cast<std::size_t>(k)] = false;
                if (pStages) note(k, k, AuditStage::kComposition);
            }
            --count[b[k]];
            ++count[b[k + L]];
        }
        // An N rejects every window holding it or followed by it within two bases.
        if (b[k] == kBaseN) {
            ClearRange(vbLocalPass, k - L - 1, k);
            if (pStages) note(k - L - 1, k, AuditStage::kUnknownBase);
        }
        // A run of one base rejects every window that contains the whole run.
        if (k < n - runLength) {
            if (runCode == polyA || runCode == polyC || runCode == polyG || runCode == polyT) {
                ClearRange(vbLocalPass, k + runLength - L, k);
                if (pStages) note(k + runLength - L, k, AuditStage::kBaseRun);
            }
            runCode = ((runCode * 4u) & runMask) + b[k + runLength];
        }
        // A word of iSelfContMatchCopy bases occurring twice in the window. Later steps only clear
        // bits, so a window already rejected needs no check.
        if (k < n - L && vbLocalPass[static_cast<std::size_t>(k)] &&
            (wordCopy >= 1 ? vRepeated[static_cast<std::size_t>(k)] != 0 : HasRepeatedWord(b + k, L, wordCopy, words))) {
            vbLocalPass[static_cast<std::size_t>(k)] = false;
            if (pStages) note(k, k, AuditStage::kRepeatedWord);
        }
        // An exact stretch of iContMatchLimit bases shared with another gene. The bucket offsets of
        // the words ahead are fetched early: on a large file each bucket is a cache miss.
        PrefetchBuckets(ctx.index.tenmerIndex, vTenmerCode, k, lastTenmer);
        if (k <= n - contLimit && vTenmerCode[static_cast<std::size_t>(k)] >= 0) {
            const OtherGeneHits others =
                HitsBesides(ctx.index.tenmerIndex.Bucket(vTenmerCode[static_cast<std::size_t>(k)]), iGene);
            for (const WordHit& hit : JoinedHits(others)) {
                const GeneRecord& other = ctx.vGenes[static_cast<std::size_t>(hit.iGene)];
                if (TenmerRunExists(self, k, TenmerSeq::Of(other), hit.iPosition, contLimit)) {
                    ClearRange(vbCrossPass, k + contLimit - L, k);
                    if (pStages) {
                        note(k + contLimit - L, k, AuditStage::kContiguousMatch);
                        // The first gene found sharing a stretch with the window is the one named.
                        for (std::int32_t s = std::max(k + contLimit - L, 0); s <= k; ++s)
                            if (pStages->vCrossGene[static_cast<std::size_t>(s)] < 0)
                                pStages->vCrossGene[static_cast<std::size_t>(s)] = hit.iGene;
                    }
                    break;
                }
            }
        }
    }
    // The whole oligo with the bases added before and after the probe (design/ProbeOligo.h).
    RunAddedSequenceFilter(ctx, iGene, vbLocalPass, pStages ? &pStages->vStage : nullptr);
}

GeneFilterBits FilterGene(const DesignContext& ctx, std::int32_t iGene) {
    GeneFilterBits bits;
    RunFilterPass(ctx, iGene, bits.vbLocalPass, bits.vbCrossPass);
    return bits;
}

namespace {

// The longest stretch from probe position a of gene iGene (self) with any hit of its ten-base word
// in another gene, at most cap bases, when it beats result: the highest length m (10 .. cap, above
// result) whose last ten-base word matches too, and at least 10 for any hit. Returns the new result.
std::int32_t RaiseByPosition(const DesignContext& ctx, std::int32_t iGene, const TenmerSeq& self, std::int32_t a,
                             std::int32_t cap, std::int32_t result) {
    const std::int32_t code = a + kTen <= self.n ? WordCodeOf(self.pBases + a, kTen) : -1;
    if (code < 0) return result;
    for (const WordHit& hit : JoinedHits(HitsBesides(ctx.index.tenmerIndex.Bucket(code), iGene))) {
        const TenmerSeq other = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(hit.iGene)]);
        for (std::int32_t m = cap; m >= kTen && m > result; --m) {
            if (SameTenmer(self, a + m - kTen, other, hit.iPosition + m - kTen)) {
                result = m;
                break;
            }
        }
        if (result < kTen) result = kTen;
    }
    return result;
}

}  // namespace

std::int32_t MaxContMatch(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart, std::int32_t iLength) {
    const TenmerSeq self = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(iGene)]);
    const std::int32_t limit = ctx.params.iContMatchLimit - 1;
    // No stretch is counted longer than the limit (nor shorter than ten bases once one is found):
    // a result there is final.
    const std::int32_t iHighest = std::max(limit, kTen);
    std::int32_t result = 0;
    for (std::int32_t a = iStart; a <= iStart + iLength - kTen && result < iHighest; ++a) {
        const std::int32_t r = iLength - (a - iStart);  // probe bases left from a
        // Stretches from here on are at most r long: none beats a result of ten or more.
        if (result >= kTen && r <= result) break;
        result = RaiseByPosition(ctx, iGene, self, a, std::min(limit, r), result);
    }
    return result;
}

void CContMatchMemo::Fill(const DesignContext& ctx, std::int32_t iFrom) {
    const TenmerSeq self = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(iGene)]);
    const CWordIndex& index = ctx.index.tenmerIndex;
    const std::int32_t limit = ctx.params.iContMatchLimit - 1;
    const std::int32_t iLast = self.n - kTen;  // last position with a whole word
    const std::int32_t iTo = std::min(iLast, iFrom + kFillRun - 1);
    for (std::int32_t a = iFrom; a <= iTo; ++a) {
#if defined(__GNUC__)
        // The bucket offsets of the word 16 positions on (a cache miss each on a large file).
        if (a + 16 <= iLast) {
            const std::int32_t ahead = WordCodeOf(self.pBases + a + 16, kTen);
            if (ahead >= 0) __builtin_prefetch(index.vBucketStart.data() + ahead);
        }
#endif
        std::uint16_t& lengths = vLengths[static_cast<std::size_t>(a)];
        if (lengths != 0) continue;
        lengths = std::uint16_t{1} << kKnownBit;
        const std::int32_t code = WordCodeOf(self.pBases + a, kTen);
        if (code < 0) continue;
        for (const WordHit& hit : JoinedHits(HitsBesides(index.Bucket(code), iGene))) {
            const TenmerSeq other = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(hit.iGene)]);
            lengths |= 1;  // the word itself
            for (std::int32_t m = kTen + 1; m <= limit; ++m)
                if (SameTenmer(self, a + m - kTen, other, hit.iPosition + m - kTen))
                    lengths = static_cast<std::uint16_t>(lengths | (1u << (m - kTen)));
        }
    }
}

std::int32_t CContMatchMemo::Of(const DesignContext& ctx, std::int32_t iGeneOf, std::int32_t iStart, std::int32_t iLength) {
    const GeneRecord& gene = ctx.vGenes[static_cast<std::size_t>(iGeneOf)];
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t limit = ctx.params.iContMatchLimit - 1;
    // Lengths 10 .. limit as bits 0 .. limit - 10 below the bit that marks a position looked up.
    if (limit - kTen >= kKnownBit) return MaxContMatch(ctx, iGeneOf, iStart, iLength);
    if (pContext != &ctx || iGene != iGeneOf || vLengths.size() != static_cast<std::size_t>(n)) {
        pContext = &ctx;
        iGene = iGeneOf;
        vLengths.assign(static_cast<std::size_t>(n), 0);
    }
    std::int32_t result = 0;
    for (std::int32_t a = std::max(iStart, 0); a <= iStart + iLength - kTen && a + kTen <= n; ++a) {
        // Positions are looked up a run at a time, the buckets of those ahead fetched early: the
        // next probes of the gene read them.
        if (vLengths[static_cast<std::size_t>(a)] == 0) Fill(ctx, a);
        const std::uint32_t lengths = vLengths[static_cast<std::size_t>(a)];
        if ((lengths & 1) == 0) continue;
        // The longest length within the probe's bases from a (and the limit); 10 at least.
        const std::int32_t cap = std::min(limit, iLength - (a - iStart));
        const std::uint32_t within = cap >= kTen ? lengths & ((2u << (cap - kTen)) - 1) : 1;
        result = std::max(result, kTen + 31 - __builtin_clz(within));
    }
    return result;
}

}  // namespace mirovel
