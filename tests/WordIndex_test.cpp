#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "compare/ContiguousMatch.h"
#include "compare/WordHitScore.h"
#include "compare/WordIndex.h"

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::StageSetup;

GeneRecord Gene(const Codes& codes) {
    GeneRecord gene;
    gene.vSequence = codes;
    return gene;
}

Codes FromText(const std::string& text) {
    Codes codes;
    for (char c : text) codes.push_back(EncodeBase(c));
    return codes;
}

// Random bases with about one N in every nEvery bases (none when nEvery is 0).
Codes RandomWithN(std::size_t n, unsigned seed, int nEvery) {
    Codes codes = test::RandomBases(n, seed);
    if (nEvery > 0) {
        std::mt19937 rng(seed * 7919u + 1u);
        for (auto& b : codes)
            if (static_cast<int>(rng() % static_cast<unsigned>(nEvery)) == 0) b = kBaseN;
    }
    return codes;
}

// Copies src[from, from + len) over dst at at.
void Plant(Codes& dst, std::size_t at, const Codes& src, std::size_t from, std::size_t len) {
    std::copy(src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + len),
              dst.begin() + static_cast<long>(at));
}

// Word codes by their plain definition: -1 past the end or when the word holds an N.
std::vector<std::int32_t> ReferenceCodes(const Codes& seq, int k) {
    std::vector<std::int32_t> codes(seq.size(), -1);
    for (std::size_t p = 0; p + static_cast<std::size_t>(k) <= seq.size(); ++p) {
        std::int32_t code = 0;
        bool ok = true;
        for (int i = 0; i < k; ++i) {
            const BaseCode b = seq[p + static_cast<std::size_t>(i)];
            if (b > 3) ok = false;
            code = code * 4 + (b & 3);
        }
        codes[p] = ok ? code : -1;
    }
    return codes;
}

void Build(StageSetup& setup, std::vector<Codes> seqs, int w, int l = 50) {
    setup.vGenes.clear();
    for (auto& s : seqs) setup.vGenes.push_back(Gene(s));
    setup.params.iWordLength = w;
    setup.params.iProbeLength = l;
    setup.Prepare();
}

// The word-hit table of gene g, as the design builds it.
CWordHitScores Scores(const StageSetup& setup, int g) {
    return CWordHitScores(setup.vGenes, setup.index, setup.params.iProbeLength, g);
}

// The ten-base view of gene g of the setup.
TenmerSeq Tenmers(const StageSetup& setup, int g) {
    return TenmerSeq::Of(setup.vGenes[static_cast<std::size_t>(g)]);
}

// ---------------------------------------------------------------- index build

TEST(WordIndexBuildTest, CodesOfKnownWords) {
    struct Case {
        const char* text;
        int w;
        std::int32_t code;
    } cases[] = {
        {"AAAAA", 5, 0}, {"CCCCC", 5, 1023}, {"ATGCA", 5, 108}, {"TTT", 3, 21}, {"GCATGCATGCA", 11, 2911340},
    };
    for (const Case& c : cases) {
        StageSetup setup;
        Build(setup, {FromText(c.text)}, c.w);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(WordCodes(setup.vGenes[0].vSequence, c.w).size(), std::string(c.text).size());
        EXPECT_EQ(WordCodes(setup.vGenes[0].vSequence, c.w)[0], c.code);
        EXPECT_EQ(WordCodeOf(setup.vGenes[0].vSequence.data(), c.w), c.code);
        ASSERT_EQ(setup.index.wordIndex.Bucket(c.code).size(), 1u);
    }
    StageSetup setup;
    Build(setup, {FromText("AAAAAAAAAACCCCCCCCCC")}, 5);
    EXPECT_EQ(WordCodes(setup.vGenes[0].vSequence, 10)[0], 0);
    EXPECT_EQ(WordCodes(setup.vGenes[0].vSequence, 10)[10], (1 << 20) - 1);
    EXPECT_EQ(setup.index.tenmerIndex.BucketCount(), 1u << 20);
    EXPECT_EQ(setup.index.wordIndex.BucketCount(), 1u << 10);
}

