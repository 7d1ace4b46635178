#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "TestSupport.h"
#include "doc/MirovelDoc.h"

namespace mirovel {
namespace {

const std::regex kTimeText("[0-9]{2}:[0-9]{2}:[0-9]{2} [A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4}");

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A gene file of genes named g1, g2, ... of the given lengths, all N: no position can become a
// probe, so whatever the design stages do, every gene ends without probes.
std::string UnknownBasesFile(const std::vector<int>& lengths) {
    std::string text;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        text += ">g" + std::to_string(i + 1) + " test gene\n" + std::string(static_cast<std::size_t>(lengths[i]), 'N') + "\n";
    return text;
}

class DesignRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetPlatform(&platform);
        genePath = dir.File("genes.fa");
        reportPath = genePath + ".out";
    }

    void Load(const std::vector<int>& lengths) {
        test::WriteText(genePath, UnknownBasesFile(lengths));
        ASSERT_TRUE(doc.OnOpenDocument(genePath));
        platform.vMessages.clear();
    }

    // Leftovers of an earlier run, which a run must either keep (when it stops early) or replace.
    void PlantPreviousResults() {
        ProbeRecord probe;
        probe.iGene = 0;
        doc.vProbes = {probe, probe};
        GroupOligo candidate;
        candidate.vMembers.resize(2);
        candidate.bSelected = 1;
        doc.vGroupCandidates = {candidate, candidate};
        doc.nGroupCandidates = 2;
        doc.vGroups = {0, 1};
        doc.nGroupCandidateCapacity = 123;
        for (GeneRecord& gene : doc.vGenes) gene.byProbeFlags = 3;
        doc.iFirstGeneIndex = 77;
        doc.iEndGeneIndex = 78;
        doc.dMinNonTargetDistance = 1.25;
        doc.iMinGroupDistance = 9;
        doc.dMinProbeDistance = 3.5;
        doc.strTimeStarted = "earlier start";
        doc.strTimeFinished = "earlier finish";
        doc.iMaxBaseCount = 5;
        doc.iSelfWordMask = 6;
        doc.nGenes = 99;
        doc.nProbes = 98;
    }

    // The run's own traces, without the diagnostics of the stages it calls.
    std::vector<std::string> RunTraces() const {
        std::vector<std::string> traces;
        for (const std::string& t : platform.vTraces)
            if (t == "Group\n" || t == "Merging\n" || t == "DesignGroups\n") traces.push_back(t);
        return traces;
    }

    // The refreshes of a run in which no gene gets a unique probe: each pass shows every gene of
    // the range, the end of the unique pass shows N, the end of the group stage and of the run N + 1.
    std::vector<int> ExpectedRefreshes(bool groups) const {
        const int N = static_cast<int>(doc.vGenes.size());
        std::vector<int> range;
        for (int g = std::max(doc.iFirstGeneIndex, 0); g < std::min(doc.iEndGeneIndex, N); ++g) range.push_back(g);
        std::vector<int> expected = range;
        expected.push_back(N);
        if (groups) {
            expected.insert(expected.end(), range.begin(), range.end());
            expected.push_back(N + 1);
        }
        expected.push_back(N + 1);
        return expected;
    }

    test::CScratchDir dir;
    test::CRecordingPlatform platform;
    CMirovelDoc doc;
    std::string genePath;
    std::string reportPath;
};

