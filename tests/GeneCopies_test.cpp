// Copies of one gene: the classes of equal sequences, and the group pass that hands one copy's
// candidates, relabelled, to the other copies a worker designs. Each copy's own search is the
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "design/GeneCopies.h"
#include "groups/GroupCandidates.h"
#include "run/GenePasses.h"
#include "run/PerGeneDesign.h"

namespace mirovel {
namespace {

std::vector<GeneRecord> GenesOf(const std::vector<std::string>& vSequences) {
    std::string text;
    for (std::size_t i = 0; i < vSequences.size(); ++i) text += ">g" + std::to_string(i) + "\n" + vSequences[i] + "\n";
    return test::GenesFromText(text);
}

TEST(GeneCopies, ClassesOfEqualSequences) {
    // Genes 0, 2, 5 alike, 1 and 4 alike (N included), 3 and 7 alone (a prefix and a longer one),
    // 6 and 8 empty.
    const std::vector<GeneRecord> genes = GenesOf({"ACGTACGT", "ACNNA", "ACGTACGT", "ACGTACG", "ACNNA", "ACGTACGT", "",
                                                   "ACGTACGTA", ""});
    const GeneCopies copies = FindGeneCopies(genes);
    EXPECT_EQ(copies.vClasses, (std::vector<std::vector<std::int32_t>>{{0, 2, 5}, {1, 4}, {6, 8}}));
    EXPECT_EQ(copies.vClassOf, (std::vector<std::int32_t>{0, 1, 0, -1, 1, 0, 2, -1, 2}));
    EXPECT_EQ(copies.vPlaceInClass[5], 2);
    EXPECT_EQ(copies.vPlaceInClass[4], 1);
    EXPECT_EQ(copies.vPlaceInClass[8], 1);
    EXPECT_TRUE(FindGeneCopies(GenesOf({"ACGT", "TGCA"})).vClasses.empty());
}

// The candidates of a and b alike, members compared in gene order (a copy that takes over another
// copy's candidates gives its members in gene order, its own search in ranking order).
void ExpectSameCandidates(std::vector<GroupOligo> a, std::vector<GroupOligo> b) {
    for (GroupOligo& candidate : a) SortMembersByGene(candidate);
    for (GroupOligo& candidate : b) SortMembersByGene(candidate);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "candidate " << i << " at " << a[i].iY1);
        EXPECT_EQ(a[i].i1stO, b[i].i1stO);
        EXPECT_EQ(a[i].iY1, b[i].iY1);
        EXPECT_EQ(a[i].sMinODistance, b[i].sMinODistance);
        EXPECT_EQ(a[i].sDistanceGap, b[i].sDistanceGap);
        EXPECT_EQ(a[i].iGene1, b[i].iGene1);
        EXPECT_EQ(a[i].bSelected, b[i].bSelected);
        EXPECT_EQ(a[i].iGroup, b[i].iGroup);
        EXPECT_EQ(a[i].dTm, b[i].dTm);
        EXPECT_EQ(a[i].fMaxOFreeEnergy, b[i].fMaxOFreeEnergy);
        EXPECT_EQ(a[i].fFreeEnergyGap, b[i].fFreeEnergyGap);
        EXPECT_EQ(a[i].sMaxOContMatch, b[i].sMaxOContMatch);
        EXPECT_EQ(a[i].sContMatchGap, b[i].sContMatchGap);
        ASSERT_EQ(a[i].vMembers.size(), b[i].vMembers.size());
        for (std::size_t m = 0; m < a[i].vMembers.size(); ++m) {
            const GroupMember& x = a[i].vMembers[m];
            const GroupMember& y = b[i].vMembers[m];
            EXPECT_EQ(x.iGene, y.iGene) << "member " << m;
            EXPECT_EQ(x.sDistance, y.sDistance) << "member " << m;
            EXPECT_EQ(x.sPosition, y.sPosition) << "member " << m;
            EXPECT_EQ(x.sContMatch, y.sContMatch) << "member " << m;
            EXPECT_EQ(x.fFreeEnergy, y.fFreeEnergy) << "member " << m;
        }
    }
}