TEST(WordIndexBuildTest, NBreaksEveryWordThatHoldsIt) {
    // N at position 7: no word of either length covering position 7 has a code.
    StageSetup setup;
    Build(setup, {FromText("ACGTACGNACGTACGTACGTACGTACGTAC")}, 5);
    const std::vector<std::int32_t> vWordCode = WordCodes(setup.vGenes[0].vSequence, 5);
    const std::vector<std::int32_t> vTenmerCode = WordCodes(setup.vGenes[0].vSequence, 10);
    for (int p = 0; p < 30; ++p) {
        const bool wordCovers = p <= 7 && p + 5 > 7;
        const bool tenCovers = p <= 7 && p + 10 > 7;
        EXPECT_EQ(vWordCode[p] < 0, wordCovers || p > 30 - 5) << p;
        EXPECT_EQ(vTenmerCode[p] < 0, tenCovers || p > 30 - 10) << p;
    }
}

// Every gene's codes equal the plain definition (N, tails) and each index lists exactly the coded
// positions, bucket by bucket, ordered by gene then position.
TEST(WordIndexBuildTest, CodesAndBucketsMatchDefinition) {
    for (int w : {3, 5, 8, 11}) {
        SCOPED_TRACE(w);
        std::vector<Codes> seqs = {RandomWithN(300, 1, 25), FromText("ACG"), Codes{}, RandomWithN(500, 2, 0),
                                   RandomWithN(40, 3, 5), FromText("NNNNNNNNNNNN")};
        // Repeats so that buckets hold several hits of one gene.
        Plant(seqs[3], 200, seqs[0], 10, 60);
        Plant(seqs[3], 100, seqs[3], 103, 30);
        StageSetup setup;
        Build(setup, seqs, w);
        std::size_t nWords = 0, nTen = 0;
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < seqs.size(); ++i) {
            const GeneCodes& g = setup.index.vGeneCodes[i];
            EXPECT_EQ(g.iSeqOffset, static_cast<std::int32_t>(offset));
            offset += static_cast<std::uint32_t>(seqs[i].size());
            const std::vector<std::int32_t> vWordCode = WordCodes(seqs[i], w);
            const std::vector<std::int32_t> vTenmerCode = WordCodes(seqs[i], 10);
            EXPECT_EQ(vWordCode, ReferenceCodes(seqs[i], w));
            EXPECT_EQ(vTenmerCode, ReferenceCodes(seqs[i], 10));
            nWords += static_cast<std::size_t>(std::count_if(vWordCode.begin(), vWordCode.end(), [](int c) { return c >= 0; }));
            nTen += static_cast<std::size_t>(std::count_if(vTenmerCode.begin(), vTenmerCode.end(), [](int c) { return c >= 0; }));
        }
        EXPECT_EQ(setup.index.iTotalLength, offset);
        for (auto [index, k, total] : {std::tuple<const CWordIndex*, int, std::size_t>{&setup.index.wordIndex, w, nWords},
                                       {&setup.index.tenmerIndex, 10, nTen}}) {
            ASSERT_EQ(index->BucketCount(), std::size_t{1} << (2 * k));
            EXPECT_EQ(index->vHits.size(), total);
            for (std::int32_t code = 0; code < static_cast<std::int32_t>(index->BucketCount()); ++code) {
                const WordBucket bucket = Bucket(*index, code);
                for (std::size_t h = 0; h < bucket.size(); ++h) {
                    const WordHit& hit = bucket[h];
                    const std::vector<std::int32_t> codes = WordCodes(seqs[static_cast<std::size_t>(hit.iGene)], k);
                    ASSERT_EQ(codes[hit.iPosition], code);
                    if (h > 0) {
                        const WordHit& prev = bucket[h - 1];
                        ASSERT_TRUE(prev.iGene < hit.iGene || (prev.iGene == hit.iGene && prev.iPosition < hit.iPosition));
                    }
                }
            }
        }
    }
}