TEST_F(DesignRunTest, NoGenesStopsAtOnce) {
    test::WriteText(genePath, "ACGT\nno header here\n");
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    PlantPreviousResults();
    for (int run = 0; run < 2; ++run) {
        platform.vMessages.clear();
        EXPECT_EQ(doc.OnDesign(), DesignOutcome::NoGenes);
        EXPECT_EQ(platform.vMessages, std::vector<std::string>{"No Valid Gene File Loaded."});
    }
    EXPECT_TRUE(platform.vRefreshes.empty());
    EXPECT_TRUE(platform.vTraces.empty());
    EXPECT_EQ(doc.iCurrentGene, -1);
    EXPECT_EQ(doc.vProbes.size(), 2u);
    EXPECT_EQ(doc.nGroupCandidates, 2);
    EXPECT_EQ(doc.vGroups.size(), 2u);
    EXPECT_EQ(doc.iFirstGeneIndex, 77);
    EXPECT_EQ(doc.iEndGeneIndex, 78);
    EXPECT_EQ(doc.dMinNonTargetDistance, 1.25);
    EXPECT_EQ(doc.iMinGroupDistance, 9);
    EXPECT_EQ(doc.strTimeStarted, "earlier start");
    EXPECT_EQ(doc.iMaxBaseCount, 5);
    EXPECT_EQ(doc.nGenes, 99);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"genes.fa"});
}

TEST_F(DesignRunTest, UnwritableReportEndsTheRunWithTwoMessages) {
    Load({60, 70});
    ASSERT_EQ(mkdir(reportPath.c_str(), 0755), 0);  // a folder where the report should go
    PlantPreviousResults();
    doc.iCurrentGene = 5;

    EXPECT_EQ(doc.OnDesign(), DesignOutcome::OutputFailed);
    EXPECT_EQ(platform.vMessages, (std::vector<std::string>{"Please close file" + reportPath + " and try again.",
                                                             "Output File Creation Failed."}));
    EXPECT_TRUE(platform.vRefreshes.empty());
    EXPECT_TRUE(platform.vTraces.empty());
    // Range, thresholds and start time are the new ones...
    EXPECT_EQ(doc.iFirstGeneIndex, 0);
    EXPECT_EQ(doc.iEndGeneIndex, 2);
    EXPECT_EQ(doc.dMinNonTargetDistance, 7.5);
    EXPECT_EQ(doc.iMinGroupDistance, 2);
    EXPECT_EQ(doc.dMinProbeDistance, 8.0);
    EXPECT_TRUE(std::regex_match(doc.strTimeStarted, kTimeText)) << doc.strTimeStarted;
    // ...everything else is the previous run's.
    EXPECT_EQ(doc.iCurrentGene, 5);
    EXPECT_EQ(doc.vProbes.size(), 2u);
    EXPECT_EQ(doc.vGroupCandidates.size(), 2u);
    EXPECT_EQ(doc.nGroupCandidates, 2);
    EXPECT_EQ(doc.vGroups.size(), 2u);
    EXPECT_EQ(doc.nGroupCandidateCapacity, 123);
    EXPECT_EQ(doc.vGenes[0].byProbeFlags, 3);
    EXPECT_EQ(doc.iMaxBaseCount, 5);
    EXPECT_EQ(doc.iSelfWordMask, 6);
    EXPECT_EQ(doc.strTimeFinished, "earlier finish");
    EXPECT_EQ(doc.nGenes, 99);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));
    EXPECT_TRUE(FolderEntries(reportPath).empty());
}

const char* const kUniqueSection =
    "\r\nBegin Unique Probes\r\n"
    "GeneID\tStart\tLength\tMax Similarity Appr\tFree Energy Appr\tAvg Dev from Center of Mismatches"
    "\tGC%\tTm\tMax Cont Match\tSequence\r\n"
    "End Unique Probes\r\n";

const char* const kEmptyGroupSections =
    "\r\nBegin Group Definition\r\nIndex\tName\tSize\r\nEnd Group Definition\r\n\r\n"
    "Begin Group Probes\r\n"
    "Group Index\tGroup Name\tTemplate Gene\tStart\tLength\tMin I Similarity Appr\tMax O Similarity Appr"
    "\tMin I Free Energy Appr\tMax O Free Energy Appr\tMin I Min Cont Match\tMax O W Max Cont Match"
    "\tGC%\tTm\tSequence\r\n"
    "End Group Probes\r\n";

