// Whole design runs on the bundled example: the paralog families come out as groups, and every
// group probe is checked against the genes with an independent edit distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "doc/MirovelDoc.h"

namespace mirovel {
namespace {

class GroupDesignTest : public ::testing::TestWithParam<int> {};

TEST_P(GroupDesignTest, ExampleFamiliesGetGroupProbes) {
    CRecordingPlatform platform;
    test::CScratchDir dir;
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    ASSERT_TRUE(doc.OnOpenDocument(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    doc.strOutputOverride = dir.File("genes.fa.out");
    doc.bOptimal = static_cast<std::uint8_t>(GetParam());
    doc.runOptions.iThreads = 2;
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_EQ(platform.Messages(), (std::vector<std::string>{"Probes designed."}));

    const int L = doc.iProbeLength;
    const DesignResult& result = doc.result;
    const RunLimits limits = BuildDesignTables(doc.vGenes, doc).limits;  // the run's thresholds
    std::set<std::string> groupedFamilies;
    std::set<int> groupedGenes;
    int nProbes = 0;
    for (std::size_t k = 0; k < result.vGroups.size(); ++k) {
        const GroupOligo& first = result.vGroupCandidates[result.vGroups[k]];
        for (const GroupMember& member : first.vMembers) {
            // Each gene in at most one group, and never one with unique probes.
            EXPECT_TRUE(groupedGenes.insert(member.iGene).second);
            EXPECT_FALSE(result.vbyProbeFlags[member.iGene] & kHasUniqueProbe);
            groupedFamilies.insert(doc.vGenes[member.iGene].strName.substr(0, 4));
        }
    }
    for (const GroupOligo& c : result.vGroupCandidates) {
        if (!c.bSelected) continue;
        ++nProbes;
        const BaseCode* probe = doc.vGenes[c.iGene1].vSequence.data() + c.iY1;
        std::set<int> members;
        for (const GroupMember& member : c.vMembers) members.insert(member.iGene);
        for (int j = 0; j < static_cast<int>(doc.vGenes.size()); ++j) {
            const int d = test::PlainDistance(std::vector<BaseCode>(probe, probe + L), doc.vGenes[j].vSequence);
            SCOPED_TRACE(doc.vGenes[c.iGene1].strName + " " + std::to_string(c.iY1) + " vs " + doc.vGenes[j].strName);
            if (members.count(j)) {
                EXPECT_LE(d, limits.iMinGroupDistance);
            } else if (doc.bOptimal) {
                EXPECT_GE(d, limits.dMinNonTargetDistance);
            }
        }
    }
    // Both near-identical families form a group of their own; the 90 % family is too far apart.
    EXPECT_TRUE(groupedFamilies.count("FAMA"));
    EXPECT_TRUE(groupedFamilies.count("FAMB"));
    EXPECT_EQ(groupedFamilies.size(), 2u);
    EXPECT_GT(nProbes, 0);
    EXPECT_EQ(nProbes, result.summary.nGroupProbes);

    const std::string report = test::ReadText(doc.strOutputOverride);
    EXPECT_NE(report.find("\tGR_FAMA1\t3\tFAMA1\tFAMA2\tFAMA3\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tGR_FAMB1\t2\tFAMB1\tFAMB2\r\n"), std::string::npos);
}

// A file made of one family only: nothing outside the group to cross-hybridise with, so the family
// gets its group and group probes. Unrelated genes beside it leave them outsiders of the same group.
TEST_P(GroupDesignTest, OneFamilyAloneGetsItsGroup) {
    std::mt19937 rng(11);
    auto randomGene = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "ACGT"[rng() % 4];
        return s;
    };
    const std::string family = randomGene(400);
    for (const auto& [nCopies, nOthers] : {std::pair{5, 0}, std::pair{2, 0}, std::pair{5, 3}}) {
        SCOPED_TRACE(testing::Message() << nCopies << " copies, " << nOthers << " others");
        std::string text;
        for (int i = 0; i < nCopies; ++i) text += ">copy" + std::to_string(i) + "\n" + family + "\n";
        for (int i = 0; i < nOthers; ++i) text += ">other" + std::to_string(i) + "\n" + randomGene(400) + "\n";
        test::CScratchDir dir;
        test::WriteText(dir.File("genes.fa"), text);
        CRecordingPlatform platform;
        CMirovelDoc doc;
        doc.SetPlatform(&platform);
        ASSERT_TRUE(doc.OnOpenDocument(dir.File("genes.fa")));
        doc.bOptimal = static_cast<std::uint8_t>(GetParam());
        ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        ASSERT_EQ(doc.result.vGroups.size(), 1u);
        const GroupOligo& group = doc.result.vGroupCandidates[doc.result.vGroups[0]];
        EXPECT_EQ(group.vMembers.size(), static_cast<std::size_t>(nCopies));
        EXPECT_GT(doc.result.summary.nGroupProbes, 0);
        if (nOthers == 0) {
            // No outsider: the report shows the farthest possible one, binding nothing.
            const std::string report = test::ReadText(dir.File("genes.fa.out"));
            EXPECT_NE(report.find("\t0.00\t"), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, GroupDesignTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Exhaustive" : "Screened"; });

}  // namespace
}  // namespace mirovel
