#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "core/RunLimits.h"
#include "design/Summary.h"
#include "core/StopFlag.h"
#include "doc/MirovelDoc.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

const std::regex kTimeText("[0-9]{2}:[0-9]{2}:[0-9]{2} [A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4}");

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
        platform.vEvents.clear();
    }

    std::uint64_t TotalLength() const {
        std::uint64_t total = 0;
        for (const GeneRecord& gene : doc.vGenes) total += gene.vSequence.size();
        return total;
    }
    // The limits a run with the document's parameters derives for its genes.
    RunLimits Limits() const {
        return DeriveRunLimits(doc, static_cast<std::int32_t>(doc.vGenes.size()), TotalLength());
    }

    // Leftovers of an earlier run, which a run must either keep (when it stops early) or replace.
    void PlantPreviousResults() {
        ProbeRecord probe;
        probe.iGene = 0;
        doc.result.vProbes = {probe, probe};
        GroupOligo candidate;
        candidate.vMembers.Edit().resize(2);
        candidate.bSelected = 1;
        doc.result.vGroupCandidates = {candidate, candidate};
        doc.result.vGroups = {0, 1};
        doc.result.vbyProbeFlags.assign(doc.vGenes.size(), 3);
        doc.result.strTimeStarted = "earlier start";
        doc.result.strTimeFinished = "earlier finish";
        doc.result.summary.nGenes = 99;
        doc.result.summary.nProbes = 98;
    }

    // The run's own traces, without the diagnostics of the stages it calls.
    std::vector<std::string> RunTraces() const {
        std::vector<std::string> traces;
        for (const std::string& t : platform.Traces())
            if (t == "Group\n" || t == "Merging\n" || t == "DesignGroups\n") traces.push_back(t);
        return traces;
    }

    // The refreshes of a run in which no gene gets a unique probe: each pass shows every gene of
    // the range, the end of the unique pass shows N, the end of the group stage and of the run N + 1.
    std::vector<int> ExpectedRefreshes(bool groups) const {
        const int N = static_cast<int>(doc.vGenes.size());
        const RunLimits limits = Limits();
        std::vector<int> range;
        for (int g = std::max(limits.iFirstGeneIndex, 0); g < std::min(limits.iEndGeneIndex, N); ++g)
            range.push_back(g);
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
        platform.vEvents.clear();
        EXPECT_EQ(doc.OnDesign(), DesignOutcome::NoGenes);
        EXPECT_EQ(platform.Messages(),
                  std::vector<std::string>{"No Valid Gene File Loaded.: " + genePath +
                                           " has no line starting with '>' (is it FASTA?)"});
        EXPECT_TRUE(platform.Refreshes().empty());
        EXPECT_TRUE(platform.Traces().empty());
    }
    EXPECT_EQ(doc.iCurrentGene, -1);
    EXPECT_EQ(doc.result.vProbes.size(), 2u);
    EXPECT_EQ(doc.result.vGroupCandidates.size(), 2u);
    EXPECT_EQ(doc.result.vGroups.size(), 2u);
    EXPECT_EQ(doc.result.strTimeStarted, "earlier start");
    EXPECT_EQ(doc.result.summary.nGenes, 99);
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.fa"});
}

