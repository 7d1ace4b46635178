#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "compare/ContiguousMatch.h"
#include "design/DesignContext.h"
#include "design/CandidateFilter.h"

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using test::StageSetup;

Codes FromText(const std::string& text) {
    Codes codes;
    for (char c : text) codes.push_back(EncodeBase(c));
    return codes;
}

// Random bases over the given letters.
Codes RandomOver(std::size_t n, unsigned seed, const std::string& letters) {
    std::mt19937 rng(seed);
    Codes codes(n);
    for (auto& b : codes) b = EncodeBase(letters[rng() % letters.size()]);
    return codes;
}

void Plant(Codes& dst, std::size_t at, const Codes& src) { std::copy(src.begin(), src.end(), dst.begin() + static_cast<long>(at)); }

Codes Slice(const Codes& src, std::size_t from, std::size_t len) {
    return Codes(src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + len));
}

// Loads the genes and prepares the word indexes and limits as a Design run does.
void Prepare(StageSetup& setup, const std::vector<Codes>& seqs) {
    setup.vGenes.clear();
    for (const Codes& s : seqs) {
        GeneRecord gene;
        gene.vSequence = s;
        setup.vGenes.push_back(gene);
    }
    setup.Prepare();
}

// Parameters under which only the filter under test can reject: no composition limit, runs only
// of 15 bases, repeated words only of a whole window, shared stretches only of 128 bases.
void OnlyFilterUnderTest(DesignParams& params) {
    params.iProbeLength = 50;
    params.dMaxSingleBase = 1.1;
    params.dMinGC = 0.0;
    params.dMaxGC = 1.0;
    params.iSelfContMatch = params.iSelfContMatchCopy = 15;
    params.iContMatchLimit = 128;
}

// ---- Reference: each filter by its plain definition on the window -------------------------------

// The first own-sequence filter, in pipeline order, that rejects the window at s; kNone if none.
AuditStage RefLocalStage(const StageSetup& setup, const Codes& b, int s) {
    const DesignParams& params = setup.params;
    const RunLimits& limits = setup.limits;
    const int L = params.iProbeLength, n = static_cast<int>(b.size());
    int count[5] = {0, 0, 0, 0, 0};
    for (int i = s; i < s + L; ++i) ++count[b[i]];
    const int gc = count[kBaseG] + count[kBaseC];
    for (int c = 0; c < 4; ++c)
        if (count[c] >= limits.iMaxBaseCount) return AuditStage::kComposition;
    if (gc > limits.iMaxGCCount || gc < limits.iMinGCCount) return AuditStage::kComposition;
    for (int i = s; i < std::min(n, s + L + 2); ++i)
        if (b[i] == kBaseN) return AuditStage::kUnknownBase;
    const int S = params.iSelfContMatch;
    for (int k = s; k + S <= s + L; ++k) {
        bool run = true;
        for (int i = k + 1; i < k + S; ++i) run = run && b[i] == b[k];
        if (run) return AuditStage::kBaseRun;
    }
    const int w = params.iSelfContMatchCopy;
    for (int i = s; i + w <= s + L; ++i)
        for (int j = i + 1; j + w <= s + L; ++j)
            if (std::equal(b.begin() + i, b.begin() + i + w, b.begin() + j)) return AuditStage::kRepeatedWord;
    return AuditStage::kNone;
}

bool RefLocalPass(const StageSetup& setup, const Codes& b, int s) { return RefLocalStage(setup, b, s) == AuditStage::kNone; }

