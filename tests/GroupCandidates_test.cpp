// Group candidate search on hand-filled rows: the two rankings, the distance, contiguous-match
// and free-energy tests of a member set, nested candidates, and the one "Too many" notice; the
// search from the known genes of the word-hit table against the search on the whole row.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "compare/EditAligner.h"
#include "compare/WordHitScore.h"
#include "groups/GroupCandidates.h"
#include "groups/Merge.h"

namespace mirovel {
namespace {

constexpr int kL = 50;
constexpr int kStart = 20;  // probe start in the template gene

class GroupSearchTest : public ::testing::Test {
protected:
    void SetUp() override { template_ = test::RandomBases(120, 11); }

    // A copy of the template with the probe base at each offset changed.
    std::vector<BaseCode> Variant(std::initializer_list<int> offsets) const {
        std::vector<BaseCode> bases = template_;
        for (int o : offsets) bases[kStart + o] = static_cast<BaseCode>(bases[kStart + o] ^ 2u);
        return bases;
    }
    std::vector<BaseCode> Probe() const {
        return std::vector<BaseCode>(template_.begin() + kStart, template_.begin() + kStart + kL);
    }
    // An unrelated gene that shares exactly `run` bases from probe offset 10 (0: nothing planted).
    std::vector<BaseCode> Outsider(unsigned seed, int run = 0) const {
        std::vector<BaseCode> bases = test::RandomBases(200, seed);
        if (run > 0) {
            const std::vector<BaseCode> probe = Probe();
            std::copy(probe.begin() + 10, probe.begin() + 10 + run, bases.begin() + 60);
            bases[59] = static_cast<BaseCode>(probe[9] ^ 1u);
            bases[60 + run] = static_cast<BaseCode>(probe[10 + run] ^ 1u);
        }
        return bases;
    }

    // The genes of the set-up, prepared as a run prepares them (indexes, thresholds, no probes yet).
    void SetGenes(const std::vector<std::vector<BaseCode>>& genes) {
        setup.vGenes.clear();
        for (std::size_t i = 0; i < genes.size(); ++i) {
            GeneRecord gene;
            gene.strName = "G" + std::to_string(i + 1);
            gene.vSequence = genes[i];
            setup.vGenes.push_back(gene);
        }
        setup.Prepare();
    }

    // The row the exhaustive variant leaves for position s of gene g: whole-gene distances and the
    // start of the single best alignment end.
    std::vector<HitRecord> ExhaustiveRow(int g, int s) {
        std::vector<HitRecord> row(setup.vGenes.size());
        const BaseCode* probe = setup.vGenes[g].vSequence.data() + s;
        for (std::size_t j = 0; j < row.size(); ++j) {
            HitRecord& hit = row[j];
            hit.iOtherGene = static_cast<int>(j);
            if (static_cast<int>(j) == g) {
                hit = HitRecord{-1, s, g, INT_MIN};
                continue;
            }
            const std::vector<BaseCode>& seq = setup.vGenes[j].vSequence;
            CEditAligner aligner;
            hit.iWordScore = -1;
            hit.iDistance = aligner.Align(probe, kL, seq.data(), static_cast<int>(seq.size()));
            const std::vector<int>& ends = aligner.EndColumns();
            hit.iPosition = ends.size() == 1 ? std::max(ends[0] - kL, 0) : -1;
        }
        return row;
    }

    std::vector<GroupOligo> Search(std::vector<HitRecord> row, int g = 0, int s = kStart) {
        CGroupSearch work;
        SearchGroupCandidates(setup.Context(), setup.result.vbyProbeFlags, g, s, row, work, platform);
        return work.vCandidates;
    }

