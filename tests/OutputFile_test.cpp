#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "core/DesignParams.h"
#include "design/DesignResult.h"
#include "report/OutputFile.h"

namespace mirovel {
namespace {

// The header with its two free lines made fixed: the creation time must match the time pattern
// and the credit line must be one non-empty line.
std::string NormaliseHeader(const std::string& text) {
    static const std::regex time(
        "Creation Time\t[0-9]{2}:[0-9]{2}:[0-9]{2} [A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4}\r\n");
    static const std::regex credit("Please cite us\r\n[^\r\n]+\r\nBegin Parameters\r\n");
    std::string out = std::regex_replace(text, time, "Creation Time\t<TIME>\r\n",
                                         std::regex_constants::format_first_only);
    return std::regex_replace(out, credit, "Please cite us\r\n<CREDIT>\r\nBegin Parameters\r\n",
                              std::regex_constants::format_first_only);
}

const char* const kHeadLines =
    "Veltrix Output File\r\n"
    "File Version\t1.0\r\n"
    "Software Version\t1.0\r\n"
    "Creation Time\t<TIME>\r\n"
    "Please cite us\r\n"
    "<CREDIT>\r\n"
    "Begin Parameters\r\n";

GeneRecord Gene(const std::string& name, const std::string& letters) {
    GeneRecord gene;
    gene.strName = name;
    gene.vSequence = test::GenesFromText(">x\n" + letters + "\n").at(0).vSequence;
    return gene;
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.File("genes.txt.out"); }

    // Opens the report, runs the writers, closes it and returns its content.
    template <typename Writers>
    std::string Report(Writers writers) {
        EXPECT_TRUE(out.Open(path, platform));
        writers();
        out.Close();
        return test::ReadText(path);
    }

    // What the report shows: the parameters and gene file, the gene table and a run's result.
    DesignParams params;
    std::string inputPath = "/data/genes.txt";
    std::vector<GeneRecord> genes;
    DesignResult result;