// The whole report of a run in which no gene gets a probe, with the header's time and credit
// lines checked by pattern.
std::string ExpectedReport(const CMirovelDoc& doc, bool groups, const std::string& report) {
    const std::regex head(
        "Veltrix Output File\r\nFile Version\t1\\.0\r\nSoftware Version\t1\\.0\r\n"
        "Creation Time\t[0-9]{2}:[0-9]{2}:[0-9]{2} [A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4}\r\n"
        "Please cite us\r\n[^\r\n]+\r\nBegin Parameters\r\n");
    std::smatch match;
    if (!std::regex_search(report, match, head, std::regex_constants::match_continuous)) return "<bad head>";
    std::string text = match.str(0);
    text += "Probe length\t50\r\n"
            "Input file name\t" + doc.strInputPath + "\r\n"
            "Design probes for all sequences\r\n"
            "Similarity Calaulation\tSuboptimal\r\n"
            "Word Length\t5\r\n"
            "Maximum contiguous match to non-Target sequences\t15\r\n"
            "Maximum similarity to non-Tagget sequences (%)\t85\r\n"
            "Minimum free energy\t-30.00\r\n"
            "Contiguous match for self binding\t8\r\n"
            "Maximum percentage of a single base\t50\r\n"
            "Percentage of GC content\tfrom\t20\tto\t80\r\n"
            "Group Probes\t" + std::string(groups ? "Yes" : "No") + "\r\n"
            "Minimum Sequence Similarity Within Group(%)\t96\r\n"
            "End Parameters\r\n";
    text += kUniqueSection;
    if (groups) text += kEmptyGroupSections;
    const int N = static_cast<int>(doc.vGenes.size());
    text += "\r\nBegin Summary\r\n"
            "N Genes\t" + std::to_string(N) + "\r\n"
            "Avg Gene Length\t" + std::to_string(doc.iTotalLength / static_cast<unsigned>(N)) + "\r\n"
            "N Genes with Unique Probes\t0\r\n"
            "N Genes with Group Probes\t0\r\n"
            "N Genes without Probes\t" + std::to_string(N) + "\r\n"
            "N Genes with Probes\t0\r\n"
            "N Probes\t0\r\nN Unique Probes\t0\r\nN Group Probes\t0\r\nN Groups\t0\r\n"
            "Avg Group Size\t0\r\nMax Group Size\t0\r\nMin Group Size\t0\r\n"
            "Time Started\t" + doc.strTimeStarted + "\r\n"
            "Time Finished\t" + doc.strTimeFinished + "\r\n"
            "End Summary\r\n";
    text += "\r\nBegin Genes Without Probes\r\nName\r\n";
    for (const GeneRecord& gene : doc.vGenes) text += gene.strName + "\r\n";
    text += "End Genes Without Probes\r\n\r\n";
    return text;
}

TEST_F(DesignRunTest, CompleteRunWithGroups) {
    Load({60, 61, 62});
    PlantPreviousResults();
    doc.OnNewDocument();  // File New keeps the genes of the file opened last

    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    const std::string report = test::ReadText(reportPath);
    EXPECT_EQ(report, ExpectedReport(doc, true, report));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));

    EXPECT_EQ(platform.vMessages, std::vector<std::string>{"Probes designed."});
    EXPECT_EQ(RunTraces(), (std::vector<std::string>{"Group\n", "Merging\n", "DesignGroups\n"}));
    EXPECT_EQ(platform.vRefreshes, ExpectedRefreshes(true));
    EXPECT_EQ(doc.iCurrentGene, 4);

    // Nothing of the previous results survives.
    EXPECT_TRUE(doc.vProbes.empty());
    EXPECT_EQ(doc.nGroupCandidates, 0);
    EXPECT_TRUE(doc.vGroups.empty());
    EXPECT_TRUE(doc.vGroupCandidates.empty());
    for (const GeneRecord& gene : doc.vGenes) EXPECT_EQ(gene.byProbeFlags, 0);
    EXPECT_EQ(doc.nGenes, 3);
    EXPECT_EQ(doc.iAvgGeneLength, 61);
    EXPECT_EQ(doc.nProbes, 0);
    EXPECT_TRUE(std::regex_match(doc.strTimeStarted, kTimeText)) << doc.strTimeStarted;
    EXPECT_TRUE(std::regex_match(doc.strTimeFinished, kTimeText)) << doc.strTimeFinished;
}