    CRecordingPlatform platform;
    test::StageSetup setup;
    std::vector<BaseCode> template_;
};

TEST_F(GroupSearchTest, ExhaustiveThreeGenesGiveThePairOnly) {
    setup.params.bOptimal = 1;
    SetGenes({template_, Variant({45}), Outsider(12)});
    const std::vector<GroupOligo> found = Search(ExhaustiveRow(0, kStart));
    ASSERT_EQ(found.size(), 1u);
    const GroupOligo& c = found[0];
    const int outsider = test::PlainDistance(Probe(), setup.vGenes[2].vSequence);
    ASSERT_GE(outsider, 8);
    EXPECT_EQ(c.i1stO, 2);
    EXPECT_EQ(c.iY1, kStart);
    EXPECT_EQ(c.iGene1, 0);
    EXPECT_EQ(c.bSelected, 1);
    EXPECT_EQ(c.sMinODistance, outsider);
    EXPECT_EQ(c.sDistanceGap, outsider - 1);
    EXPECT_DOUBLE_EQ(c.dTm, ProbeTm(setup.Context(), 0, kStart));
    EXPECT_EQ(c.sMaxOContMatch, 0);
    EXPECT_EQ(c.sContMatchGap, 45);
    ASSERT_EQ(c.vMembers.size(), 2u);
    // The template: INT_MIN reads 0 in 16 bits; its run is the whole probe.
    EXPECT_EQ(c.vMembers[0].iGene, 0);
    EXPECT_EQ(c.vMembers[0].sDistance, 0);
    EXPECT_EQ(c.vMembers[0].sPosition, kStart);
    EXPECT_EQ(c.vMembers[0].sContMatch, kL);
    EXPECT_EQ(c.vMembers[1].iGene, 1);
    EXPECT_EQ(c.vMembers[1].sDistance, 1);
    EXPECT_EQ(c.vMembers[1].sPosition, kStart);
    EXPECT_EQ(c.vMembers[1].sContMatch, 45);
    // Members bind strongly, the outsider does not; the gap is outsider minus weakest member.
    const float maxI = std::max(c.vMembers[0].fFreeEnergy, c.vMembers[1].fFreeEnergy);
    EXPECT_LE(maxI, setup.params.dGroupMaxMinFreeEnergy);
    EXPECT_LT(c.vMembers[0].fFreeEnergy, c.vMembers[1].fFreeEnergy);
    EXPECT_GE(c.fMaxOFreeEnergy, setup.params.dMinFreeEnergy);
    EXPECT_NEAR(c.fFreeEnergyGap, c.fMaxOFreeEnergy - maxI, 1e-3);
}

TEST_F(GroupSearchTest, MembersEndAtTheFirstGeneWithUniqueProbes) {
    setup.params.bOptimal = 1;
    SetGenes({template_, Variant({45}), Outsider(12)});
    setup.result.vbyProbeFlags[1] = kHasUniqueProbe;
    EXPECT_TRUE(Search(ExhaustiveRow(0, kStart)).empty());
}

// The screened ranking never aligns the last rank, whose distance reads 0: with three genes the
// only possible outsider is too close; a fourth gene lets the third be aligned and be the outsider.
TEST_F(GroupSearchTest, ScreenedNeedsAnAlignedOutsider) {
    setup.params.bOptimal = 0;
    SetGenes({template_, Variant({45}), Outsider(12)});
    // A stale distance in the row must not count: only aligned ranks have one.
    std::vector<HitRecord> row = {{INT_MAX, -1, 0, 0}, {2000, kStart, 1, 0}, {100, 0, 2, 99}, {50, 0, 3, 99}};
    std::vector<HitRecord> three(row.begin(), row.begin() + 3);
    EXPECT_TRUE(Search(three).empty());

    SetGenes({template_, Variant({45}), Outsider(12), Outsider(13)});
    const std::vector<GroupOligo> found = Search(row);
    ASSERT_EQ(found.size(), 1u);
    const std::vector<BaseCode> stretch(setup.vGenes[2].vSequence.begin(), setup.vGenes[2].vSequence.begin() + kL + 5);
    EXPECT_EQ(found[0].sMinODistance, test::PlainDistance(Probe(), stretch));
    ASSERT_EQ(found[0].vMembers.size(), 2u);
    EXPECT_EQ(found[0].vMembers[1].iGene, 1);
    EXPECT_EQ(found[0].vMembers[1].sDistance, 1);
}

TEST_F(GroupSearchTest, OnePositionGivesNestedCandidates) {
    // Thresholds under which a gene two edits away is both a member and far enough as outsider;
    // outsider runs and free energies are not limiting here.
    setup.params.bOptimal = 1;
    setup.params.iContMatchLimit = 60;
    setup.params.dMinFreeEnergy = -1000.0;
    SetGenes({template_, Variant({45}), Variant({40, 45}), Outsider(12)});
    setup.limits.dMinNonTargetDistance = 1.0;
    const std::vector<GroupOligo> found = Search(ExhaustiveRow(0, kStart));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].i1stO, 2);
    EXPECT_EQ(found[0].sMinODistance, 2);
    EXPECT_EQ(found[1].i1stO, 3);
    ASSERT_EQ(found[1].vMembers.size(), 3u);
    EXPECT_EQ(found[1].vMembers[2].iGene, 2);
    EXPECT_EQ(found[1].vMembers[2].sContMatch, 40);
    EXPECT_EQ(found[1].sMinODistance, test::PlainDistance(Probe(), setup.vGenes[3].vSequence));
    EXPECT_EQ(found[0].vMembers[1].fFreeEnergy, found[1].vMembers[1].fFreeEnergy);
}