    test::CScratchDir dir;
    test::CRecordingPlatform platform;
    COutputFile out;
    std::string path;
};

TEST_F(OutputFileTest, DefaultParameterSection) {
    const std::string report = Report([&] { out.WriteHeader(params, inputPath); });
    EXPECT_EQ(NormaliseHeader(report),
              std::string(kHeadLines) +
                  "Probe length\t50\r\n"
                  "Input file name\t/data/genes.txt\r\n"
                  "Design probes for all sequences\r\n"
                  "Similarity Calaulation\tSuboptimal\r\n"
                  "Word Length\t5\r\n"
                  "Maximum contiguous match to non-Target sequences\t15\r\n"
                  "Maximum similarity to non-Tagget sequences (%)\t85\r\n"
                  "Minimum free energy\t-30.00\r\n"
                  "Contiguous match for self binding\t8\r\n"
                  "Maximum percentage of a single base\t50\r\n"
                  "Percentage of GC content\tfrom\t20\tto\t80\r\n"
                  "Group Probes\tYes\r\n"
                  "Minimum Sequence Similarity Within Group(%)\t96\r\n"
                  "End Parameters\r\n");
    EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(OutputFileTest, ParameterSectionFollowsTheParameters) {
    params.iProbeLength = 60;
    inputPath = "C:\\data\\genes.txt";
    params.bAllSequences = 0;
    params.iFirstSequence = 3;
    params.iLastSequence = 70;
    params.bOptimal = 1;
    params.iWordLength = 7;
    params.iContMatchLimit = 20;
    params.dMaxSimilarity = 79.9;      // truncated, not rounded
    params.dMinFreeEnergy = -12.345678;
    params.iSelfContMatch = 6;
    params.iSelfContMatchCopy = 9;     // the copy is what is reported
    params.dMaxSingleBase = 0.47;      // 0.47 * 100 is just below 47: rounded, not truncated
    params.dMinGC = 0.29;
    params.dMaxGC = 0.57;
    params.bClusterGroups = 0;
    params.iMinGroupSimilarity = 90;   // written also with group design off
    const std::string report = Report([&] { out.WriteHeader(params, inputPath); });
    EXPECT_EQ(NormaliseHeader(report),
              std::string(kHeadLines) +
                  "Probe length\t60\r\n"
                  "Input file name\tC:\\data\\genes.txt\r\n"
                  "Design probes for sequences\tfrom\t3\tto\t70\r\n"
                  "Similarity Calaulation\tOptimal\r\n"
                  "Maximum contiguous match to non-Target sequences\t19\r\n"
                  "Maximum similarity to non-Tagget sequences (%)\t79\r\n"
                  "Minimum free energy\t-12.35\r\n"
                  "Contiguous match for self binding\t9\r\n"
                  "Maximum percentage of a single base\t47\r\n"
                  "Percentage of GC content\tfrom\t29\tto\t57\r\n"
                  "Group Probes\tNo\r\n"
                  "Minimum Sequence Similarity Within Group(%)\t90\r\n"
                  "End Parameters\r\n");
}

TEST_F(OutputFileTest, UniqueProbeSection) {
    // g1: 9 bases, then a 50-base probe with 4 G/C and 10 N, then one more base.
    const std::string probe1 = "GGCC" + std::string(10, 'N') + std::string(36, 'A');
    std::string probe2;
    for (int i = 0; i < 12; ++i) probe2 += "ACGT";
    probe2 += "AC";  // 12 G + 13 C of 50
    genes = {Gene("g1", "TTTTTTTTT" + probe1 + "A"), Gene("g2", probe2 + "TTTT")};

    ProbeRecord a;
    a.iGene = 0;
    a.iStart = 9;
    a.iMinDistance = 8;
    a.dFreeEnergy = -12.5;
    a.iMismatchDev = 3;
    a.dTm = 72.99;
    a.iMaxContMatch = 12;
    ProbeRecord dropped = a;
    dropped.iGene = 1;
    dropped.iStart = 1;
    dropped.bKept = 0;
    ProbeRecord b;
    b.iGene = 1;
    b.iStart = 0;
    b.iMinDistance = 0;
    b.dFreeEnergy = -3.14159;
    b.iMismatchDev = -2;
    b.dTm = -5.7;  // truncated toward zero
    b.iMaxContMatch = 50;
    result.vProbes = {a, dropped, b};

    const std::string report = Report([&] {
        out.WriteUniqueProbesHead();
        out.WriteUniqueProbes(genes, params, result);
        out.WriteUniqueProbesEnd();
    });
    EXPECT_EQ(report,
              "\r\nBegin Unique Probes\r\n"
              "GeneID\tStart\tLength\tMax Similarity Appr\tFree Energy Appr\tAvg Dev from Center of Mismatches"
              "\tGC%\tTm\tMax Cont Match\tSequence\r\n"
              "g1\t10\t50\t0.84\t-12.50\t3\t8\t72\t12\t" + probe1 + "\t\n"
              "g2\t1\t50\t1.00\t-3.14\t-2\t50\t-5\t50\t" + probe2 + "\t\n"
              "End Unique Probes\r\n");
}

class OutputFileGroupsTest : public OutputFileTest {
protected:
    static GroupMember Member(int gene) {
        GroupMember m;
        m.iGene = gene;
        return m;
    }
    static GroupOligo Candidate(int gene1, int y1, std::vector<int> members, int group, bool selected) {
        GroupOligo r;
        r.iGene1 = gene1;
        r.iY1 = y1;
        for (int m : members) r.vMembers.Edit().push_back(Member(m));
        r.i1stO = static_cast<int>(members.size());
        r.iGroup = group;
        r.bSelected = selected ? 1 : 0;
        return r;
    }

    void SetUp() override {
        OutputFileTest::SetUp();
        params.iProbeLength = 10;
        genes = {Gene("alpha", "ACGTACGTACGTACGT"), Gene("beta", "GGGGGCCCCCAAAAATTTTT"),
                 Gene("gamma", "ATATATATATNNNNNGCGC"), Gene("delta", "CCCCCCCCCCCCCCCC")};
        GroupOligo c0 = Candidate(1, 5, {1, 3}, 1, true);
        c0.sMinODistance = 4;
        c0.sDistanceGap = 2;
        c0.fMaxOFreeEnergy = -20.5f;
        c0.fFreeEnergyGap = -3.25f;
        c0.sMaxOContMatch = 9;
        c0.sContMatchGap = 3;
        c0.dTm = -5.7;
        GroupOligo c1 = Candidate(2, 3, {0, 2, 3}, 0, false);
        GroupOligo c2 = Candidate(2, 6, {0, 2, 3}, 0, true);
        c2.sMinODistance = 3;
        c2.sDistanceGap = 1;
        c2.fMaxOFreeEnergy = -12.0f;
        c2.fFreeEnergyGap = 0.5f;
        c2.sMaxOContMatch = 7;
        c2.sContMatchGap = 4;
        c2.dTm = 55.9;
        GroupOligo c3 = Candidate(0, 0, {1, 3}, 2, true);  // template alpha is not a member
        c3.sMinODistance = 10;
        result.vGroupCandidates = {c0, c1, c2, c3};
        result.vGroups = {2, 0, 3};
    }

    const std::string kProbeColumns =
        "Group Index\tGroup Name\tTemplate Gene\tStart\tLength\tMin I Similarity Appr\tMax O Similarity Appr"
        "\tMin I Free Energy Appr\tMax O Free Energy Appr\tMin I Min Cont Match\tMax O W Max Cont Match"
        "\tGC%\tTm\tSequence\r\n";
};

TEST_F(OutputFileGroupsTest, GroupSections) {
    const std::string report = Report([&] { out.WriteGroups(genes, params, result, platform); });
    EXPECT_EQ(report,
              "\r\nBegin Group Definition\r\n"
              "Index\tName\tSize\r\n"
              "1\tGR_alpha\t3\talpha\tgamma\tdelta\r\n"
              "2\tGR_beta\t2\tbeta\tdelta\r\n"
              "3\tGR_beta\t2\tbeta\tdelta\r\n"
              "End Group Definition\r\n\r\n"
              "Begin Group Probes\r\n" + kProbeColumns +
              "2\tGR_beta\tbeta\t6\t10\t0.80\t0.60\t-17.25\t-20.50\t12\t9\t50\t-5\tCCCCCAAAAA\r\n"
              // N is neither G nor C: one G in ATATNNNNNG gives 10%.
              "1\tGR_alpha\tgamma\t7\t10\t0.80\t0.70\t-12.50\t-12.00\t11\t7\t10\t55\tATATNNNNNG\r\n"
              "3\tGR_beta\talpha\t1\t10\t0.00\t0.00\t0.00\t0.00\t0\t0\t50\t0\tACGTACGTAC\r\n"
              "End Group Probes\r\n");
    // Only the third group (template alpha, members beta and delta) lacks its template.
    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"ASSERT"});
}

