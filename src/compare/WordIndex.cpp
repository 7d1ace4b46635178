#include "compare/WordIndex.h"


namespace mirovel {

namespace {

constexpr int kTenmerLength = 10;

// Empties the index and gives it 4^k + 1 zeroed bucket counters.
void StartIndex(CWordIndex& index, int k) {
    index.Clear();
    index.iWordLength = k;
    index.vBucketStart.assign((std::size_t{1} << (2 * k)) + 1, 0u);
}

// After counting (vBucketStart[code + 1] holds the number of hits of code), turns the counters
// into the start of each bucket.
void CountsToStarts(CWordIndex& index) {
    std::vector<std::uint32_t>& v = index.vBucketStart;
    for (std::size_t i = 1; i < v.size(); ++i) v[i] += v[i - 1];
    index.vHits.resize(v.back());
}

// After filling (vBucketStart[code] advanced to the end of its bucket), moves the offsets back to
// the starts.
void EndsToStarts(CWordIndex& index) {
    std::vector<std::uint32_t>& v = index.vBucketStart;
    for (std::size_t i = v.size() - 1; i > 0; --i) v[i] = v[i - 1];
    v[0] = 0;
}

// Counts each coded word in its index.
void CountWords(const std::vector<std::int32_t>& codes, CWordIndex& index) {
    std::uint32_t* count = index.vBucketStart.data() + 1;
    for (const std::int32_t code : codes)
        if (code >= 0) ++count[code];
}

// Appends the words of one gene, in position order, at the cursor of their buckets.
void FillGene(std::int32_t iGene, const std::vector<std::int32_t>& codes, CWordIndex& index) {
    std::uint32_t* cursor = index.vBucketStart.data();
    WordHit* hits = index.vHits.data();
    const std::int32_t n = static_cast<std::int32_t>(codes.size());
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t code = codes[p];
        if (code >= 0) hits[cursor[code]++] = WordHit{iGene, p};
    }
}

}  // namespace

void WordCodes(const std::vector<std::uint8_t>& seq, int k, std::vector<std::int32_t>& codes) {
    const std::size_t n = seq.size();
    codes.assign(n, -1);
    const std::uint32_t mask = (std::uint32_t{1} << (2 * k)) - 1;
    std::uint32_t code = 0;
    int run = 0;  // consecutive N-free bases ending at l
    for (std::size_t l = 0; l < n; ++l) {
        const std::uint32_t b = seq[l];
        if (b > 3) {
            code = 0;
            run = 0;
            continue;
        }
        code = ((code << 2) & mask) + b;
        if (++run >= k) codes[l + 1 - static_cast<std::size_t>(k)] = static_cast<std::int32_t>(code);
    }
}

std::vector<std::int32_t> WordCodes(const std::vector<std::uint8_t>& seq, int k) {
    std::vector<std::int32_t> codes;
    WordCodes(seq, k, codes);
    return codes;
}

std::int32_t WordCodeOf(const std::uint8_t* pBases, int k) {
    std::int32_t code = 0;
    for (int i = 0; i < k; ++i) {
        if (pBases[i] > 3) return -1;
        code = code * 4 + pBases[i];
    }
    return code;
}

// Two linear passes: the first computes every gene's codes and counts the words of each code, the
// second places every word at its bucket's cursor, gene by gene, so each bucket ends up ordered by
// gene, then position. The codes are worked out again in the second pass rather than kept.
void BuildWordIndexes(const std::vector<GeneRecord>& vGenes, int iWordLength, GeneIndex& index) {
    const int w = iWordLength;
    StartIndex(index.wordIndex, w);
    StartIndex(index.tenmerIndex, kTenmerLength);
    index.vGeneCodes.assign(vGenes.size(), GeneCodes());
    index.iTotalLength = 0;
    index.vShortWordCodes.clear();
    std::vector<std::int32_t> vWords, vTenmers;
    for (std::size_t i = 0; i < vGenes.size(); ++i) {
        index.vGeneCodes[i].iSeqOffset = static_cast<std::int32_t>(index.iTotalLength);
        index.iTotalLength += static_cast<std::uint32_t>(vGenes[i].vSequence.size());
        WordCodes(vGenes[i].vSequence, w, vWords);
        WordCodes(vGenes[i].vSequence, kTenmerLength, vTenmers);
        CountWords(vWords, index.wordIndex);
        CountWords(vTenmers, index.tenmerIndex);
    }
    CountsToStarts(index.wordIndex);
    CountsToStarts(index.tenmerIndex);
    const bool bShortCodes = w <= kLongestShortWord;
    if (bShortCodes) index.vShortWordCodes.resize(index.iTotalLength);
    const std::uint16_t iNoWord = static_cast<std::uint16_t>(1u << (2 * w));
    for (std::size_t i = 0; i < vGenes.size(); ++i) {
        WordCodes(vGenes[i].vSequence, w, vWords);
        WordCodes(vGenes[i].vSequence, kTenmerLength, vTenmers);
        if (bShortCodes) {
            std::uint16_t* out = index.vShortWordCodes.data() + index.vGeneCodes[i].iSeqOffset;
            for (std::size_t l = 0; l < vWords.size(); ++l)
                out[l] = vWords[l] < 0 ? iNoWord : static_cast<std::uint16_t>(vWords[l]);
        }
        FillGene(static_cast<std::int32_t>(i), vWords, index.wordIndex);
        FillGene(static_cast<std::int32_t>(i), vTenmers, index.tenmerIndex);
    }
    EndsToStarts(index.wordIndex);
    EndsToStarts(index.tenmerIndex);
}

GeneIndex BuildWordIndexes(const std::vector<GeneRecord>& vGenes, int iWordLength) {
    GeneIndex index;
    BuildWordIndexes(vGenes, iWordLength, index);
    return index;
}

}  // namespace mirovel