// Contiguous matches: an outsider sharing iContMatchLimit (16) bases rejects the set, one base less
// only raises sMaxOContMatch; a member needs a run of iGroupMinMaxContMatch (35) bases.
TEST_F(GroupSearchTest, ContiguousMatchLimits) {
    setup.params.bOptimal = 1;
    struct Case {
        int outsiderRun;
        int memberSubstitution;
        bool found;
        int maxO;
        int minI;
    };
    const Case cases[] = {
        {16, 45, false, 0, 0}, {15, 45, true, 15, 45}, {0, 34, false, 0, 0}, {0, 35, true, 0, 35},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "outsider run " << k.outsiderRun << ", substitution " << k.memberSubstitution);
        SetGenes({template_, Variant({k.memberSubstitution}), Outsider(12, k.outsiderRun)});
        const std::vector<GroupOligo> found = Search(ExhaustiveRow(0, kStart));
        ASSERT_EQ(found.size(), k.found ? 1u : 0u);
        if (!k.found) continue;
        EXPECT_EQ(found[0].sMaxOContMatch, k.maxO);
        EXPECT_EQ(found[0].sContMatchGap, k.minI - k.maxO);
        EXPECT_EQ(found[0].vMembers[1].sContMatch, k.minI);
    }
}

TEST_F(GroupSearchTest, FreeEnergyLimits) {
    setup.params.bOptimal = 1;
    SetGenes({template_, Variant({45}), Outsider(12)});
    const std::vector<GroupOligo> base = Search(ExhaustiveRow(0, kStart));
    ASSERT_EQ(base.size(), 1u);
    const float maxI = std::max(base[0].vMembers[0].fFreeEnergy, base[0].vMembers[1].fFreeEnergy);
    // Outsider just more stable than allowed, then members just less stable than required.
    setup.params.dMinFreeEnergy = base[0].fMaxOFreeEnergy + 0.01;
    EXPECT_TRUE(Search(ExhaustiveRow(0, kStart)).empty());
    setup.params.dMinFreeEnergy = -30.0;
    setup.params.dGroupMaxMinFreeEnergy = maxI - 0.01;
    EXPECT_TRUE(Search(ExhaustiveRow(0, kStart)).empty());
}

