// The starts where a group can form: the index walk against a plain scan of every pair of bases,
// and no group candidate at a start it rules out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "compare/WordHitScore.h"
#include "groups/GroupCandidates.h"
#include "groups/MemberRuns.h"

namespace mirovel {
namespace {

// Plain version: every base i of the window and every place of every other target gene (with
// pFlags, only those whose flags are 0) where ten bases without N are equal and T bases match, a
// probe N matching any base.
std::vector<std::uint8_t> PlainGroupableStarts(const DesignContext& ctx, int g,
                                               const std::vector<std::uint8_t>* pFlags = nullptr) {
    const std::vector<BaseCode>& a = ctx.vGenes[static_cast<std::size_t>(g)].vSequence;
    const int n = static_cast<int>(a.size());
    const int L = ctx.params.iProbeLength;
    const int T = ctx.params.iGroupMinMaxContMatch;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(n - L + 1, 0)), T <= 0 ? 1 : 0);
    if (T <= 0) return out;
    for (int s = 0; s + L <= n; ++s) {
        for (int i = s; i <= s + L - T && !out[static_cast<std::size_t>(s)]; ++i) {
            for (int j = 0; j < ctx.nTargetGenes && !out[static_cast<std::size_t>(s)]; ++j) {
                if (j == g || (pFlags != nullptr && (*pFlags)[static_cast<std::size_t>(j)] != 0)) continue;
                const std::vector<BaseCode>& b = ctx.vGenes[static_cast<std::size_t>(j)].vSequence;
                for (int p = 0; p + std::max(T, 10) <= static_cast<int>(b.size()) && i + 10 <= n; ++p) {
                    bool bRuns = true;
                    for (int k = 0; k < std::max(T, 10) && bRuns; ++k) {
                        if (k < 10) {
                            bRuns = a[i + k] == b[p + k] && a[i + k] != kBaseN;
                        } else {
                            bRuns = i + k < n && (a[i + k] == b[p + k] || a[i + k] == kBaseN);
                        }
                    }
                    if (bRuns) {
                        out[static_cast<std::size_t>(s)] = 1;
                        break;
                    }
                }
            }
        }
    }
    return out;
}

// Random genes with copied stretches of many lengths around the threshold, some bases of the
// query turned to N, and the last genes background.
TEST(GroupableStarts, SameAsThePlainScan) {
    for (const unsigned seed : {3u, 4u, 5u}) {
        std::mt19937 rng(seed);
        std::vector<std::vector<BaseCode>> bases;
        for (int j = 0; j < 7; ++j) bases.push_back(test::RandomBases(90 + 20 * j, seed * 10 + j));
        for (int c = 0; c < 25; ++c) {
            const int from = static_cast<int>(rng() % 7), to = static_cast<int>(rng() % 7);
            const int run = 8 + static_cast<int>(rng() % 40);
            std::vector<BaseCode>& a = bases[static_cast<std::size_t>(from)];
            std::vector<BaseCode>& b = bases[static_cast<std::size_t>(to)];
            if (from == to || run >= static_cast<int>(std::min(a.size(), b.size()))) continue;
            const std::size_t pa = rng() % (a.size() - static_cast<std::size_t>(run));
            const std::size_t pb = rng() % (b.size() - static_cast<std::size_t>(run));
            std::copy(a.begin() + static_cast<long>(pa), a.begin() + static_cast<long>(pa) + run,
                      b.begin() + static_cast<long>(pb));
            if (rng() % 3 == 0) b[pb + rng() % static_cast<std::size_t>(run)] = kBaseN;
        }
        std::string text;
        for (std::size_t j = 0; j < bases.size(); ++j)
            text += ">G" + std::to_string(j) + "\n" + test::CodesToText(bases[j]) + "\n";
        for (const int T : {0, 5, 20, 35, 51}) {
            for (const int nTargets : {7, 5}) {
                test::StageSetup setup(test::GenesFromText(text));
                setup.params.iGroupMinMaxContMatch = T;
                setup.nTargetGenes = nTargets;
                setup.Prepare();
                const DesignContext ctx = setup.Context();
                std::vector<std::uint8_t> marks;
                // Genes 1 and 4 have probes: with the flags only the others count.
                std::vector<std::uint8_t> flags(7, 0);
                flags[1] = kHasUniqueProbe;
                flags[4] = kHasUniqueProbe;
                for (int g = 0; g < 7; ++g) {
                    MarkGroupableStarts(ctx, g, marks);
                    EXPECT_EQ(marks, PlainGroupableStarts(ctx, g))
                        << "seed " << seed << " T " << T << " targets " << nTargets << " gene " << g;
                    MarkGroupableStarts(ctx, g, marks, &flags);
                    EXPECT_EQ(marks, PlainGroupableStarts(ctx, g, &flags))
                        << "with flags, seed " << seed << " T " << T << " targets " << nTargets << " gene " << g;
                }
            }
        }
    }
}

// On generated files with paralog families, the whole-row search finds no candidate at a start
// that is ruled out, and the rule leaves out some starts while candidates remain elsewhere.
TEST(GroupableStarts, NoCandidateAtAStartRuledOut) {
    long nRuledOut = 0, nWithCandidates = 0;
    for (const std::uint64_t seed : {std::uint64_t{71}, std::uint64_t{72}}) {
        bench::GeneSetShape shape = bench::FamilyHeavyShape(30, seed);
        test::StageSetup setup(test::GenesFromText(bench::MakeGeneSet(shape)));
        setup.Prepare();
        const DesignContext ctx = setup.Context();
        const int nGenes = static_cast<int>(setup.vGenes.size());
        const int L = setup.params.iProbeLength;
        const std::vector<std::uint8_t> flags(static_cast<std::size_t>(nGenes), 0);
        CGroupSearch work;
        CRecordingPlatform platform;
        std::vector<HitRecord> row(static_cast<std::size_t>(nGenes));
        std::vector<std::uint8_t> marks;
        for (int g = 0; g < nGenes; ++g) {
            MarkGroupableStarts(ctx, g, marks);
            CWordHitScores dense(setup.vGenes, setup.index, L, g, HitScoreMethod::kDense);
            const int last = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size()) - L - 1;
            for (int s = 0; s <= last; ++s) {
                dense.AdvanceTo(s);
                dense.FillHitRow(row.data());
                work.vCandidates.clear();
                SearchGroupCandidates(ctx, flags, g, s, row, work, platform);
                if (!work.vCandidates.empty()) ++nWithCandidates;
                if (marks[static_cast<std::size_t>(s)]) continue;
                ++nRuledOut;
                ASSERT_TRUE(work.vCandidates.empty()) << "seed " << seed << " gene " << g << " start " << s;
            }
        }
    }
    EXPECT_GT(nRuledOut, 0);
    EXPECT_GT(nWithCandidates, 0);
}

}  // namespace
}  // namespace mirovel