TEST_F(OutputFileGroupsTest, NoGroupsGivesBothSectionsWithoutDataLines) {
    result.vGroups.clear();
    result.vGroupCandidates.clear();
    const std::string report = Report([&] { out.WriteGroups(genes, params, result, platform); });
    EXPECT_EQ(report, "\r\nBegin Group Definition\r\nIndex\tName\tSize\r\nEnd Group Definition\r\n\r\n"
                      "Begin Group Probes\r\n" + kProbeColumns + "End Group Probes\r\n");
    EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(OutputFileTest, SummarySection) {
    result.summary.nGenes = 1;
    result.summary.iAvgGeneLength = 2;
    result.summary.nGenesWithUnique = 3;
    result.summary.nGenesWithGroup = 4;
    result.summary.nGenesWithoutProbes = 5;
    result.summary.nGenesWithProbes = 6;
    result.summary.nProbes = 7;
    result.summary.nUniqueProbes = 8;
    result.summary.nGroupProbes = 9;
    result.summary.nGroups = 10;
    result.summary.iAvgGroupSize = 11;
    result.summary.iMaxGroupSize = 12;
    result.summary.iMinGroupSize = -13;
    result.strTimeStarted = "start time";
    result.strTimeFinished = "finish time";
    const std::string report = Report([&] { out.WriteSummary(result); });
    EXPECT_EQ(report,
              "\r\nBegin Summary\r\n"
              "N Genes\t1\r\n"
              "Avg Gene Length\t2\r\n"
              "N Genes with Unique Probes\t3\r\n"
              "N Genes with Group Probes\t4\r\n"
              "N Genes without Probes\t5\r\n"
              "N Genes with Probes\t6\r\n"
              "N Probes\t7\r\n"
              "N Unique Probes\t8\r\n"
              "N Group Probes\t9\r\n"
              "N Groups\t10\r\n"
              "Avg Group Size\t11\r\n"
              "Max Group Size\t12\r\n"
              "Min Group Size\t-13\r\n"
              "Time Started\tstart time\r\n"
              "Time Finished\tfinish time\r\n"
              "End Summary\r\n");
}

TEST_F(OutputFileTest, GenesWithoutProbes) {
    // Flags 0 only: a gene with unique (1), group (2) or both (3) is left out.
    genes = {Gene("a", "A"), Gene("b", "A"), Gene("c", "A"), Gene("d", "A"), Gene("e", "A"), Gene("", "A")};
    result.vbyProbeFlags = {0, 1, 2, 3, 0, 0};
    EXPECT_EQ(Report([&] { out.WriteGenesWithoutProbes(genes, result); }),
              "\r\nBegin Genes Without Probes\r\nName\r\na\r\ne\r\n\r\nEnd Genes Without Probes\r\n\r\n");

    result.vbyProbeFlags.assign(genes.size(), 1);
    EXPECT_EQ(Report([&] { out.WriteGenesWithoutProbes(genes, result); }),
              "\r\nBegin Genes Without Probes\r\nEnd Genes Without Probes\r\n\r\n");
}

// A report in use (an existing file that cannot be written) keeps the established message; any
// other obstacle is named with the system's reason and shows nothing.
TEST_F(OutputFileTest, OpenFailureNamesThePathAndTheReason) {
    const std::string folder = dir.File("folder.out");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string locked = dir.File("locked.out");
    test::WriteText(locked, "previous report");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    struct Case {
        std::string target;
        std::string failure;  // empty: the in-use message instead
    };
    std::vector<Case> cases = {{folder, folder + ": Is a directory"},
                               {dir.File("missing/genes.txt.out"), dir.File("missing/genes.txt.out") + ": No such file or directory"},
                               {dir.File("locked.out/x.out"), dir.File("locked.out/x.out") + ": Not a directory"}};
    if (geteuid() != 0) cases.push_back({locked, ""});  // permissions do not stop the superuser
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        platform.vEvents.clear();
        EXPECT_FALSE(out.Open(c.target, platform));
        EXPECT_FALSE(out.IsOpen());
        EXPECT_EQ(out.Failure(), c.failure);
        if (c.failure.empty())
            EXPECT_EQ(platform.Messages(), std::vector<std::string>{"Please close file" + c.target + " and try again."});
        else
            EXPECT_TRUE(platform.Messages().empty());
    }
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"folder.out", "locked.out"}));
    EXPECT_TRUE(test::FolderEntries(folder).empty());
    EXPECT_EQ(test::ReadText(locked), "previous report");
}