TEST_F(DesignRunTest, UnwritableReportEndsTheRunWithTheReason) {
    Load({60, 70});
    ASSERT_EQ(mkdir(reportPath.c_str(), 0755), 0);  // a folder where the report should go
    PlantPreviousResults();
    doc.iCurrentGene = 5;

    EXPECT_EQ(doc.OnDesign(), DesignOutcome::OutputFailed);
    EXPECT_EQ(platform.Messages(),
              std::vector<std::string>{"Output File Creation Failed.: " + reportPath + ": Is a directory"});
    EXPECT_TRUE(platform.Refreshes().empty());
    EXPECT_TRUE(platform.Traces().empty());
    // The run never starts: the result, times included, is the previous run's.
    EXPECT_EQ(doc.iCurrentGene, 5);
    EXPECT_EQ(doc.result.vProbes.size(), 2u);
    EXPECT_EQ(doc.result.vGroupCandidates.size(), 2u);
    EXPECT_EQ(doc.result.vGroups.size(), 2u);
    EXPECT_EQ(doc.result.vbyProbeFlags[0], 3);
    EXPECT_EQ(doc.result.strTimeStarted, "earlier start");
    EXPECT_EQ(doc.result.strTimeFinished, "earlier finish");
    EXPECT_EQ(doc.result.summary.nGenes, 99);
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));
    EXPECT_TRUE(test::FolderEntries(reportPath).empty());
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
std::string ExpectedReport(const CMirovelDoc& doc, std::uint64_t iTotalLength, bool groups, const std::string& report) {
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
            "Avg Gene Length\t" + std::to_string(iTotalLength / static_cast<unsigned>(N)) + "\r\n"
            "N Genes with Unique Probes\t0\r\n"
            "N Genes with Group Probes\t0\r\n"
            "N Genes without Probes\t" + std::to_string(N) + "\r\n"
            "N Genes with Probes\t0\r\n"
            "N Probes\t0\r\nN Unique Probes\t0\r\nN Group Probes\t0\r\nN Groups\t0\r\n"
            "Avg Group Size\t0\r\nMax Group Size\t0\r\nMin Group Size\t0\r\n"
            "Time Started\t" + doc.result.strTimeStarted + "\r\n"
            "Time Finished\t" + doc.result.strTimeFinished + "\r\n"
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
    EXPECT_EQ(report, ExpectedReport(doc, TotalLength(), true, report));
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));

    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"Probes designed."});
    EXPECT_EQ(RunTraces(), (std::vector<std::string>{"Group\n", "Merging\n", "DesignGroups\n"}));
    EXPECT_EQ(platform.Refreshes(), ExpectedRefreshes(true));
    EXPECT_EQ(doc.iCurrentGene, 4);

    // Nothing of the previous results survives.
    EXPECT_TRUE(doc.result.vProbes.empty());
    EXPECT_TRUE(doc.result.vGroups.empty());
    EXPECT_TRUE(doc.result.vGroupCandidates.empty());
    EXPECT_EQ(doc.result.vbyProbeFlags, std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ(doc.result.summary.nGenes, 3);
    EXPECT_EQ(doc.result.summary.iAvgGeneLength, 61);
    EXPECT_EQ(doc.result.summary.nProbes, 0);
    EXPECT_TRUE(std::regex_match(doc.result.strTimeStarted, kTimeText)) << doc.result.strTimeStarted;
    EXPECT_TRUE(std::regex_match(doc.result.strTimeFinished, kTimeText)) << doc.result.strTimeFinished;
}

TEST_F(DesignRunTest, CompleteRunWithoutGroups) {
    Load({60, 61, 62});
    doc.bClusterGroups = 0;
    test::WriteText(reportPath, "previous report");

    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    const std::string report = test::ReadText(reportPath);
    EXPECT_EQ(report, ExpectedReport(doc, TotalLength(), false, report));
    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"Probes designed."});
    EXPECT_TRUE(RunTraces().empty());
    EXPECT_EQ(platform.Refreshes(), ExpectedRefreshes(false));
    EXPECT_EQ(Limits().nGroupCandidateCapacity, 0);
    EXPECT_TRUE(doc.result.vGroupCandidates.empty());
    EXPECT_EQ(doc.result.summary.nGroups, 0);
    EXPECT_EQ(doc.result.summary.iMinGroupSize, 0);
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
    const std::vector<std::string> messages = platform.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0], "Probes designed.");
    EXPECT_NE(messages[0].find(reportPath), std::string::npos) << messages[0];
    EXPECT_EQ(test::ReadText(reportPath), "previous report");
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));

    // The next run, with room to write, completes normally.
    platform.vEvents.clear();
    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"Probes designed."});
    EXPECT_NE(test::ReadText(reportPath), "previous report");
}

// A second run on the same document keeps nothing of the first run's result.
TEST_F(DesignRunTest, SecondRunRenewsTheWholeResult) {
    // Two copies of one gene can only share a group probe; four unrelated genes get unique probes.
    const std::string shared = test::CodesToText(test::RandomBases(300, 1));
    std::string text = ">a\n" + shared + "\n>b\n" + shared + "\n";
    for (unsigned seed = 2; seed < 6; ++seed)
        text += ">u" + std::to_string(seed) + "\n" + test::CodesToText(test::RandomBases(300, seed)) + "\n";
    test::WriteText(genePath, text);
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    ASSERT_FALSE(doc.result.vProbes.empty());
    ASSERT_FALSE(doc.result.vGroups.empty());
    ASSERT_FALSE(doc.result.vGeneFilters[2].vbLocalPass.empty());

    // The second run designs no gene (an empty range).
    doc.bAllSequences = 0;
    doc.iFirstSequence = 3;
    doc.iLastSequence = 2;
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_TRUE(doc.result.vProbes.empty());
    EXPECT_TRUE(doc.result.vGroupCandidates.empty());
    EXPECT_TRUE(doc.result.vGroups.empty());
    EXPECT_EQ(doc.result.vbyProbeFlags, std::vector<std::uint8_t>(6, 0));
    ASSERT_EQ(doc.result.vGeneFilters.size(), 6u);
    for (const GeneFilterBits& bits : doc.result.vGeneFilters) {
        EXPECT_TRUE(bits.vbLocalPass.empty());
        EXPECT_TRUE(bits.vbCrossPass.empty());
    }
    EXPECT_EQ(doc.result.summary.nProbes, 0);
    EXPECT_EQ(doc.result.summary.nGroups, 0);
    EXPECT_EQ(doc.result.summary.nGenesWithoutProbes, 6);
}

