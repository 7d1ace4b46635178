// Merging of group candidates and group probe design on hand-made candidate lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "groups/GroupProbes.h"
#include "groups/Merge.h"

namespace mirovel {
namespace {

class GroupProbesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (unsigned i = 0; i < 5; ++i) {
            GeneRecord gene;
            gene.strName = "G" + std::to_string(i + 1);
            gene.vSequence = test::RandomBases(600, 100 + i);
            setup.vGenes.push_back(gene);
        }
        setup.Prepare();
    }

    // A candidate from template gene iGene1 at iY1 with the given members and similarity margin.
    void Add(std::vector<int> genes, int iGene1, int iY1, int sDistanceGap, float fFreeEnergyGap = 0.0f) {
        GroupOligo c;
        c.iGene1 = iGene1;
        c.iY1 = iY1;
        c.i1stO = static_cast<int>(genes.size());
        c.bSelected = 1;
        c.sDistanceGap = static_cast<std::int16_t>(sDistanceGap);
        c.fFreeEnergyGap = fFreeEnergyGap;
        for (int g : genes) {
            GroupMember m;
            m.iGene = g;
            c.vMembers.Edit().push_back(m);
        }
        setup.result.vGroupCandidates.push_back(c);
    }

    // Merges the candidates into groups, then designs the group probes.
    void MergeAndDesign() {
        MergeGroups(setup.Context(), setup.result, platform);
        DesignGroupProbes(setup.Context(), setup.result, platform);
    }

    // The (template, start) of the selected candidates in list order.
    std::vector<std::pair<int, int>> Selected() const {
        std::vector<std::pair<int, int>> out;
        for (const GroupOligo& c : setup.result.vGroupCandidates)
            if (c.bSelected) out.emplace_back(c.iGene1, c.iY1);
        return out;
    }

    CRecordingPlatform platform;
    test::StageSetup setup;
};

TEST_F(GroupProbesTest, MergingNumbersEqualMemberSetsTogetherSmallerFirst) {
    Add({0, 1, 2}, 0, 10, 0);
    Add({1, 0}, 1, 20, 0);  // members out of gene order
    Add({0, 2}, 2, 30, 0);
    Add({0, 1}, 0, 40, 0);
    Add({2, 1, 0}, 2, 50, 0);
    MergeGroups(setup.Context(), setup.result, platform);
    EXPECT_TRUE(platform.Messages().empty());
    // Sizes 2 before 3, stable within a size; members sorted by gene.
    const int expectedY[] = {20, 30, 40, 10, 50};
    const int expectedGroup[] = {0, 1, 0, 2, 2};
    for (int i = 0; i < 5; ++i) {
        const GroupOligo& c = setup.result.vGroupCandidates[i];
        EXPECT_EQ(c.iY1, expectedY[i]);
        EXPECT_EQ(c.iGroup, expectedGroup[i]);
        for (std::size_t m = 1; m < c.vMembers.size(); ++m) EXPECT_LT(c.vMembers[m - 1].iGene, c.vMembers[m].iGene);
    }
    EXPECT_EQ(setup.result.vGroups, (std::vector<std::int32_t>{0, 1, 3}));
}

TEST_F(GroupProbesTest, AcceptanceGivesEachGeneOneGroupAndSkipsGenesWithUniqueProbes) {
    Add({0, 1}, 0, 100, 5);    // group A, best
    Add({1, 2}, 1, 100, 4);    // group B shares gene 1 with A
    Add({1, 2}, 2, 100, 3);    // group B again
    Add({3, 4}, 3, 100, 9);    // group C, ranked first, but gene 4 has unique probes
    Add({0, 1}, 1, 300, 1);    // group A, second probe
    setup.result.vbyProbeFlags[4] = kHasUniqueProbe;
    MergeAndDesign();

    const DesignResult& result = setup.result;
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{0, 100}, {1, 300}}));
    EXPECT_EQ(result.vbyProbeFlags[0], kHasGroupProbe);
    EXPECT_EQ(result.vbyProbeFlags[1], kHasGroupProbe);
    EXPECT_EQ(result.vbyProbeFlags[2], 0);
    EXPECT_EQ(result.vbyProbeFlags[3], 0);
    EXPECT_EQ(result.vbyProbeFlags[4], kHasUniqueProbe);
    ASSERT_EQ(result.vGroups.size(), 1u);
    EXPECT_EQ(result.vGroups[0], 0);
    EXPECT_EQ(result.vGroupCandidates[0].iGroup, 0);
    EXPECT_EQ(result.vGroupCandidates[1].iGroup, 0);
    EXPECT_EQ(platform.Traces(), (std::vector<std::string>{"11"}));
}

// Gene 4 is background: the best candidate, which has it as a member, is refused without marking
// its target, which then takes the next group.
TEST_F(GroupProbesTest, AcceptanceRefusesABackgroundMember) {
    setup.nTargetGenes = 4;
    Add({3, 4}, 3, 100, 9);
    Add({2, 3}, 2, 100, 5);
    MergeAndDesign();
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{2, 100}}));
    EXPECT_EQ(setup.result.vbyProbeFlags, (std::vector<std::uint8_t>{0, 0, kHasGroupProbe, kHasGroupProbe, 0}));
    EXPECT_EQ(setup.result.vGroups.size(), 1u);
}