TEST_F(DesignRunTest, CompleteRunWithoutGroups) {
    Load({60, 61, 62});
    doc.bClusterGroups = 0;
    test::WriteText(reportPath, "previous report");

    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    const std::string report = test::ReadText(reportPath);
    EXPECT_EQ(report, ExpectedReport(doc, false, report));
    EXPECT_EQ(platform.vMessages, std::vector<std::string>{"Probes designed."});
    EXPECT_TRUE(RunTraces().empty());
    EXPECT_EQ(platform.vRefreshes, ExpectedRefreshes(false));
    EXPECT_EQ(doc.nGroupCandidateCapacity, 0);
    EXPECT_TRUE(doc.vGroupCandidates.empty());
    EXPECT_EQ(doc.nGroups, 0);
    EXPECT_EQ(doc.iMinGroupSize, 0);
}

TEST_F(DesignRunTest, FailedWriteEndsTheRunAndKeepsThePreviousReport) {
    Load({60, 61, 62});
    test::WriteText(reportPath, "previous report");
    DesignOutcome outcome;
    {
        test::CFileSizeLimit limit(64);
        outcome = doc.OnDesign();
    }
    EXPECT_EQ(outcome, DesignOutcome::WriteFailed);
    ASSERT_EQ(platform.vMessages.size(), 1u);
    EXPECT_NE(platform.vMessages[0], "Probes designed.");
    EXPECT_NE(platform.vMessages[0].find(reportPath), std::string::npos) << platform.vMessages[0];
    EXPECT_EQ(test::ReadText(reportPath), "previous report");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));
    EXPECT_FALSE(doc.outputFile.IsOpen());

    // The next run, with room to write, completes normally.
    platform.vMessages.clear();
    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_EQ(platform.vMessages, std::vector<std::string>{"Probes designed."});
    EXPECT_NE(test::ReadText(reportPath), "previous report");
}

TEST_F(DesignRunTest, DerivedValuesWithDefaults) {
    Load({60});
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_EQ(doc.iMinGroupDistance, 2);
    EXPECT_EQ(doc.dMinNonTargetDistance, 7.5);
    EXPECT_EQ(doc.dMinProbeDistance, 8.0);
    EXPECT_EQ(doc.iMaxBaseCount, 25);
    EXPECT_EQ(doc.iMaxGCCount, 40);
    EXPECT_EQ(doc.iMinGCCount, 10);
    EXPECT_EQ(doc.iSelfWordMask, 65535);
    EXPECT_EQ(doc.iPolyAWord, 0);
    EXPECT_EQ(doc.iPolyCWord, 65535);
    EXPECT_EQ(doc.iPolyGWord, 43690);
    EXPECT_EQ(doc.iPolyTWord, 21845);
}

TEST_F(DesignRunTest, DerivedValuesFollowTheParameters) {
    Load({60});
    doc.iProbeLength = 33;
    doc.iMinGroupSimilarity = 93;   // 33 - 3069 / 100 = 33 - 30
    doc.dMaxSimilarity = 80.0;      // 20 * 33 * 0.01
    doc.iMaxProbeSimilarity = 77;   // 33 - 2541 / 100 = 33 - 25
    doc.dMaxSingleBase = 0.5;       // 16.5 truncated
    doc.dMaxGC = 0.8;               // 26.4 truncated
    doc.dMinGC = 0.2;               // 6.6 truncated
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_EQ(doc.iMinGroupDistance, 3);
    EXPECT_DOUBLE_EQ(doc.dMinNonTargetDistance, 6.6);
    EXPECT_EQ(doc.dMinProbeDistance, 8.0);
    EXPECT_EQ(doc.iMaxBaseCount, 16);
    EXPECT_EQ(doc.iMaxGCCount, 26);
    EXPECT_EQ(doc.iMinGCCount, 6);
}