bool Contains(const Codes& hay, const Codes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Per gene and position k: the stretch of iContMatchLimit bases at k is N-free and occurs in another gene.
std::vector<std::vector<bool>> RefSharedStretches(const DesignParams& params, const std::vector<Codes>& genes) {
    const int C = params.iContMatchLimit;
    std::vector<std::vector<bool>> shared(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const Codes& b = genes[g];
        shared[g].assign(b.size(), false);
        for (int k = 0; k + C <= static_cast<int>(b.size()); ++k) {
            const Codes stretch = Slice(b, static_cast<std::size_t>(k), static_cast<std::size_t>(C));
            if (std::count(stretch.begin(), stretch.end(), kBaseN) > 0) continue;
            for (std::size_t j = 0; j < genes.size(); ++j)
                if (j != g && Contains(genes[j], stretch)) shared[g][static_cast<std::size_t>(k)] = true;
        }
    }
    return shared;
}

// The window at s holds no whole shared stretch.
bool RefCrossPass(const DesignParams& params, const std::vector<bool>& shared, int s) {
    for (int k = s; k + params.iContMatchLimit <= s + params.iProbeLength; ++k)
        if (shared[static_cast<std::size_t>(k)]) return false;
    return true;
}

// ---- Hand-made windows: each filter and its boundary ---------------------------------------------

// A window of 50 bases and two trailing bases that passes every filter under OnlyFilterUnderTest.
std::string Window(const std::string& head, const std::string& filler = "GATC") {
    std::string text = head;
    while (text.size() < 52) text += filler[text.size() % filler.size()];
    return text;
}

TEST(CandidateFilterTest, CompositionBoundaries) {
    struct Case {
        const char* what;
        double dMaxSingleBase, dMinGC, dMaxGC;
        std::string window;
        bool bPass;
    };
    const std::string a25 = std::string(25, 'A'), a24 = std::string(24, 'A');
    const std::vector<Case> cases = {
        {"25 A with limit 0.5 (25)", 0.5, 0.0, 1.0, Window(a25, "GCT"), false},
        {"24 A with limit 0.5", 0.5, 0.0, 1.0, Window(a24, "GCT"), true},
        {"57 % of 50 truncates to 28: 28 T", 0.57, 0.0, 1.0, Window(std::string(28, 'T'), "GCA"), false},
        {"27 T", 0.57, 0.0, 1.0, Window(std::string(27, 'T'), "GCA"), true},
        {"exactly 10 G+C", 1.1, 0.2, 0.8, std::string(5, 'G') + std::string(5, 'C') + std::string(40, 'A') + "TT", true},
        {"exactly 40 G+C", 1.1, 0.2, 0.8, std::string(20, 'G') + std::string(20, 'C') + std::string(10, 'A') + "TT", true},
        {"9 G+C", 1.1, 0.2, 0.8, std::string(5, 'G') + std::string(4, 'C') + std::string(41, 'A') + "TT", false},
        {"41 G+C", 1.1, 0.2, 0.8, std::string(21, 'G') + std::string(20, 'C') + std::string(9, 'A') + "TT", false},
    };
    for (const Case& c : cases) {
        StageSetup setup;
        OnlyFilterUnderTest(setup.params);
        setup.params.iSelfContMatch = setup.params.iSelfContMatchCopy = 60;  // no run or repeat of that length in a window
        setup.params.dMaxSingleBase = c.dMaxSingleBase;
        setup.params.dMinGC = c.dMinGC;
        setup.params.dMaxGC = c.dMaxGC;
        Prepare(setup, {FromText(c.window)});
        const GeneFilterBits bits = FilterGene(setup.Context(), 0);
        EXPECT_EQ(bits.vbLocalPass[0], c.bPass) << c.what;
        EXPECT_TRUE(bits.vbCrossPass[0]) << c.what;
    }
}

TEST(CandidateFilterTest, UnknownBaseRejectsItsWindowsAndTheTwoBefore) {
    StageSetup setup;
    OnlyFilterUnderTest(setup.params);
    Codes gene = RandomOver(140, 7, "ACGT");
    gene[100] = kBaseN;
    Prepare(setup, {gene});
    const std::vector<bool> pass = FilterGene(setup.Context(), 0).vbLocalPass;
    EXPECT_TRUE(pass[47]);   // window 47..96: the N is four bases after it
    EXPECT_TRUE(pass[48]);   // window 48..97: three bases after
    EXPECT_FALSE(pass[49]);  // window 49..98: two bases after
    EXPECT_FALSE(pass[51]);  // window holds the N
    EXPECT_FALSE(pass[89]);
    // A gene of only N passes nowhere.
    Prepare(setup, {Codes(80, kBaseN)});
    const std::vector<bool> allN = FilterGene(setup.Context(), 0).vbLocalPass;
    EXPECT_EQ(std::count(allN.begin(), allN.end(), true), 0);
}

TEST(CandidateFilterTest, RunOfEightRejectsEveryWindowHoldingItWhole) {
    for (const char base : std::string("ACGT")) {
        StageSetup setup;
        OnlyFilterUnderTest(setup.params);
        setup.params.iSelfContMatch = 8;
        setup.params.iSelfContMatchCopy = 50;
        // Background without runs: alternate two letters other than the run's base.
        std::string other;
        for (char c : std::string("ACGT"))
            if (c != base) other += c;
        std::string text;
        for (int i = 0; i < 140; ++i) text += other[static_cast<std::size_t>(i) % other.size()];
        text.replace(60, 8, std::string(8, base));  // run at 60..67
        Prepare(setup, {FromText(text)});
        const std::vector<bool> pass = FilterGene(setup.Context(), 0).vbLocalPass;
        EXPECT_TRUE(pass[17]) << base;   // window 17..66 misses the last run base
        EXPECT_FALSE(pass[18]) << base;  // window 18..67 holds the run
        EXPECT_FALSE(pass[60]) << base;
        EXPECT_TRUE(pass[61]) << base;
        // Seven equal bases are no run.
        text[67] = other[0];
        Prepare(setup, {FromText(text)});
        EXPECT_TRUE(FilterGene(setup.Context(), 0).vbLocalPass[40]) << base;
    }
}

TEST(CandidateFilterTest, RepeatedWordOfEightInAWindow) {
    // A background window without a repeated 8-base word, chosen by the reference.
    StageSetup setup;
    OnlyFilterUnderTest(setup.params);
    setup.params.iSelfContMatchCopy = 8;
    setup.Prepare();
    Codes base;
    for (unsigned seed = 1; base.empty(); ++seed) {
        Codes candidate = RandomOver(52, seed, "ACGT");
        if (RefLocalPass(setup, candidate, 0)) base = candidate;
    }
    struct Case {
        const char* what;
        Codes window;
        bool bPass;
    };
    Codes copy = base, revcomp = base, nine = base;
    Plant(copy, 30, Slice(base, 3, 8));
    Codes rc;
    for (int i = 10; i >= 3; --i) rc.push_back(BasePartner(base[static_cast<std::size_t>(i)]));
    Plant(revcomp, 30, rc);
    Plant(nine, 20, FromText("GGGGGGGGG"));  // two overlapping GGGGGGGG; runs only count from 15
    const std::vector<Case> cases = {
        {"background", base, true},
        {"word at 3 copied to 30", copy, false},
        {"reverse complement at 30", revcomp, true},
        {"nine equal bases", nine, false},
    };
    for (const Case& c : cases) {
        Prepare(setup, {c.window});
        EXPECT_EQ(FilterGene(setup.Context(), 0).vbLocalPass[0], c.bPass) << c.what;
        EXPECT_EQ(RefLocalPass(setup, c.window, 0), c.bPass) << c.what;
    }
}

// A long gene is filtered a stretch of windows at a time: windows on both sides of the seam (at
// 65,536) and repeats that straddle it are judged as the reference judges them.
TEST(CandidateFilterTest, RepeatedWordsAcrossTheStretchesOfALongGene) {
    StageSetup setup;
    OnlyFilterUnderTest(setup.params);
    setup.params.iSelfContMatchCopy = 8;
    Codes gene = RandomOver(70000, 21, "ACGT");
    const std::size_t seam = 65536;
    for (const std::size_t at : {seam - 45, seam - 20, seam - 3})  // a word before the seam, its copy after
        Plant(gene, at + 30, Slice(gene, at, 8));
    Plant(gene, seam + 100, Slice(gene, seam + 60, 8));
    Prepare(setup, {gene});
    const std::vector<bool> pass = FilterGene(setup.Context(), 0).vbLocalPass;
    int nRejected = 0;
    for (int s = static_cast<int>(seam) - 150; s < static_cast<int>(seam) + 150; ++s) {
        ASSERT_EQ(pass[static_cast<std::size_t>(s)], RefLocalPass(setup, gene, s)) << "window " << s;
        nRejected += pass[static_cast<std::size_t>(s)] ? 0 : 1;
    }
    EXPECT_GT(nRejected, 40);  // the planted copies reject windows on both sides
}

TEST(CandidateFilterTest, SharedStretchOfTheLimitClearsCrossPass) {
    for (const int shared : {15, 16, 17}) {
        StageSetup setup;
        OnlyFilterUnderTest(setup.params);
        setup.params.iContMatchLimit = 16;
        // Genes over disjoint letters share nothing but the planted stretch.
        const Codes g0 = RandomOver(140, 3, "AC");
        Codes g1 = RandomOver(120, 4, "GT");
        Plant(g1, 50, Slice(g0, 40, static_cast<std::size_t>(shared)));
        Prepare(setup, {g0, g1});
        const GeneFilterBits bits = FilterGene(setup.Context(), 0);
        const std::vector<bool>& cross = bits.vbCrossPass;
        if (shared < 16) {
            EXPECT_EQ(std::count(cross.begin(), cross.begin() + 90, false), 0) << shared;
            continue;
        }
        // Windows holding 40..55 (and for 17 bases also 41..56) are cleared.
        const int last = 40 + shared - 16;
        EXPECT_TRUE(cross[5]) << shared;
        EXPECT_FALSE(cross[6]) << shared;
        EXPECT_FALSE(cross[static_cast<std::size_t>(last)]) << shared;
        EXPECT_TRUE(cross[static_cast<std::size_t>(last + 1)]) << shared;
        EXPECT_TRUE(bits.vbLocalPass[6]) << shared;  // the own-sequence filters do not care
    }
}

// Random genes with every kind of defect, against the reference, under several parameter sets.
TEST(CandidateFilterTest, MatchesTheReferenceOnRandomGenes) {
    struct Params {
        int L, S, w, C;
        double single, minGC, maxGC;
    };
    const std::vector<Params> sets = {
        {50, 8, 8, 16, 0.5, 0.2, 0.8},
        {30, 6, 7, 12, 0.4, 0.3, 0.7},
        {20, 5, 5, 10, 0.45, 0.25, 0.75},
        {70, 9, 10, 25, 0.5, 0.2, 0.8},
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Codes> genes;
        for (int g = 0; g < 4; ++g) {
            Codes gene = RandomOver(260 + rng() % 80, seed * 10 + static_cast<unsigned>(g), "ACGT");
            const std::size_t n = gene.size();
            // A-rich stretch next to a run, so some windows that start on the run fail composition.
            const std::size_t at = 30 + rng() % 100;
            Plant(gene, at, Codes(12, kBaseA));
            for (std::size_t i = at + 12; i < at + 30; i += 2) gene[i] = kBaseA;
            Plant(gene, 150 + rng() % 60, Codes(5 + rng() % 6, static_cast<BaseCode>(rng() % 4)));
            gene[rng() % n] = kBaseN;
            const std::size_t word = rng() % 200;
            Plant(gene, word + 15, Slice(gene, word, 9));  // a repeated word
            genes.push_back(gene);
        }
        // Shared stretches of various lengths between genes.
        for (int g = 1; g < 4; ++g) {
            const std::size_t len = 9 + rng() % 25;
            Plant(genes[static_cast<std::size_t>(g)], 180 + rng() % 40, Slice(genes[0], 100 + rng() % 100, len));
        }
        for (const Params& p : sets) {
            StageSetup setup;
            setup.params.iProbeLength = p.L;
            setup.params.iSelfContMatch = p.S;
            setup.params.iSelfContMatchCopy = p.w;
            setup.params.iContMatchLimit = p.C;
            setup.params.dMaxSingleBase = p.single;
            setup.params.dMinGC = p.minGC;
            setup.params.dMaxGC = p.maxGC;
            Prepare(setup, genes);
            const std::vector<std::vector<bool>> shared = RefSharedStretches(setup.params, genes);
            for (int g = 0; g < 4; ++g) {
                const GeneFilterBits bits = FilterGene(setup.Context(), g);
                // The same pass, also naming the first stage (in pipeline order) that removed
                // each position, with the same bits.
                GeneFilterBits audited;
                FilterStages stages;
                RunFilterPass(setup.Context(), g, audited.vbLocalPass, audited.vbCrossPass, &stages);
                ASSERT_EQ(audited.vbLocalPass, bits.vbLocalPass);
                ASSERT_EQ(audited.vbCrossPass, bits.vbCrossPass);
                const GeneRecord& gene = setup.vGenes[static_cast<std::size_t>(g)];
                const int n = static_cast<int>(gene.vSequence.size());
                ASSERT_EQ(bits.vbLocalPass.size(), static_cast<std::size_t>(n));
                for (int s = 0; s < n - p.L; ++s) {
                    const AuditStage local = RefLocalStage(setup, gene.vSequence, s);
                    const bool bCross = RefCrossPass(setup.params, shared[static_cast<std::size_t>(g)], s);
                    ASSERT_EQ(bits.vbLocalPass[static_cast<std::size_t>(s)], local == AuditStage::kNone)
                        << "seed " << seed << " L " << p.L << " gene " << g << " s " << s;
                    ASSERT_EQ(bits.vbCrossPass[static_cast<std::size_t>(s)], bCross)
                        << "seed " << seed << " L " << p.L << " gene " << g << " s " << s;
                    const AuditStage expected = local != AuditStage::kNone ? local
                                                : bCross                 ? AuditStage::kNone
                                                                         : AuditStage::kContiguousMatch;
                    ASSERT_EQ(static_cast<AuditStage>(stages.vStage[static_cast<std::size_t>(s)]), expected)
                        << "seed " << seed << " L " << p.L << " gene " << g << " s " << s;
                    // A position removed for a shared stretch names a gene that holds the stretch.
                    if (expected == AuditStage::kContiguousMatch) {
                        const int other = stages.vCrossGene[static_cast<std::size_t>(s)];
                        ASSERT_TRUE(other >= 0 && other != g) << "gene " << g << " s " << s;
                    }
                }
            }
        }
    }
}

TEST(CandidateFilterTest, MaxContMatch) {
    StageSetup setup;
    setup.params.iProbeLength = 50;
    setup.params.iContMatchLimit = 16;
    const Codes g0 = RandomOver(300, 11, "AC");
    Codes g1 = RandomOver(300, 12, "GT");
    Plant(g1, 20, Slice(g0, 110, 12));   // 12 shared bases inside the probe at 100
    Plant(g1, 80, Slice(g0, 210, 20));   // 20 shared bases inside the probe at 200
    Plant(g1, 140, Slice(g0, 3, 10));    // 10 shared bases inside the probe at 0
    Prepare(setup, {g0, g1});
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 20, 50), 0);    // no ten-base word elsewhere
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 100, 50), 12);
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 200, 50), 15);  // capped below the limit
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 0, 50), 10);
    // The probe of gene 1 sees the same stretches from the other side.
    EXPECT_EQ(MaxContMatch(setup.Context(), 1, 60, 50), 15);
    // A limit of 10 leaves no length to look for: any shared ten-base word counts as 10.
    setup.params.iContMatchLimit = 10;
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 100, 50), 10);
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 20, 50), 0);

    // With a limit of 40: 30 shared bases with a substitution in the middle still count as 30,
    // since only the first and the last ten-base words are compared.
    setup.params.iContMatchLimit = 40;
    Codes g2 = RandomOver(300, 13, "GT");
    Codes stretch = Slice(g0, 150, 30);
    stretch[15] = kBaseG;
    Plant(g2, 100, stretch);
    Prepare(setup, {g0, g2});
    EXPECT_EQ(MaxContMatch(setup.Context(), 0, 140, 50), 30);
}