TEST(WordIndexBuildTest, DuplicateWordsInPositionOrderAndRebuildReplaces) {
    StageSetup setup;
    Build(setup, {FromText("CCATGCATGCA"), FromText("TATGCA")}, 5);
    const WordBucket atgca = setup.index.wordIndex.Bucket(108);
    ASSERT_EQ(atgca.size(), 3u);
    EXPECT_EQ(atgca[0].iGene, 0);
    EXPECT_EQ(atgca[0].iPosition, 2);
    EXPECT_EQ(atgca[1].iGene, 0);
    EXPECT_EQ(atgca[1].iPosition, 6);
    EXPECT_EQ(atgca[2].iGene, 1);
    EXPECT_EQ(atgca[2].iPosition, 1);
    EXPECT_EQ(setup.index.vGeneCodes[1].iSeqOffset, 11);
    EXPECT_EQ(setup.index.iTotalLength, 17u);

    // A second build with another word length and gene table keeps nothing of the first.
    GeneIndex& index = setup.index;
    BuildWordIndexes({Gene(FromText("GGGG"))}, 4, index);
    EXPECT_EQ(index.wordIndex.BucketCount(), 256u);
    EXPECT_EQ(index.wordIndex.vHits.size(), 1u);
    EXPECT_TRUE(index.tenmerIndex.vHits.empty());
    EXPECT_EQ(index.iTotalLength, 4u);
    ASSERT_EQ(index.vGeneCodes.size(), 1u);
    EXPECT_EQ(WordCodes(FromText("GGGG"), 4), (std::vector<std::int32_t>{170, -1, -1, -1}));
}

// The hits besides one gene are the bucket's hits of every other gene, in bucket order, for genes
// before, between and after the ones holding the word, and for a gene holding all its hits.
TEST(WordIndexBuildTest, HitsBesidesAGeneSkipOnlyItsOwnHits) {
    StageSetup setup;
    Build(setup, {FromText("ACGTAACGTA"), FromText("TTTT"), FromText("ACGTAGACGTAACGTA"), FromText("CCCC"),
                  FromText("ACGTA")},
          5);
    const CWordIndex& words = setup.index.wordIndex;
    for (std::int32_t code = 0; code < static_cast<std::int32_t>(words.BucketCount()); ++code) {
        const WordBucket bucket = words.Bucket(code);
        if (bucket.empty()) continue;
        for (std::int32_t g = -1; g <= 5; ++g) {
            std::vector<std::pair<int, int>> want, got;
            for (const WordHit& hit : bucket)
                if (hit.iGene != g) want.emplace_back(hit.iGene, hit.iPosition);
            for (const WordHit& hit : JoinedHits(HitsBesides(bucket, g))) got.emplace_back(hit.iGene, hit.iPosition);
            EXPECT_EQ(got, want) << "code " << code << ", gene " << g;
        }
    }
    // ACGTA: twice in gene 0, three times in gene 2, once in gene 4.
    EXPECT_EQ(words.Bucket(WordCodeOf(FromText("ACGTA").data(), 5)).size(), 6u);
}

// ---------------------------------------------------------------- ten-base runs

// Plain base-by-base run: while bases are equal (a probe N equals anything), up to the window end
// and the target end.
int ReferenceRun(const Codes& a, int p, int aEnd, const Codes& b, int q) {
    int len = 0;
    while (p + len < aEnd && q + len < static_cast<int>(b.size()) &&
           (a[p + len] == b[q + len] || a[p + len] == kBaseN))
        ++len;
    return len;
}

// k bases equal, none of them N, inside both sequences.
bool ReferenceExists(const Codes& a, int p, const Codes& b, int q, int k) {
    if (p + k > static_cast<int>(a.size()) || q + k > static_cast<int>(b.size())) return false;
    for (int i = 0; i < k; ++i)
        if (a[p + i] > 3 || a[p + i] != b[q + i]) return false;
    return true;
}