TEST_F(DesignRunTest, DerivedValuesWithDefaults) {
    Load({60});
    const RunLimits limits = Limits();
    EXPECT_EQ(limits.iMinGroupDistance, 2);
    EXPECT_EQ(limits.dMinNonTargetDistance, 7.5);
    EXPECT_EQ(limits.dMinProbeDistance, 8.0);
    EXPECT_EQ(limits.iMaxBaseCount, 25);
    EXPECT_EQ(limits.iMaxGCCount, 40);
    EXPECT_EQ(limits.iMinGCCount, 10);
    EXPECT_EQ(limits.iSelfWordMask, 65535);
    EXPECT_EQ(limits.iPolyAWord, 0);
    EXPECT_EQ(limits.iPolyCWord, 65535);
    EXPECT_EQ(limits.iPolyGWord, 43690);
    EXPECT_EQ(limits.iPolyTWord, 21845);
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
    const RunLimits limits = Limits();
    EXPECT_EQ(limits.iMinGroupDistance, 3);
    EXPECT_DOUBLE_EQ(limits.dMinNonTargetDistance, 6.6);
    EXPECT_EQ(limits.dMinProbeDistance, 8.0);
    EXPECT_EQ(limits.iMaxBaseCount, 16);
    EXPECT_EQ(limits.iMaxGCCount, 26);
    EXPECT_EQ(limits.iMinGCCount, 6);
}

TEST(DeriveRunLimitsTest, SelfBindingWordsWrapIn32Bits) {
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
        DesignParams params;
        params.iSelfContMatch = c.k;
        const RunLimits limits = DeriveRunLimits(params, 1, 60);
        EXPECT_EQ(limits.iSelfWordMask, c.mask);
        EXPECT_EQ(limits.iPolyAWord, c.polyA);
        EXPECT_EQ(limits.iPolyCWord, c.polyC);
        EXPECT_EQ(limits.iPolyGWord, c.polyG);
        EXPECT_EQ(limits.iPolyTWord, c.polyT);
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
        platform.vEvents.clear();
        EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        EXPECT_EQ(Limits().iFirstGeneIndex, c.expectFirst);
        EXPECT_EQ(Limits().iEndGeneIndex, c.expectEnd);
        EXPECT_EQ(platform.Messages(), std::vector<std::string>{"Probes designed."});
        EXPECT_EQ(platform.Refreshes(), ExpectedRefreshes(true));
        // Every gene, inside the range or not, is listed without probes.
        EXPECT_EQ(doc.result.summary.nGenesWithoutProbes, 6);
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
        EXPECT_EQ(Limits().nGroupCandidateCapacity, c.capacity);
        // Only the number is kept: no record is made before a candidate is found.
        EXPECT_TRUE(doc.result.vGroupCandidates.empty());
        EXPECT_EQ(doc.result.vGroupCandidates.capacity(), 0u);
    }
}

// ComputeSummary on hand-made results.
class SummaryTest : public ::testing::Test {
protected:
    static GroupOligo Group(std::size_t members, bool selected) {
        GroupOligo r;
        r.vMembers.Edit().resize(members);
        r.bSelected = selected ? 1 : 0;
        return r;
    }
    DesignResult result;
};

TEST_F(SummaryTest, CountsAndAverages) {
    // Five genes of 505 bases in all; flags 3 (both) counts as unique.
    result.vbyProbeFlags = {3, 2, 0, 1, 0};
    ProbeRecord kept, dropped;
    dropped.bKept = 0;
    result.vProbes = {kept, dropped, kept, kept};
    // Sizes 6, 3 and 2 at indices 0, 2 and 3.
    result.vGroupCandidates = {Group(6, true), Group(6, false), Group(3, true), Group(2, false), Group(3, true)};
    result.vGroups = {0, 2, 3};
    const DesignSummary summary = ComputeSummary(result, 5, 505);

    EXPECT_EQ(summary.nGenes, 5);
    EXPECT_EQ(summary.iAvgGeneLength, 101);
    EXPECT_EQ(summary.nGenesWithUnique, 2);
    EXPECT_EQ(summary.nGenesWithGroup, 1);
    EXPECT_EQ(summary.nGenesWithoutProbes, 2);
    EXPECT_EQ(summary.nGenesWithProbes, 3);
    EXPECT_EQ(summary.nGenesWithUnique + summary.nGenesWithGroup + summary.nGenesWithoutProbes, summary.nGenes);
    EXPECT_EQ(summary.nUniqueProbes, 3);
    EXPECT_EQ(summary.nGroupProbes, 3);
    EXPECT_EQ(summary.nProbes, 6);
    EXPECT_EQ(summary.nGroups, 3);
    EXPECT_EQ(summary.iAvgGroupSize, 3);  // 11 / 3 truncated
    EXPECT_EQ(summary.iMaxGroupSize, 6);
    EXPECT_EQ(summary.iMinGroupSize, 2);
}