TEST(DeriveFilterLimitsTest, SelfBindingWordsWrapIn32Bits) {
    struct Case {
        int k;
        std::int32_t mask, polyA, polyC, polyG, polyT;
    };
    const Case cases[] = {
        {8, 65535, 0, 65535, 43690, 21845},
        {1, 3, 0, 3, 2, 1},
        {15, 1073741823, 0, 1073741823, 715827882, 357913941},
        {16, -1, 0, -1, -1431655766, 1431655765},
        {17, -1, 0, -1, -1431655766, 1431655765},
        {1000, -1, 0, -1, -1431655766, 1431655765},
        {0, 0, 0, 0, 0, 0},
        {-3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        CMirovelDoc doc;
        doc.iSelfContMatch = c.k;
        doc.DeriveFilterLimits();
        EXPECT_EQ(doc.iSelfWordMask, c.mask);
        EXPECT_EQ(doc.iPolyAWord, c.polyA);
        EXPECT_EQ(doc.iPolyCWord, c.polyC);
        EXPECT_EQ(doc.iPolyGWord, c.polyG);
        EXPECT_EQ(doc.iPolyTWord, c.polyT);
    }
}

TEST_F(DesignRunTest, GeneRange) {
    Load({60, 60, 60, 60, 60, 60});
    struct Case {
        std::uint8_t all;
        int first, last;
        int expectFirst, expectEnd;
    };
    const Case cases[] = {
        {1, 3, 5, 0, 6},    // the range counts only when not all sequences are designed
        {0, 3, 5, 2, 5},    // genes at indices 2, 3 and 4
        {0, 3, 10, 2, 6},   // an end beyond the table stops at the last gene
        {0, 0, 4, 0, 4},    // a start of 0 behaves like 1
        {0, -5, 2, 0, 2},
        {0, 5, 2, 4, 2},    // an empty range still completes
        {0, 7, 9, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.all) << " " << c.first << ".." << c.last);
        doc.bAllSequences = c.all;
        doc.iFirstSequence = c.first;
        doc.iLastSequence = c.last;
        platform.vMessages.clear();
        platform.vRefreshes.clear();
        EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        EXPECT_EQ(doc.iFirstGeneIndex, c.expectFirst);
        EXPECT_EQ(doc.iEndGeneIndex, c.expectEnd);
        EXPECT_EQ(platform.vMessages, std::vector<std::string>{"Probes designed."});
        EXPECT_EQ(platform.vRefreshes, ExpectedRefreshes(true));
        // Every gene, inside the range or not, is listed without probes.
        EXPECT_EQ(doc.nGenesWithoutProbes, 6);
    }
    // The report's parameter section carries the range as entered.
    EXPECT_NE(test::ReadText(reportPath).find("Design probes for sequences\tfrom\t7\tto\t9\r\n"), std::string::npos);
}

TEST_F(DesignRunTest, GroupCandidateCapacity) {
    struct Case {
        std::vector<int> lengths;
        std::int32_t capacity;
    };
    const Case cases[] = {
        {std::vector<int>(3, 9000), 16500},       // (27000 / 3) / 2 + 1000 = 5500 per gene
        {std::vector<int>(1000, 100), 2000000},   // 4000 per gene, capped
        {{100, 300}, 8000},                       // 1100 per gene, raised to 4000
        {{9000, 9001}, 2 * 5500},                 // 18001 / 2 = 9000, / 2 = 4500, + 1000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        Load(c.lengths);
        ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        EXPECT_EQ(doc.nGroupCandidateCapacity, c.capacity);
        // Only the number is kept: no record is made before a candidate is found.
        EXPECT_EQ(doc.vGroupCandidates.size(), static_cast<std::size_t>(doc.nGroupCandidates));
        EXPECT_EQ(doc.vGroupCandidates.capacity(), 0u);
    }
}