// Members put in gene order as a stable sort puts them, on the short cut taken when only the
// template is out of place (a copy's candidates) and on the general path; equal genes (which a
// journal read back may hold) keep their order.
TEST(GeneCopies, MembersInGeneOrderAsAStableSortPutsThem) {
    const std::vector<std::vector<std::int32_t>> vCases = {
        {5, 0, 1, 2, 3, 4, 6}, {0, 1, 2}, {9, 1, 2, 3}, {0, 7, 8}, {4, 4, 4, 5}, {4, 1, 4, 4}, {3, 9, 1, 2}, {2}, {}};
    for (const std::vector<std::int32_t>& vGenes : vCases) {
        std::vector<GroupMember> vMembers;
        for (std::size_t i = 0; i < vGenes.size(); ++i)
            vMembers.push_back(GroupMember{vGenes[i], static_cast<std::int16_t>(i), 0, 0, 0.0f});
        std::vector<GroupMember> vExpected = vMembers;
        std::stable_sort(vExpected.begin(), vExpected.end(),
                         [](const GroupMember& a, const GroupMember& b) { return a.iGene < b.iGene; });
        GroupOligo candidate;
        candidate.vMembers = CMemberList(vMembers);
        SortMembersByGene(candidate);
        ASSERT_EQ(candidate.vMembers.size(), vExpected.size());
        for (std::size_t i = 0; i < vExpected.size(); ++i) {
            EXPECT_EQ(candidate.vMembers[i].iGene, vExpected[i].iGene) << testing::PrintToString(vGenes) << " at " << i;
            EXPECT_EQ(candidate.vMembers[i].sDistance, vExpected[i].sDistance) << testing::PrintToString(vGenes) << " at " << i;
        }
    }
}

// Random files with classes of copies spread through the table: plain copies; copies of a gene
// that repeats a stretch of itself (equal word-hit scores at two starts); a near copy one base
// apart (it scores what the class scores wherever the window misses that base, so the class's
// rankings tie with an outside gene); a class with a copy in the background. The group pass of
// every gene without unique probes, one worker handing candidates on, gives exactly what each
// gene's own search gives, members in gene order aside.
TEST(GeneCopies, CopiesTakeOverWhatTheirOwnSearchFinds) {
    int nTakenOver = 0;
    int nNotAlike = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto random = [&](int n) { return test::CodesToText(test::RandomBases(static_cast<std::size_t>(n), rng())); };
        std::vector<std::string> vBases;
        for (int i = 0; i < 8; ++i) vBases.push_back(random(300 + static_cast<int>(rng() % 200)));
        const std::string plain = random(400);
        const std::string stretch = random(120);
        const std::string repeating = random(60) + stretch + random(40) + stretch + random(60);
        std::string near = random(350);
        std::string nearCopy = near;
        nearCopy[340] = nearCopy[340] == 'A' ? 'C' : 'A';
        const std::string withBackground = random(380);
        for (int i = 0; i < 4; ++i) vBases.insert(vBases.begin() + static_cast<long>(rng() % (vBases.size() + 1)), plain);
        for (int i = 0; i < 3; ++i)
            vBases.insert(vBases.begin() + static_cast<long>(rng() % (vBases.size() + 1)), repeating);
        for (int i = 0; i < 3; ++i) vBases.insert(vBases.begin() + static_cast<long>(rng() % (vBases.size() + 1)), near);
        vBases.insert(vBases.begin() + static_cast<long>(rng() % (vBases.size() + 1)), nearCopy);
        for (int i = 0; i < 2; ++i)
            vBases.insert(vBases.begin() + static_cast<long>(rng() % (vBases.size() + 1)), withBackground);
        vBases.push_back(withBackground);  // the background gene

        test::StageSetup setup(GenesOf(vBases));
        setup.nTargetGenes = static_cast<std::int32_t>(vBases.size()) - 1;
        setup.Prepare();
        const DesignContext ctx = setup.Context();
        CRecordingPlatform platform;
        DesignGenes(ctx, GenePass::kUnique, GenesToDesign(ctx, setup.result), setup.result, platform, 1, DesignGene);

        const GeneCopies copies = FindGeneCopies(setup.vGenes);
        ASSERT_EQ(copies.vClasses.size(), 4u);
        DesignContext handing = ctx;
        handing.pCopies = &copies;
        GeneDesignWork alone, handed;
        GeneDesignResult own, taken;
        const std::vector<std::int32_t> vGroupGenes = GenesToDesign(ctx, setup.result);
        ASSERT_GE(vGroupGenes.size(), 12u);
        for (const std::int32_t g : vGroupGenes) {
            SCOPED_TRACE(testing::Message() << "gene " << g);
            DesignGene(ctx, setup.result.vbyProbeFlags, g, GenePass::kGroup, alone, platform, own);
            DesignGene(handing, setup.result.vbyProbeFlags, g, GenePass::kGroup, handed, platform, taken);
            ExpectSameCandidates(own.vGroupCandidates, taken.vGroupCandidates);
        }
        for (std::size_t c = 0; c < copies.vClasses.size(); ++c) {
            const std::int32_t iKept = handed.vCopyCandidates[c].iGene;
            if (iKept >= 0) nTakenOver += static_cast<int>(copies.vClasses[c].size()) - 1;
            if (iKept == -2) ++nNotAlike;
        }
        // The class with a background copy never hands candidates on.
        EXPECT_EQ(handed.vCopyCandidates[static_cast<std::size_t>(copies.vClassOf.back())].iGene, -2);
    }
    // Both ways were taken: copies took candidates over, and classes were searched copy by copy.
    EXPECT_GT(nTakenOver, 6);
    EXPECT_GT(nNotAlike, 6);
}

}  // namespace
}  // namespace mirovel