TEST_F(SummaryTest, NoGroupsAndShortGenes) {
    // Two genes of 1 and 2 bases.
    result.vbyProbeFlags = {0, 0};
    const DesignSummary summary = ComputeSummary(result, 2, 3);
    EXPECT_EQ(summary.iAvgGeneLength, 1);
    EXPECT_EQ(summary.nGroups, 0);
    EXPECT_EQ(summary.iAvgGroupSize, 0);
    EXPECT_EQ(summary.iMaxGroupSize, 0);
    EXPECT_EQ(summary.iMinGroupSize, 0);
    EXPECT_EQ(summary.nProbes, 0);
    EXPECT_EQ(summary.nGenesWithoutProbes, 2);
}


// A platform that sets the stop flag when the progress counter shows a value for which fnWhen
// is true (given the value shown before), or when the run traces strTrace.
class CStopAtPlatform final : public CRecordingPlatform {
public:
    CStopAtPlatform(StopFlag& flag, std::function<bool(int iCounter, int iPrevious)> fnWhen, std::string strTrace)
        : flag(flag), fnWhen(std::move(fnWhen)), strTrace(std::move(strTrace)) {}
    void RefreshViews(int iCurrentGene) override {
        CRecordingPlatform::RefreshViews(iCurrentGene);
        if (fnWhen && fnWhen(iCurrentGene, iPrevious)) flag.store(true);
        iPrevious = iCurrentGene;
    }
    void Trace(const std::string& strText) override {
        CRecordingPlatform::Trace(strText);
        if (strText == strTrace) flag.store(true);
    }

private:
    StopFlag& flag;
    std::function<bool(int, int)> fnWhen;
    std::string strTrace;
    int iPrevious = -1;
};

// A stopped run throws RunStopped from RunDesign; through the document it writes nothing, keeps
// the previous report byte for byte and the previous result, and leaves no file behind. The stop
// comes in the unique pass, between the passes, in the group pass and at the group probe design,
// on one and on two threads.
TEST_F(DesignRunTest, StoppedRunWritesNothingAndKeepsThePreviousResult) {
    bench::GeneSetShape shape;
    shape.nGenes = 10;
    shape.dFamilyShare = 0.6;  // families: genes left to the group pass
    test::WriteText(genePath, bench::MakeGeneSet(shape));
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    const int N = static_cast<int>(doc.vGenes.size());
    struct Case {
        const char* szWhere;
        std::function<bool(int, int)> fnWhen;
        std::string strTrace;
    };
    const std::vector<Case> cases = {
        {"unique pass, gene 3", [](int k, int) { return k == 3; }, ""},
        {"after the unique pass", [N](int k, int) { return k == N; }, ""},
        {"group pass", [N](int k, int previous) { return k < N && previous == N; }, ""},
        {"merging", nullptr, "Merging\n"},
        {"group probe design", nullptr, "DesignGroups\n"},
        {"after the last stage", [N](int k, int) { return k == N + 1; }, ""},
    };
    for (const int threads : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.szWhere) + ", threads " + std::to_string(threads));
            test::WriteText(reportPath, "previous report");
            PlantPreviousResults();
            StopFlag flag{false};
            CStopAtPlatform stopper(flag, c.fnWhen, c.strTrace);
            doc.SetPlatform(&stopper);
            doc.runOptions.iThreads = threads;
            doc.runOptions.pStop = &flag;

            EXPECT_EQ(doc.OnDesign(), DesignOutcome::Stopped);
            EXPECT_TRUE(flag.load());
            EXPECT_TRUE(stopper.Messages().empty());  // no "Probes designed."
            EXPECT_EQ(test::ReadText(reportPath), "previous report");
            EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));
            EXPECT_EQ(doc.result.vProbes.size(), 2u);
            EXPECT_EQ(doc.result.summary.nGenes, 99);
            EXPECT_EQ(doc.result.strTimeStarted, "earlier start");

            // The engine's own entry point throws, with the flag set before or during the run.
            flag.store(true);
            EXPECT_THROW(RunDesign(doc.vGenes, doc, doc.runOptions, platform), RunStopped);
        }
    }
    // Without a stop the same document completes.
    doc.SetPlatform(&platform);
    StopFlag idle{false};
    doc.runOptions.pStop = &idle;
    EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
    EXPECT_NE(test::ReadText(reportPath), "previous report");
}

}  // namespace
}  // namespace mirovel