// MaxContMatch by its plain loop: every ten-base word of the probe, every hit of it in another
// gene, the longest length up to the limit whose last ten-base word matches too (ten for a hit
// with none longer).
std::int32_t PlainMaxContMatch(const DesignContext& ctx, std::int32_t iGene, std::int32_t iStart, std::int32_t iLength) {
    const TenmerSeq self = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(iGene)]);
    const std::int32_t limit = ctx.params.iContMatchLimit - 1;
    std::int32_t result = 0;
    for (std::int32_t a = iStart; a <= iStart + iLength - 10; ++a) {
        const std::int32_t code = a + 10 <= self.n ? WordCodeOf(self.pBases + a, 10) : -1;
        if (code < 0) continue;
        const std::int32_t r = iLength - (a - iStart);
        for (const WordHit& hit : JoinedHits(HitsBesides(ctx.index.tenmerIndex.Bucket(code), iGene))) {
            const TenmerSeq other = TenmerSeq::Of(ctx.vGenes[static_cast<std::size_t>(hit.iGene)]);
            for (std::int32_t m = std::min(limit, r); m >= 10; --m)
                if (SameTenmer(self, a + m - 10, other, hit.iPosition + m - 10)) {
                    result = std::max(result, m);
                    break;
                }
            result = std::max(result, 10);
        }
    }
    return result;
}