TEST_F(OutputFileTest, ReportAppearsOnlyWhenClosed) {
    test::WriteText(path, "previous report");

    // An unfinished report, dropped explicitly or by the writer going away, leaves the old one.
    ASSERT_TRUE(out.Open(path, platform));
    out.WriteHeader(params, inputPath);
    out.Abandon();
    EXPECT_EQ(test::ReadText(path), "previous report");
    {
        COutputFile other;
        ASSERT_TRUE(other.Open(path, platform));
        other.WriteHeader(params, inputPath);
    }
    EXPECT_EQ(test::ReadText(path), "previous report");
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});

    // A finished report replaces it; a second one replaces that in turn.
    EXPECT_EQ(Report([&] { out.WriteUniqueProbesEnd(); }), "End Unique Probes\r\n");
    EXPECT_EQ(Report([&] { out.WriteSummary(result); }).substr(0, 17), "\r\nBegin Summary\r\n");
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});
}

TEST_F(OutputFileTest, ReplacedReportKeepsItsPermissions) {
    test::WriteText(path, "previous report");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    Report([&] { out.WriteUniqueProbesEnd(); });
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A new report gets what creating a file would give.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string fresh = dir.File("fresh.out");
    ASSERT_TRUE(out.Open(fresh, platform));
    out.Close();
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

TEST_F(OutputFileTest, ReportThroughALinkIsWrittenToTheLinkedFile) {
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    const std::string linked = dir.File("real/report.out");
    test::WriteText(linked, "previous report");
    ASSERT_EQ(symlink(linked.c_str(), path.c_str()), 0);
    EXPECT_EQ(Report([&] { out.WriteUniqueProbesEnd(); }), "End Unique Probes\r\n");
    EXPECT_EQ(out.Path(), path);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::ReadText(linked), "End Unique Probes\r\n");
    EXPECT_EQ(test::FolderEntries(dir.File("real")), std::vector<std::string>{"report.out"});
}