TEST_F(GroupProbesTest, GroupsAreRenumberedInProbeOrder) {
    Add({2, 3}, 2, 100, 1);
    Add({0, 1}, 0, 100, 7);
    Add({2, 3}, 3, 200, 6);
    Add({0, 1, 4}, 4, 100, 2);  // merged last (largest), so group 2 before renumbering
    MergeAndDesign();
    // {0, 1} is accepted first, then {2, 3}; {0, 1, 4} loses. Probe order is by merged group
    // number ({2, 3} was 0, {0, 1} was 1), then margin.
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{3, 200}, {2, 100}, {0, 100}}));
    const DesignResult& result = setup.result;
    EXPECT_EQ(result.vGroups, (std::vector<std::int32_t>{0, 2}));
    for (std::size_t k = 0; k < result.vGroups.size(); ++k) {
        const GroupOligo& first = result.vGroupCandidates[result.vGroups[k]];
        EXPECT_TRUE(first.bSelected);
        EXPECT_EQ(first.iGroup, static_cast<int>(k));
    }
    EXPECT_EQ(result.vGroupCandidates[1].iGroup, 0);
}

// With dMinProbeDistance 8, a probe starting 8 before to 7 after a picked one on the same
// template is dropped by the occupancy map; 9 before or 8 after is still considered (and, on
// random sequence, far enough in edits to be kept).
TEST_F(GroupProbesTest, OccupancySpacing) {
    const struct {
        int offset;
        bool kept;
    } cases[] = {{-9, true}, {-8, false}, {0, false}, {7, false}, {8, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.offset);
        setup.result.vGroupCandidates.clear();
        setup.result.vGroups.clear();
        for (std::uint8_t& flags : setup.result.vbyProbeFlags) flags = 0;
        Add({0, 1}, 0, 200, 5);
        Add({0, 1}, 0, 200 + k.offset, 4);
        MergeAndDesign();
        EXPECT_EQ(setup.result.vGroupCandidates[1].bSelected, k.kept ? 1 : 0);
        EXPECT_EQ(setup.result.vGroupCandidates[0].bSelected, 1);
    }
}

TEST_F(GroupProbesTest, ProbesCloseInEditsAreDroppedAcrossTemplates) {
    // Gene 1 carries gene 0's probe at 100 with 3 substitutions at 300: fewer than 8 edits apart.
    for (int i = 0; i < 50; ++i) setup.vGenes[1].vSequence[300 + i] = setup.vGenes[0].vSequence[100 + i];
    for (int o : {10, 25, 40}) setup.vGenes[1].vSequence[300 + o] ^= 2u;
    setup.Prepare();
    Add({0, 1}, 0, 100, 5);
    Add({0, 1}, 1, 300, 4);
    Add({0, 1}, 1, 400, 3);
    MergeAndDesign();
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{0, 100}, {1, 400}}));
}

TEST_F(GroupProbesTest, EachGroupKeepsItsBestMaxProbesPerTarget) {
    setup.params.iMaxProbesPerTarget = 3;
    for (int i = 0; i < 5; ++i) {
        Add({0, 1}, 0, 20 + 100 * i, i);      // best margins at the highest starts
        Add({2, 3}, 3, 20 + 100 * i, 10 - i); // best margins at the lowest starts
    }
    MergeAndDesign();
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, int>>{{0, 420}, {0, 320}, {0, 220}, {3, 20}, {3, 120}, {3, 220}}));
}

TEST_F(GroupProbesTest, SortOrderChoosesTheDecidingMargin) {
    // Same similarity margin: order 0 decides by free-energy margin, order 4 (contiguous match
    // first) by the contiguous-match margin.
    Add({0, 1}, 0, 100, 2, 1.0f);
    Add({2, 3}, 2, 100, 2, 5.0f);
    setup.result.vGroupCandidates[0].sContMatchGap = 9;
    setup.result.vGroupCandidates[1].vMembers.Edit()[1].iGene = 1;  // both groups now contain gene 1
    for (int order : {0, 4}) {
        SCOPED_TRACE(order);
        for (std::uint8_t& flags : setup.result.vbyProbeFlags) flags = 0;
        for (GroupOligo& c : setup.result.vGroupCandidates) c.bSelected = 1;
        setup.params.iSortOrder = order;
        MergeAndDesign();
        ASSERT_EQ(Selected().size(), 1u);
        EXPECT_EQ(Selected()[0].first, order == 0 ? 2 : 0);
    }
}

TEST_F(GroupProbesTest, TemplateMissingFromMembersIsReported) {
    Add({1, 2}, 0, 77, 1);
    MergeAndDesign();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(platform.Messages(), (std::vector<std::string>{"Bad iGroupOligo=0 iGene1=0 size=2 i1stO=2 iY1=77"}));
}

}  // namespace
}  // namespace mirovel