TEST(ContiguousMatchTest, RunsMatchBaseByBaseReference) {
    std::mt19937 rng(17);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Codes a = RandomWithN(700, seed, seed % 2 ? 60 : 0);
        Codes b = RandomWithN(600, seed + 100, seed % 3 ? 0 : 45);
        // Shared runs of many lengths, some ending at the end of b.
        int at = 5;
        for (int len : {9, 10, 11, 19, 20, 21, 29, 35, 49, 50, 64, 128, 140}) {
            const int from = static_cast<int>(rng() % (a.size() - static_cast<std::size_t>(len)));
            if (at + len > static_cast<int>(b.size())) break;
            Plant(b, static_cast<std::size_t>(at), a, static_cast<std::size_t>(from), static_cast<std::size_t>(len));
            at += len + 7 + static_cast<int>(rng() % 13);
        }
        Plant(b, b.size() - 37, a, 300, 37);
        StageSetup setup;
        Build(setup, {a, b}, 5);
        const TenmerSeq ga = Tenmers(setup, 0);
        const TenmerSeq gb = Tenmers(setup, 1);
        const std::vector<std::int32_t> aCodes = WordCodes(a, 10);
        int nLong = 0;
        for (int L : {8, 10, 19, 20, 25, 50, 128}) {
            for (int s = 0; s + L <= static_cast<int>(a.size()); s += 3) {
                for (int i = s; i < s + L; ++i) {
                    if (aCodes[static_cast<std::size_t>(i)] < 0) continue;
                    for (const WordHit& hit : setup.index.tenmerIndex.Bucket(aCodes[static_cast<std::size_t>(i)])) {
                        if (hit.iGene != 1) continue;
                        const int run = TenmerRunLength(ga, i, s + L, gb, hit.iPosition);
                        ASSERT_EQ(run, ReferenceRun(a, i, s + L, b, hit.iPosition)) << seed << " " << L << " " << i;
                        if (run >= 30) ++nLong;
                    }
                }
            }
        }
        EXPECT_GT(nLong, 0);
        for (int k : {10, 11, 16, 19, 20, 21, 30, 35, 64, 127, 128}) {
            for (int i = 0; i < static_cast<int>(a.size()); ++i) {
                if (aCodes[static_cast<std::size_t>(i)] < 0) continue;
                for (const WordHit& hit : setup.index.tenmerIndex.Bucket(aCodes[static_cast<std::size_t>(i)])) {
                    if (hit.iGene != 1) continue;
                    ASSERT_EQ(TenmerRunExists(ga, i, gb, hit.iPosition, k), ReferenceExists(a, i, b, hit.iPosition, k))
                        << seed << " k=" << k << " i=" << i;
                }
            }
        }
    }
}

TEST(ContiguousMatchTest, EndsAndUnknownBases) {
    StageSetup setup;
    //                 0123456789012345678901234
    Build(setup, {FromText("ACGTTGCAAGCTTAGNCTTAGGA"), FromText("ACGTTGCAAGCTTAGACTTAGGT"),
                FromText("TTACGTTGCAAGCTTAG"), FromText("ACGTTGCAAGCTTAGNCTTAGGA")},
          5);
    const TenmerSeq g[] = {Tenmers(setup, 0), Tenmers(setup, 1), Tenmers(setup, 2), Tenmers(setup, 3)};
    // The probe N at 15 equals the target A; the run stops at the last base (A vs T).
    EXPECT_EQ(TenmerRunLength(g[0], 0, 23, g[1], 0), 22);
    // The window end limits the run, also inside the first word.
    EXPECT_EQ(TenmerRunLength(g[0], 0, 7, g[1], 0), 7);
    EXPECT_EQ(TenmerRunLength(g[0], 0, 15, g[1], 0), 15);
    // The target end limits the run.
    EXPECT_EQ(TenmerRunLength(g[1], 0, 23, g[2], 2), 15);
    // A target N never equals a probe base.
    EXPECT_EQ(TenmerRunLength(g[1], 0, 23, g[3], 0), 15);
    // Existence: 15 shared bases fit in gene 2 from 2; 16 would run past its end.
    EXPECT_TRUE(TenmerRunExists(g[1], 0, g[2], 2, 15));
    EXPECT_FALSE(TenmerRunExists(g[1], 0, g[2], 2, 16));
    EXPECT_FALSE(TenmerRunExists(g[0], 0, g[1], 0, 16));  // the probe N is no match here
    EXPECT_TRUE(TenmerRunExists(g[0], 0, g[3], 0, 15));
}