TEST_F(OutputFileTest, NoPathMeansOutputTxtBesideTheProgram) {
    ASSERT_TRUE(out.Open("", platform));
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(out.Path(), program.substr(0, program.rfind('/')) + "/output.txt");
    out.Abandon();
}

TEST_F(OutputFileTest, FailedWriteRaisesAndKeepsThePreviousReport) {
    test::WriteText(path, "previous report");
    {
        // Small sections are buffered: the refusal shows when the report is finished.
        test::CFileSizeLimit limit(64);
        ASSERT_TRUE(out.Open(path, platform));
        out.WriteHeader(params, inputPath);
        EXPECT_THROW(out.Close(), ReportWriteError);
    }
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(test::ReadText(path), "previous report");
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});

    // A section larger than the buffer is refused by the write itself.
    genes = {Gene(std::string(100000, 'x'), "A")};
    {
        test::CFileSizeLimit limit(64);
        ASSERT_TRUE(out.Open(path, platform));
        EXPECT_THROW(out.WriteGenesWithoutProbes(genes, result), ReportWriteError);
        out.Abandon();
    }
    EXPECT_EQ(test::ReadText(path), "previous report");
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});
}

// A run killed while its report is being written (no chance to clean up) leaves the previous
// report and nothing else, where the file system has files without a name.
TEST_F(OutputFileTest, KilledRunLeavesNoTemporaryFile) {
    const int probe = open(dir.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
    close(probe);
    test::WriteText(path, "previous report");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!out.Open(path, platform)) _exit(1);
        out.WriteHeader(params, inputPath);
        kill(getpid(), SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(test::ReadText(path), "previous report");
    EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});
}

// Two writers of one report that overlap: the first to close puts its report in place, the second
// fails without touching it, whether a report was there before or not and whichever way the
// temporary file is made.
TEST_F(OutputFileTest, OfTwoOverlappingWritersTheFirstToCloseKeepsTheReport) {
    for (const char* temp : {"unnamed", "named"}) {
        for (const bool previous : {false, true}) {
            SCOPED_TRACE(std::string(temp) + (previous ? ", previous report" : ", no report"));
            ASSERT_EQ(setenv("MIROVEL_REPORT_TEMP", temp, 1), 0);
            unlink(path.c_str());
            if (previous) test::WriteText(path, "previous report");
            COutputFile first, second;
            ASSERT_TRUE(first.Open(path, platform));
            ASSERT_TRUE(second.Open(path, platform));
            first.WriteText("first run\n");
            second.WriteText("second run\n");
            first.Close();
            EXPECT_THROW(
                {
                    try {
                        second.Close();
                    } catch (const ReportWriteError& e) {
                        EXPECT_NE(std::string(e.what()).find(path + " was written by another run"), std::string::npos)
                            << e.what();
                        throw;
                    }
                },
                ReportWriteError);
            EXPECT_EQ(test::ReadText(path), "first run\n");
            EXPECT_EQ(test::FolderEntries(dir.Path()), std::vector<std::string>{"genes.txt.out"});
            // A writer opened after the first closed replaces the report as usual.
            COutputFile third;
            ASSERT_TRUE(third.Open(path, platform));
            third.WriteText("third run\n");
            third.Close();
            EXPECT_EQ(test::ReadText(path), "third run\n");
        }
    }
    unsetenv("MIROVEL_REPORT_TEMP");
}

// The desktop front end switches to the user's locale; the report must not follow it.
TEST_F(OutputFileTest, ReportIgnoresTheProcessLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* active = nullptr;
    for (const char* name : commaLocales)
        if ((active = std::setlocale(LC_ALL, name)) != nullptr) break;
    if (active == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";

    params.iProbeLength = 10;
    genes = {Gene("g", "ACGTACGTAC")};
    ProbeRecord p;
    p.iMinDistance = 3;
    p.dFreeEnergy = -1.5;
    result.vProbes = {p};
    const std::string report = Report([&] {
        out.WriteHeader(params, inputPath);
        out.WriteUniqueProbes(genes, params, result);
    });
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(report.find("Minimum free energy\t-30.00\r\n"), std::string::npos);
    EXPECT_NE(report.find("g\t1\t10\t0.70\t-1.50\t"), std::string::npos);
    EXPECT_NE(NormaliseHeader(report).find("Creation Time\t<TIME>\r\n"), std::string::npos);
}

}  // namespace
}  // namespace mirovel