// A background gene (the last one here) is never a member: one close to the probe is the first
// outsider and prevents the group it would join as a target, also when it ranks before the
// members (an exact copy); a far one leaves the targets' group.
TEST_F(GroupSearchTest, BackgroundGeneIsNeverAMember) {
    enum class Last { kFar, kClose, kCopy };
    struct Case {
        bool bOptimal;
        Last eLast;
        std::int32_t nTargets;
        std::vector<std::size_t> vMemberCounts;  // of the candidates found
    };
    const std::int32_t kAll = kAllGenesAreTargets;
    const Case cases[] = {
        {true, Last::kClose, kAll, {4}}, {true, Last::kClose, 5, {}}, {true, Last::kCopy, kAll, {4}},
        {true, Last::kCopy, 5, {}},      {true, Last::kFar, 5, {3}},   {false, Last::kClose, kAll, {4}},
        {false, Last::kClose, 5, {}},    {false, Last::kCopy, kAll, {4}}, {false, Last::kCopy, 5, {}},
        {false, Last::kFar, 5, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bOptimal ? "exhaustive" : "screened") << ", last gene "
                                        << static_cast<int>(c.eLast) << ", targets " << c.nTargets);
        setup.params.bOptimal = c.bOptimal ? 1 : 0;
        setup.nTargetGenes = c.nTargets;
        const std::vector<BaseCode> last =
            c.eLast == Last::kFar ? Outsider(12) : c.eLast == Last::kClose ? Variant({38}) : template_;
        SetGenes({template_, Variant({45}), Variant({40}), Outsider(13), Outsider(14), last});
        // Screened: word scores rank gene 1, the last gene and gene 2 before the two outsiders.
        const std::vector<HitRecord> row =
            c.bOptimal ? ExhaustiveRow(0, kStart)
                       : std::vector<HitRecord>{{INT_MAX, -1, 0, 0}, {2000, kStart, 1, 0}, {1200, kStart, 2, 0},
                                                {100, 0, 3, 99},     {50, 0, 4, 99},       {1500, kStart, 5, 0}};
        const std::vector<GroupOligo> found = Search(row);
        ASSERT_EQ(found.size(), c.vMemberCounts.size());
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].vMembers.size(), c.vMemberCounts[k]);
            for (const GroupMember& member : found[k].vMembers) EXPECT_LT(member.iGene, c.nTargets);
        }
    }
}

// Every field of two candidates, members included, as the report and merging read them.
void ExpectSameCandidate(const GroupOligo& a, const GroupOligo& b) {
    EXPECT_EQ(a.i1stO, b.i1stO);
    EXPECT_EQ(a.iY1, b.iY1);
    EXPECT_EQ(a.sMinODistance, b.sMinODistance);
    EXPECT_EQ(a.sDistanceGap, b.sDistanceGap);
    EXPECT_EQ(a.iGene1, b.iGene1);
    EXPECT_EQ(a.bSelected, b.bSelected);
    EXPECT_EQ(a.dTm, b.dTm);
    EXPECT_EQ(a.fMaxOFreeEnergy, b.fMaxOFreeEnergy);
    EXPECT_EQ(a.fFreeEnergyGap, b.fFreeEnergyGap);
    EXPECT_EQ(a.sMaxOContMatch, b.sMaxOContMatch);
    EXPECT_EQ(a.sContMatchGap, b.sContMatchGap);
    ASSERT_EQ(a.vMembers.size(), b.vMembers.size());
    for (std::size_t m = 0; m < a.vMembers.size(); ++m) {
        EXPECT_EQ(a.vMembers[m].iGene, b.vMembers[m].iGene);
        EXPECT_EQ(a.vMembers[m].sDistance, b.vMembers[m].sDistance);
        EXPECT_EQ(a.vMembers[m].sPosition, b.vMembers[m].sPosition);
        EXPECT_EQ(a.vMembers[m].sContMatch, b.vMembers[m].sContMatch);
        EXPECT_EQ(a.vMembers[m].fFreeEnergy, b.vMembers[m].fFreeEnergy);
    }
}

