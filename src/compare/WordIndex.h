// Word indexes: every occurrence of every word of k bases in the gene table (k = iWordLength for
// the word-hit score, k = 10 for contiguous-match tests), stored packed: one array of hits ordered
// by word code, then gene, then position, plus the offset of each code's bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirovel {

class CMirovelDoc;

// One occurrence of a word: its gene and the 0-based position of its first base.
struct WordHit {
    std::int32_t iGene = 0;
    std::int32_t iPosition = 0;
};

// A read-only view of one bucket.
struct WordBucket {
    const WordHit* pBegin = nullptr;
    const WordHit* pEnd = nullptr;
    const WordHit* begin() const { return pBegin; }
    const WordHit* end() const { return pEnd; }
    std::size_t size() const { return static_cast<std::size_t>(pEnd - pBegin); }
    bool empty() const { return pBegin == pEnd; }
    const WordHit& operator[](std::size_t i) const { return pBegin[i]; }
};

class CWordIndex {
public:
    int iWordLength = 0;                      // k
    std::vector<WordHit> vHits;               // all hits, bucket after bucket
    std::vector<std::uint32_t> vBucketStart;  // 4^k + 1 offsets into vHits

    void Clear() {
        iWordLength = 0;
        vHits.clear();
        vHits.shrink_to_fit();
        vBucketStart.clear();
        vBucketStart.shrink_to_fit();
    }
    bool Empty() const { return vBucketStart.empty(); }
    std::size_t BucketCount() const { return vBucketStart.empty() ? 0 : vBucketStart.size() - 1; }
    // The hits of word code iCode (0 .. 4^k - 1); the index must have been built.
    WordBucket Bucket(std::int32_t iCode) const {
        const WordHit* base = vHits.data();
        return WordBucket{base + vBucketStart[iCode], base + vBucketStart[iCode + 1]};
    }
};

inline WordBucket Bucket(const CWordIndex& index, std::int32_t iCode) { return index.Bucket(iCode); }

// Code of the word of k bases (codes 0..3, first base most significant) starting at pBases, or -1
// when one of them is N (or any code above 3).
std::int32_t WordCodeOf(const std::uint8_t* pBases, int k);

// Rebuilds both indexes of the document, every gene's vWordCode, vTenmerCode and iSeqOffset, and
// iTotalLength. The word length is doc.iWordLength (1..15).
void BuildWordIndexes(CMirovelDoc& doc);

}  // namespace mirovel