// ComputeSummary on hand-made results.
class SummaryTest : public ::testing::Test {
protected:
    static GeneRecord Gene(std::size_t length, std::uint8_t flags) {
        GeneRecord gene;
        gene.vSequence.assign(length, kBaseA);
        gene.byProbeFlags = flags;
        return gene;
    }
    static GroupOligo Group(std::size_t members, bool selected) {
        GroupOligo r;
        r.vMembers.resize(members);
        r.bSelected = selected ? 1 : 0;
        return r;
    }
    CMirovelDoc doc;
};

TEST_F(SummaryTest, CountsAndAverages) {
    // Flags 3 (both) counts as unique.
    doc.vGenes = {Gene(100, 3), Gene(101, 2), Gene(102, 0), Gene(101, 1), Gene(101, 0)};
    doc.iTotalLength = 505;
    ProbeRecord kept, dropped;
    dropped.bKept = 0;
    doc.vProbes = {kept, dropped, kept, kept};
    // Sizes 6, 3 and 2 at indices 0, 2 and 3; index 5 is selected but beyond the count in use.
    doc.vGroupCandidates = {Group(6, true), Group(6, false), Group(3, true), Group(2, false), Group(3, true),
                            Group(9, true)};
    doc.nGroupCandidates = 5;
    doc.vGroups = {0, 2, 3};
    doc.ComputeSummary();

    EXPECT_EQ(doc.nGenes, 5);
    EXPECT_EQ(doc.iAvgGeneLength, 101);
    EXPECT_EQ(doc.nGenesWithUnique, 2);
    EXPECT_EQ(doc.nGenesWithGroup, 1);
    EXPECT_EQ(doc.nGenesWithoutProbes, 2);
    EXPECT_EQ(doc.nGenesWithProbes, 3);
    EXPECT_EQ(doc.nGenesWithUnique + doc.nGenesWithGroup + doc.nGenesWithoutProbes, doc.nGenes);
    EXPECT_EQ(doc.nUniqueProbes, 3);
    EXPECT_EQ(doc.nGroupProbes, 3);
    EXPECT_EQ(doc.nProbes, 6);
    EXPECT_EQ(doc.nGroups, 3);
    EXPECT_EQ(doc.iAvgGroupSize, 3);  // 11 / 3 truncated
    EXPECT_EQ(doc.iMaxGroupSize, 6);
    EXPECT_EQ(doc.iMinGroupSize, 2);
    EXPECT_TRUE(std::regex_match(doc.strTimeFinished, kTimeText)) << doc.strTimeFinished;
}

TEST_F(SummaryTest, NoGroupsAndShortGenes) {
    doc.vGenes = {Gene(1, 0), Gene(2, 0)};
    doc.iTotalLength = 3;
    doc.iMinGroupSize = 7;
    doc.iMaxGroupSize = 7;
    doc.iAvgGroupSize = 7;
    doc.ComputeSummary();
    EXPECT_EQ(doc.iAvgGeneLength, 1);
    EXPECT_EQ(doc.nGroups, 0);
    EXPECT_EQ(doc.iAvgGroupSize, 0);
    EXPECT_EQ(doc.iMaxGroupSize, 0);
    EXPECT_EQ(doc.iMinGroupSize, 0);
    EXPECT_EQ(doc.nProbes, 0);
    EXPECT_EQ(doc.nGenesWithoutProbes, 2);
}

}  // namespace
}  // namespace mirovel