// Copies of a gene plus near copies and others: one search working through every gene and
// position (its distance and energy memos kept from probe to probe and gene to gene) finds what a
// fresh search per position finds; appended to a result, the candidates keep their members (in
// gene order) and the copies' candidates at one position share one list, near copies' do not.
TEST_F(GroupSearchTest, CopiesGiveTheSameCandidatesAndShareTheirMembers) {
    for (const bool bOptimal : {true, false}) {
        SCOPED_TRACE(bOptimal ? "exhaustive" : "screened");
        setup.params.bOptimal = bOptimal ? 1 : 0;
        SetGenes({template_, Outsider(12), template_, Variant({45}), template_, Variant({3, 30}), Outsider(13),
                  template_});
        const int nGenes = static_cast<int>(setup.vGenes.size());
        CGroupSearch shared;
        DesignResult result;
        std::vector<GroupOligo> reference;  // fresh search per position, in the same order
        for (int g = 0; g < nGenes; ++g) {
            for (const int s : {0, 9, kStart, 41, 60}) {
                if (s + kL > static_cast<int>(setup.vGenes[g].vSequence.size())) continue;
                std::vector<HitRecord> row = ExhaustiveRow(g, s);
                if (!bOptimal) {
                    // Screened: the word score ranks like the distance; the aligned stretch is the
                    // one around the best start.
                    for (HitRecord& hit : row) {
                        hit.iWordScore = hit.iOtherGene == g ? INT_MAX : 1000 - hit.iDistance;
                        hit.iPosition = std::max(hit.iPosition, 0);
                        hit.iDistance = 0;
                    }
                }
                const std::vector<GroupOligo> fresh = Search(row, g, s);
                reference.insert(reference.end(), fresh.begin(), fresh.end());
                SearchGroupCandidates(setup.Context(), setup.result.vbyProbeFlags, g, s, row, shared, platform);
            }
            AppendGroupCandidates(result, std::move(shared.vCandidates));
            shared.vCandidates.clear();
        }
        ASSERT_EQ(result.vGroupCandidates.size(), reference.size());
        ASSERT_FALSE(reference.empty());
        int nShared = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "candidate " << i);
            GroupOligo sorted = reference[i];
            SortMembersByGene(sorted);
            ExpectSameCandidate(result.vGroupCandidates[i], sorted);
            for (std::size_t j = 0; j < i; ++j) {
                const bool bSameList = result.vGroupCandidates[i].vMembers.SharesWith(result.vGroupCandidates[j].vMembers);
                const std::vector<GroupMember>& a = result.vGroupCandidates[i].vMembers.Items();
                const std::vector<GroupMember>& b = result.vGroupCandidates[j].vMembers.Items();
                const bool bEqual = a.size() == b.size() &&
                                    std::equal(a.begin(), a.end(), b.begin(), [](const GroupMember& x, const GroupMember& y) {
                                        return x.iGene == y.iGene && x.sDistance == y.sDistance && x.sPosition == y.sPosition &&
                                               x.sContMatch == y.sContMatch && x.fFreeEnergy == y.fFreeEnergy;
                                    });
                EXPECT_EQ(bSameList, bEqual) << "with candidate " << j;
                nShared += bSameList ? 1 : 0;
            }
        }
        EXPECT_GT(nShared, 0);
    }
}

TEST(GroupCandidateCapacity, TooManyIsShownOnceWithTheCount) {
    for (int extra : {0, 3}) {
        CRecordingPlatform platform;
        test::StageSetup setup;
        setup.Prepare();
        setup.limits.nGroupCandidateCapacity = 2;
        std::vector<GroupOligo> first(2), second(static_cast<std::size_t>(extra));
        for (auto* list : {&first, &second})
            for (GroupOligo& c : *list) {
                c.bSelected = 1;
                c.vMembers.Edit().resize(2);
            }
        AppendGroupCandidates(setup.result, std::move(first));
        AppendGroupCandidates(setup.result, std::move(second));
        EXPECT_EQ(setup.result.vGroupCandidates.size(), static_cast<std::size_t>(2 + extra));
        MergeGroups(setup.Context(), setup.result, platform);
        const std::vector<std::string> messages = platform.Messages();
        if (extra == 0) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "Too many (3 group candidates beyond the capacity of 2)");
        }
    }
}

}  // namespace
}  // namespace mirovel