// The stops once no longer stretch can be found, and the memo's kept stretches, leave the value
// of the plain loop: genes over two
// letters share many ten-base words and stretches of every length, with a few N.
TEST(CandidateFilterTest, MaxContMatchEqualsPlainLoop) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<Codes> seqs;
        for (unsigned g = 0; g < 5; ++g) {
            Codes c = RandomOver(300, 100 * seed + g, g % 2 == 0 ? "AC" : "ACG");
            if (g == 1) Plant(c, 40, Slice(seqs[0], 60, 60));  // a long shared stretch
            if (g == 3) c[static_cast<std::size_t>(37 * seed)] = kBaseN;
            seqs.push_back(c);
        }
        for (const std::int32_t limit : {5, 10, 11, 14, 16, 25, 60, 80}) {
            StageSetup setup;
            setup.params.iProbeLength = 50;
            setup.params.iContMatchLimit = limit;
            Prepare(setup, seqs);
            // The memo's kept stretches serve later probes of the gene, in any order; a new gene
            // or context starts afresh.
            CContMatchMemo memo;
            std::mt19937 rng(seed);
            for (const std::int32_t len : {30, 50})
                for (std::int32_t g = 0; g < 5; ++g) {
                    std::vector<std::int32_t> starts;
                    for (std::int32_t s = 0; s + len <= 300; s += 3) starts.push_back(s);
                    std::shuffle(starts.begin(), starts.end(), rng);
                    for (const std::int32_t s : starts) {
                        const std::int32_t plain = PlainMaxContMatch(setup.Context(), g, s, len);
                        ASSERT_EQ(MaxContMatch(setup.Context(), g, s, len), plain)
                            << "seed " << seed << " limit " << limit << " length " << len << " gene " << g << " start " << s;
                        ASSERT_EQ(memo.Of(setup.Context(), g, s, len), plain)
                            << "memo: seed " << seed << " limit " << limit << " length " << len << " gene " << g << " start " << s;
                    }
                }
        }
    }
}

}  // namespace
}  // namespace mirovel