// ---------------------------------------------------------------- word-hit scores

struct ScoreReference {
    std::vector<std::vector<std::int32_t>> codes;  // per gene, by plain definition
    int L = 0, M = 0;

    // The score of target start t of gene j for the probe window at s of gene g, from the sum.
    std::int32_t Score(int g, int s, int j, int t) const {
        std::int32_t sum = 0;
        if (M < 0) return 0;
        for (int o = 0; o <= M; ++o) {
            const std::int32_t code = codes[g][s + o];
            if (code < 0) continue;
            for (int u = std::max(0, o - 3); u <= std::min(M, o + 3); ++u)
                if (codes[j][t + u] == code) sum += L - 10 * std::abs(u - o);
        }
        return sum;
    }
};

std::vector<Codes> ScoreGenes(unsigned seed) {
    std::vector<Codes> seqs = {RandomWithN(180, seed, 30), RandomWithN(150, seed + 1, 0), RandomWithN(9, seed + 2, 0),
                               RandomWithN(210, seed + 3, 40), RandomWithN(60, seed + 4, 0)};
    Plant(seqs[1], 20, seqs[0], 40, 70);
    Plant(seqs[3], 150, seqs[0], 100, 45);
    Plant(seqs[3], 10, seqs[1], 60, 60);
    Plant(seqs[4], 5, seqs[0], 0, 30);
    return seqs;
}

// At every probe start of every gene, the incrementally kept table equals the sum at every kept
// target start, and BestStart equals a scan of the sums.
TEST(WordHitScoreTest, IncrementalTableEqualsSum) {
    struct Params {
        int L, W;
    } params[] = {{20, 5}, {50, 5}, {14, 11}, {30, 3}, {9, 4}, {13, 11}, {12, 11}, {11, 11}, {8, 11}, {8, 6}, {10, 9}};
    for (unsigned seed : {3u, 11u}) {
        const std::vector<Codes> seqs = ScoreGenes(seed);
        for (const Params& pr : params) {
            SCOPED_TRACE(testing::Message() << "L=" << pr.L << " W=" << pr.W << " seed=" << seed);
            StageSetup setup;
            Build(setup, seqs, pr.W, pr.L);
            ScoreReference ref;
            for (const auto& s : seqs) ref.codes.push_back(ReferenceCodes(s, pr.W));
            ref.L = pr.L;
            ref.M = pr.L - pr.W;
            const int nGenes = static_cast<int>(seqs.size());
            for (int g = 0; g < nGenes; ++g) {
                const int n = static_cast<int>(seqs[g].size());
                if (n < pr.L) continue;
                CWordHitScores table = Scores(setup, g);
                std::vector<HitRecord> row(static_cast<std::size_t>(nGenes), HitRecord{0, 0, 0, 77});
                for (int s = 0; s <= n - pr.L - 1; ++s) {
                    table.AdvanceTo(s);
                    ASSERT_EQ(table.Position(), s);
                    table.FillHitRow(row.data());
                    for (int j = 0; j < nGenes; ++j) {
                        EXPECT_EQ(row[j].iOtherGene, j);
                        EXPECT_EQ(row[j].iDistance, 77);
                        if (j == g) {
                            EXPECT_EQ(row[j].iWordScore, INT_MAX);
                            EXPECT_EQ(row[j].iPosition, -1);
                            // Hits in the query gene itself never count.
                            for (int t = 0; t <= n - pr.L; ++t) ASSERT_EQ(table.Score(g, t), 0);
                            continue;
                        }
                        const int maxStart = static_cast<int>(seqs[j].size()) - pr.L;
                        std::int32_t best = INT_MIN, bestT = -1;
                        for (int t = 0; t <= maxStart; ++t) {
                            const std::int32_t want = ref.Score(g, s, j, t);
                            ASSERT_EQ(table.Score(j, t), want) << "g=" << g << " s=" << s << " j=" << j << " t=" << t;
                            if (t < maxStart && (bestT < 0 || want > best)) {
                                best = want;
                                bestT = t;
                            }
                        }
                        ASSERT_EQ(row[j].iWordScore, best) << "g=" << g << " s=" << s << " j=" << j;
                        ASSERT_EQ(row[j].iPosition, bestT) << "g=" << g << " s=" << s << " j=" << j;
                    }
                }
            }
        }
    }
}