namespace mirovel {
namespace {

std::string Describe(const std::vector<GroupOligo>& vCandidates) {
    std::string text;
    for (const GroupOligo& c : vCandidates) {
        text += std::to_string(c.iGene1) + "@" + std::to_string(c.iY1) + " n=" + std::to_string(c.i1stO) + " o=" +
                std::to_string(c.sMinODistance) + "/" + std::to_string(c.sDistanceGap) + " e=" +
                std::to_string(c.fMaxOFreeEnergy) + "/" + std::to_string(c.fFreeEnergyGap) + " c=" +
                std::to_string(c.sMaxOContMatch) + "/" + std::to_string(c.sContMatchGap) + " tm=" + std::to_string(c.dTm) + ":";
        for (const GroupMember& m : c.vMembers)
            text += " " + std::to_string(m.iGene) + "," + std::to_string(m.sDistance) + "," + std::to_string(m.sPosition) +
                    "," + std::to_string(m.sContMatch) + "," + std::to_string(m.fFreeEnergy);
        text += "\n";
    }
    return text;
}

// The search from the known genes of the word-hit table against the search on the whole row, on
// generated files with paralog families: wherever the known genes suffice, the same candidates
// in the same order; otherwise nothing appended. One search state serves every position, so
// ranks and runs left from an earlier position must not leak into the next.
TEST(GroupSearchKnownGenes, SameCandidatesAsTheWholeRow) {
    long nDecided = 0, nWithCandidates = 0, nWholeAsked = 0;
    for (const std::uint64_t seed : {std::uint64_t{61}, std::uint64_t{62}}) {
        bench::GeneSetShape shape;
        shape.nGenes = 40;
        shape.iSeed = seed;
        shape.dFamilyShare = 0.7;
        test::StageSetup setup(test::GenesFromText(bench::MakeGeneSet(shape)));
        setup.Prepare();
        const DesignContext ctx = setup.Context();
        const int nGenes = static_cast<int>(setup.vGenes.size());
        const int L = setup.params.iProbeLength;
        // Every fifth gene has unique probes in the second round: members end before them.
        for (int round = 0; round < 2; ++round) {
            std::vector<std::uint8_t> flags(static_cast<std::size_t>(nGenes), 0);
            if (round == 1)
                for (int j = 0; j < nGenes; j += 5) flags[static_cast<std::size_t>(j)] = 1;
            CWordHitScores sparse(setup.vGenes, setup.index, L, 0);
            CGroupSearch wholeWork, knownWork;
            CRecordingPlatform platform;
            std::vector<HitRecord> known, whole(static_cast<std::size_t>(nGenes));
            for (int g = 0; g < nGenes; g += 2) {
                sparse.SetQuery(g);
                CWordHitScores dense(setup.vGenes, setup.index, L, g, HitScoreMethod::kDense);
                const int last = static_cast<int>(setup.vGenes[static_cast<std::size_t>(g)].vSequence.size()) - L - 1;
                for (int s = 0; s <= last; s += 3) {
                    sparse.AdvanceTo(s);
                    dense.AdvanceTo(s);
                    dense.FillHitRow(whole.data());
                    wholeWork.vCandidates.clear();
                    SearchGroupCandidates(ctx, flags, g, s, whole, wholeWork, platform);
                    knownWork.vCandidates.clear();
                    if (sparse.FillKnown(known) == INT_MIN) {
                        SearchGroupCandidates(ctx, flags, g, s, known, knownWork, platform);
                    } else if (!SearchGroupCandidatesKnown(ctx, flags, g, s, known, knownWork, platform)) {
                        ++nWholeAsked;
                        ASSERT_TRUE(knownWork.vCandidates.empty());
                        // As the design does: the whole row, and more ranks kept known after.
                        sparse.FillHitRow(whole.data());
                        sparse.WantRanks(static_cast<std::size_t>(knownWork.nRanksRead) + 1);
                        continue;
                    }
                    ++nDecided;
                    if (!wholeWork.vCandidates.empty()) ++nWithCandidates;
                    ASSERT_EQ(Describe(knownWork.vCandidates), Describe(wholeWork.vCandidates))
                        << "seed " << seed << " round " << round << " gene " << g << " start " << s;
                }
            }
        }
    }
    EXPECT_GT(nDecided, 0);
    EXPECT_GT(nWithCandidates, 0);
    EXPECT_GT(nWholeAsked, 0);
}

}  // namespace
}  // namespace mirovel
