#include "design/ProbeOligo.h"

#include <algorithm>
#include <cstring>

#include "compare/WordIndex.h"
#include "design/Audit.h"

namespace mirovel {
namespace {

char PartnerLetter(char c) {
    switch (c) {
        case 'A': case 'a': return 'T';
        case 'T': case 't': return 'A';
        case 'G': case 'g': return 'C';
        case 'C': case 'c': return 'G';
        default: return 'N';
    }
}

std::vector<BaseCode> Codes(const std::string& text) {
    std::vector<BaseCode> codes;
    codes.reserve(text.size());
    for (const char c : text) codes.push_back(EncodeBase(c));
    return codes;
}

// Word code of w bases (w <= 32) at p, all of them A, C, G or T.
std::uint64_t LongWordCode(const BaseCode* p, std::int32_t w) {
    std::uint64_t code = 0;
    for (std::int32_t i = 0; i < w; ++i) code = (code << 2) | p[i];
    return code;
}

// The K bases of g from i occur in a gene other than iGene.
bool SharedWithOtherGene(const DesignContext& ctx, std::int32_t iGene, const BaseCode* g, std::int32_t K) {
    const std::int32_t code = WordCodeOf(g, 10);
    if (code < 0) return false;
    for (const WordHit& hit : JoinedHits(HitsBesides(ctx.index.tenmerIndex.Bucket(code), iGene))) {
        const std::vector<BaseCode>& other = ctx.vGenes[static_cast<std::size_t>(hit.iGene)].vSequence;
        if (static_cast<std::size_t>(hit.iPosition) + static_cast<std::size_t>(K) > other.size()) continue;
        if (std::memcmp(g, other.data() + hit.iPosition, static_cast<std::size_t>(K)) == 0) return true;
    }
    return false;
}

}  // namespace

OligoForm OligoFormOf(const DesignParams& params) {
    OligoForm form;
    form.bAntisense = params.bAntisense != 0;
    form.strPrefix.assign(params.szProbePrefix, strnlen(params.szProbePrefix, sizeof params.szProbePrefix));
    form.strSuffix.assign(params.szProbeSuffix, strnlen(params.szProbeSuffix, sizeof params.szProbeSuffix));
    return form;
}

std::string ReverseComplement(const std::string& strText) {
    std::string out(strText.size(), 'N');
    for (std::size_t i = 0; i < strText.size(); ++i) out[strText.size() - 1 - i] = PartnerLetter(strText[i]);
    return out;
}

std::string OligoText(const std::string& strStretch, const OligoForm& form) {
    return form.strPrefix + (form.bAntisense ? ReverseComplement(strStretch) : strStretch) + form.strSuffix;
}

std::string StretchOfOligo(const std::string& strOligo, std::size_t nPrefix, std::size_t nSuffix, bool bAntisense) {
    std::string part = strOligo;
    if (nPrefix + nSuffix < strOligo.size()) part = strOligo.substr(nPrefix, strOligo.size() - nPrefix - nSuffix);
    return bAntisense ? ReverseComplement(part) : part;
}

void RunAddedSequenceFilter(const DesignContext& ctx, std::int32_t iGene, std::vector<bool>& vbLocalPass,
                            std::vector<std::uint8_t>* pvStage) {
    const OligoForm form = OligoFormOf(ctx.params);
    if (!form.HasAddedBases()) return;
    const std::vector<BaseCode>& gene = ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence;
    const std::int32_t n = static_cast<std::int32_t>(gene.size());
    const std::int32_t L = ctx.params.iProbeLength;
    if (n - L <= 0) return;

    // The oligo in the target's orientation: flank A, the stretch, flank B.
    const std::vector<BaseCode> flankA = Codes(form.bAntisense ? ReverseComplement(form.strSuffix) : form.strPrefix);
    const std::vector<BaseCode> flankB = Codes(form.bAntisense ? ReverseComplement(form.strPrefix) : form.strSuffix);
    const std::int32_t nA = static_cast<std::int32_t>(flankA.size());
    const std::int32_t nB = static_cast<std::int32_t>(flankB.size());
    const std::int32_t M = nA + L + nB;
    std::vector<BaseCode> g(static_cast<std::size_t>(M));
    std::copy(flankA.begin(), flankA.end(), g.begin());
    std::copy(flankB.begin(), flankB.end(), g.begin() + nA + L);
    const auto inA = [&](std::int32_t i, std::int32_t k) { return i + k <= nA; };
    const auto inB = [&](std::int32_t i) { return i >= nA + L; };
    const auto inProbe = [&](std::int32_t i, std::int32_t k) { return i >= nA && i + k <= nA + L; };

    // Stretches shared with another gene that lie wholly in a flank: the same for every candidate.
    const std::int32_t K = ctx.params.iContMatchLimit;
    bool bFlankShared = false;
    for (std::int32_t i = 0; i + K <= M && !bFlankShared; ++i)
        if (inA(i, K) || inB(i)) bFlankShared = SharedWithOtherGene(ctx, iGene, g.data() + i, K);

    // Words of W bases: those wholly in a flank, sorted (the same for every candidate).
    const std::int32_t W = std::min<std::int32_t>(ctx.params.iSelfContMatchCopy, 32);
    std::vector<std::uint64_t> vFlankWords, vProbeWords, vJunctionWords;
    for (std::int32_t i = 0; i + W <= M; ++i)
        if (inA(i, W) || inB(i)) vFlankWords.push_back(LongWordCode(g.data() + i, W));
    std::sort(vFlankWords.begin(), vFlankWords.end());
    const auto inFlanks = [&](std::uint64_t code) {
        return std::binary_search(vFlankWords.begin(), vFlankWords.end(), code);
    };
    const std::int32_t R = ctx.params.iSelfContMatch;

    auto fails = [&](std::int32_t s) {
        if (bFlankShared) return true;
        std::copy(gene.begin() + s, gene.begin() + s + L, g.begin() + nA);
        // A run of one base across a junction.
        for (const std::int32_t junction : {nA, nA + L}) {
            if (junction == 0 || junction == M || g[junction - 1] != g[junction]) continue;
            std::int32_t first = junction - 1, last = junction;
            while (first > 0 && g[first - 1] == g[junction]) --first;
            while (last + 1 < M && g[last + 1] == g[junction]) ++last;
            if (last - first + 1 >= R) return true;
        }
        // A stretch holding an added base shared with another gene (the flank-only ones are done).
        for (std::int32_t i = std::max(0, nA - K + 1); i + K <= M; ++i) {
            if (i >= nA && i + K <= nA + L) {
                i = nA + L - K;  // past the probe-only stretches
                continue;
            }
            if (inA(i, K) || inB(i)) continue;
            if (SharedWithOtherGene(ctx, iGene, g.data() + i, K)) return true;
        }
        // A word twice in the oligo, the two places not both in the probe part nor both in the flanks.
        vProbeWords.clear();
        vJunctionWords.clear();
        for (std::int32_t i = std::max(0, nA - W + 1); i + W <= M && i < nA + L; ++i) {
            if (inA(i, W)) continue;
            (inProbe(i, W) ? vProbeWords : vJunctionWords).push_back(LongWordCode(g.data() + i, W));
        }
        std::sort(vProbeWords.begin(), vProbeWords.end());
        std::sort(vJunctionWords.begin(), vJunctionWords.end());
        if (std::adjacent_find(vJunctionWords.begin(), vJunctionWords.end()) != vJunctionWords.end()) return true;
        for (const std::uint64_t code : vJunctionWords)
            if (inFlanks(code) || std::binary_search(vProbeWords.begin(), vProbeWords.end(), code)) return true;
        for (const std::uint64_t code : vProbeWords)
            if (inFlanks(code)) return true;
        return false;
    };

    const std::uint8_t code = static_cast<std::uint8_t>(AuditStage::kAddedSequence);
    for (std::int32_t s = 0; s < n - L; ++s) {
        if (!vbLocalPass[static_cast<std::size_t>(s)] || !fails(s)) continue;
        vbLocalPass[static_cast<std::size_t>(s)] = false;
        if (pvStage != nullptr) {
            std::uint8_t& current = (*pvStage)[static_cast<std::size_t>(s)];
            if (current == 0 || code < current) current = code;
        }
    }
}

}  // namespace mirovel