// Jumping ahead or back gives the same table as walking there one start at a time.
TEST(WordHitScoreTest, AdvanceInAnyOrder) {
    const std::vector<Codes> seqs = ScoreGenes(5);
    StageSetup setup;
    Build(setup, seqs, 5, 20);
    CWordHitScores jumped = Scores(setup, 0);
    for (int s : {0, 7, 8, 30, 12, 159, 3}) {
        jumped.AdvanceTo(s);
        CWordHitScores fresh = Scores(setup, 0);
        for (int x = 0; x <= s; ++x) fresh.AdvanceTo(x);
        ASSERT_EQ(jumped.Position(), s);
        for (int j = 1; j < 5; ++j) {
            for (int t = 0; t <= static_cast<int>(seqs[j].size()) - 20; ++t) ASSERT_EQ(jumped.Score(j, t), fresh.Score(j, t));
        }
    }
}

// A probe window copied into another gene (no word recurring within three bases) scores
// (L - W + 1) x L at the copy, and of two identical copies the earlier is the best start.
TEST(WordHitScoreTest, PlantedWindowScoresFullAndEarlierCopyWins) {
    const int L = 50, W = 5, from = 40;
    Codes query, other;
    for (unsigned seed = 1;; ++seed) {
        query = test::RandomBases(200, seed);
        const auto codes = ReferenceCodes(query, W);
        bool recurs = false;
        for (int o = from; o <= from + L - W; ++o)
            for (int d = 1; d <= 3 && o + d <= from + L - W; ++d) recurs |= codes[o] == codes[o + d];
        if (!recurs) break;
    }
    other = test::RandomBases(300, 999);
    Plant(other, 70, query, from, L);
    Plant(other, 190, query, from, L);
    StageSetup setup;
    Build(setup, {query, other, test::RandomBases(L, 5)}, W, L);
    CWordHitScores table = Scores(setup, 0);
    table.AdvanceTo(from);
    EXPECT_EQ(table.Score(1, 70), (L - W + 1) * L);
    EXPECT_EQ(table.Score(1, 190), (L - W + 1) * L);
    const WordHitBest best = table.BestStart(1);
    EXPECT_EQ(best.iScore, (L - W + 1) * L);
    EXPECT_EQ(best.iStart, 70);
    // A gene of exactly L bases has no scanned start; the query gene ranks first.
    EXPECT_EQ(table.BestStart(2).iScore, INT_MIN);
    EXPECT_EQ(table.BestStart(2).iStart, -1);
    EXPECT_EQ(table.BestStart(0).iScore, INT_MAX);
}

TEST(WordHitScoreTest, SingleGeneAndNoSharedWords) {
    StageSetup setup;
    Build(setup, {FromText(std::string(60, 'A')), FromText(std::string(70, 'C'))}, 5, 20);
    CWordHitScores table = Scores(setup, 0);
    table.AdvanceTo(10);
    // Nothing shared: every start scores 0 and the first one is kept.
    EXPECT_EQ(table.BestStart(1).iScore, 0);
    EXPECT_EQ(table.BestStart(1).iStart, 0);

    Build(setup, {test::RandomBases(80, 4)}, 5, 20);
    CWordHitScores alone = Scores(setup, 0);
    alone.AdvanceTo(5);
    HitRecord row{1, 2, 3, 4};
    alone.FillHitRow(&row);
    EXPECT_EQ(row.iWordScore, INT_MAX);
    EXPECT_EQ(row.iPosition, -1);
    EXPECT_EQ(row.iOtherGene, 0);
}

}  // namespace
}  // namespace mirovel
