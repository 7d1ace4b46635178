// Word indexes: every occurrence of every word of k bases in the gene table (k = iWordLength for
// the word-hit score, k = 10 for contiguous-match tests), stored packed: one array of hits ordered
// by word code, then gene, then position, plus the offset of each code's bucket.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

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

// The hits of a bucket outside gene iGene, in bucket order: those before the gene's own hits and
// those after them. A bucket is ordered by gene, so a gene's hits are one run, found by binary
// search: a gene's hits on itself cost nothing however many there are.
struct OtherGeneHits {
    WordBucket before;
    WordBucket after;
};
inline OtherGeneHits HitsBesides(const WordBucket& bucket, std::int32_t iGene) {
    const WordHit* lo = std::lower_bound(bucket.pBegin, bucket.pEnd, iGene,
                                         [](const WordHit& hit, std::int32_t g) { return hit.iGene < g; });
    const WordHit* hi = std::upper_bound(lo, bucket.pEnd, iGene,
                                         [](std::int32_t g, const WordHit& hit) { return g < hit.iGene; });
    return OtherGeneHits{WordBucket{bucket.pBegin, lo}, WordBucket{hi, bucket.pEnd}};
}

// Both parts, walked in bucket order by a range-for loop.
class JoinedHits {
public:
    explicit JoinedHits(const OtherGeneHits& hits) : hits(hits) {}
    class Iterator {
    public:
        Iterator(const WordHit* p, const WordHit* pGapBegin, const WordHit* pGapEnd)
            : p(p == pGapBegin ? pGapEnd : p), pGapBegin(pGapBegin), pGapEnd(pGapEnd) {}
        const WordHit& operator*() const { return *p; }
        Iterator& operator++() {
            if (++p == pGapBegin) p = pGapEnd;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return p != other.p; }

    private:
        const WordHit* p;
        const WordHit* pGapBegin;
        const WordHit* pGapEnd;
    };
    Iterator begin() const { return Iterator(hits.before.pBegin, hits.before.pEnd, hits.after.pBegin); }
    Iterator end() const { return Iterator(hits.after.pEnd, hits.before.pEnd, hits.after.pBegin); }

private:
    OtherGeneHits hits;
};

// Code of the word of k bases (codes 0..3, first base most significant) starting at pBases, or -1
// when one of them is N (or any code above 3).
std::int32_t WordCodeOf(const std::uint8_t* pBases, int k);

// What a run keeps of one gene to compare it: its offset in the table. The word codes are kept
// only for short words (GeneIndex::vShortWordCodes): the gene being designed works its own out
// (WordCodes), and the words of other genes are compared base by base.
struct GeneCodes {
    std::int32_t iSeqOffset = 0;  // bases of all genes before this one
};

// The code of the word of k bases (1..15) starting at each position of seq, -1 where none starts
// (an N in it, or fewer than k bases left).
void WordCodes(const std::vector<std::uint8_t>& seq, int k, std::vector<std::int32_t>& codes);
std::vector<std::int32_t> WordCodes(const std::vector<std::uint8_t>& seq, int k);

// The longest word length whose codes GeneIndex keeps for every base (vShortWordCodes).
constexpr int kLongestShortWord = 7;

// Both word indexes of a gene table and the offset of every gene.
struct GeneIndex {
    CWordIndex wordIndex;    // words of iWordLength bases, for the word-hit score
    CWordIndex tenmerIndex;  // ten-base words, for the contiguous-match tests
    std::vector<GeneCodes> vGeneCodes;  // per gene
    // Word lengths up to 7: the code of the word of iWordLength bases at every position of every
    // gene (at its offset), 4^k where none starts. Two bytes per base, so that the screen of every
    // start of a gene at once reads the other genes' words in place of working them out per gene.
    std::vector<std::uint16_t> vShortWordCodes;
    std::uint32_t iTotalLength = 0;     // bases of the whole table
};

// Builds both indexes of the gene table and every gene's codes. The word length is 1..15.
void BuildWordIndexes(const std::vector<GeneRecord>& vGenes, int iWordLength, GeneIndex& index);
GeneIndex BuildWordIndexes(const std::vector<GeneRecord>& vGenes, int iWordLength);

}  // namespace mirovel
