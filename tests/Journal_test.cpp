// The checkpoint journal: a run resumed from a journal cut anywhere (between records of either pass,
// inside a record) writes the report and tells the messages of an uninterrupted run, with any
// thread count; a journal of other inputs or options is refused and says what differs; a journal
// that cannot be written leaves the run whole and resumable. Whole runs killed with SIGKILL, of the
// built `mirovel`, are in the second half.
#include <gtest/gtest.h>

#include <cstdio>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "doc/MirovelDoc.h"
#include "run/Journal.h"

namespace mirovel {
namespace {

// The records of a journal file as the format defines them: the pass of each gene record (the
// fingerprint record is left out) and the file offset where each record ends.
struct JournalLayout {
    std::uint64_t iFingerprintEnd = 0;
    std::vector<GenePass> vPasses;
    std::vector<std::uint64_t> vEnds;
    std::size_t Count(GenePass pass) const {
        std::size_t n = 0;
        for (GenePass p : vPasses) n += p == pass;
        return n;
    }
};

JournalLayout ReadLayout(const std::string& path) {
    const std::string bytes = test::ReadText(path);
    JournalLayout layout;
    std::uint64_t at = 8;
    bool bFirst = true;
    while (at + 8 <= bytes.size()) {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at, 4);
        if (at + 8 + length > bytes.size()) break;
        if (bFirst) {
            layout.iFingerprintEnd = at + 8 + length;
            bFirst = false;
        } else {
            layout.vPasses.push_back(static_cast<GenePass>(bytes[at + 8]));
            layout.vEnds.push_back(at + 8 + length);
        }
        at += 8 + length;
    }
    return layout;
}

// A generated gene file of 30 genes in a scratch folder; runs of the document on it.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench::GeneSetShape shape;
        shape.nGenes = 30;
        genePath = dir.File("genes.fa");
        test::WriteText(genePath, bench::MakeGeneSet(shape));
    }

    struct Run {
        std::string strReport;  // time lines blanked
        std::vector<std::string> vMessages, vTraces;
        std::vector<int> vResumedAfter;  // per pass resumed, the counter last shown by its replay
    };

    // Records the calls, and the counter last shown when a pass was resumed.
    class CResumePlatform : public test::CRecordingPlatform {
    public:
        void RefreshViews(int iCurrentGene) override {
            iLastShown = iCurrentGene;
            test::CRecordingPlatform::RefreshViews(iCurrentGene);
        }
        void ReplayingJournal(bool bOn) override {
            if (bOn) {
                EXPECT_FALSE(bReplaying) << "a replay began twice";
                iShownBefore = iLastShown;
            } else {
                EXPECT_TRUE(bReplaying) << "a replay ended that had not begun";
                EXPECT_NE(iLastShown, iShownBefore) << "a replay showed no gene";
                vResumedAfter.push_back(iLastShown);
            }
            bReplaying = bOn;
        }
        bool bReplaying = false;
        int iShownBefore = -1;
        int iLastShown = -1;
        std::vector<int> vResumedAfter;  // the counter last shown at the end of each replay
    };

    // A whole Design run of the document with the given journal (none when null).
    Run Design(int iThreads, CCheckpointJournal* pJournal, const DesignParams& params = DesignParams()) {
        CResumePlatform platform;
        CMirovelDoc doc;
        doc.SetPlatform(&platform);
        static_cast<DesignParams&>(doc) = params;
        EXPECT_TRUE(doc.OnOpenDocument(genePath));
        doc.strOutputOverride = dir.File("report.out");
        doc.runOptions.iThreads = iThreads;
        doc.runOptions.bAudit = true;
        doc.runOptions.pJournal = pJournal;
        EXPECT_EQ(doc.OnDesign(), DesignOutcome::Completed);
        return Run{test::WithoutTimes(test::ReadText(doc.strOutputOverride)), platform.Messages(), platform.Traces(),
                   platform.vResumedAfter};
    }

    JournalFingerprint Fingerprint(const DesignParams& params = DesignParams()) {
        CMirovelDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(genePath));
        return MakeJournalFingerprint(doc.vGenes, doc.vBackground, params, true);
    }

    static void ExpectSameRun(const Run& a, const Run& b) {
        EXPECT_EQ(a.strReport, b.strReport);
        EXPECT_EQ(a.vMessages, b.vMessages);
        EXPECT_EQ(a.vTraces, b.vTraces);
    }

    test::CScratchDir dir;
    std::string genePath;
};

// A journal cut between any two records, or inside one, of either pass: the resumed run merges the
// genes journaled, designs the rest, and the report, messages and traces are those of a run
// without a journal; the journal then holds every gene once, in the order of an uninterrupted run's.
// Each pass with journaled genes tells the platform before and after it shows them (the time left
// then follows the genes designed).
TEST_F(JournalTest, ResumingFromAnyCutGivesTheUninterruptedRun) {
    const Run reference = Design(1, nullptr);
    EXPECT_TRUE(reference.vResumedAfter.empty());
    const std::string whole = dir.File("whole");
    {
        // Written at the end of each pass (the interval is longer than the run).
        CCheckpointJournal journal(whole, Fingerprint(), 30);
        ExpectSameRun(Design(2, &journal), reference);
    }
    const JournalLayout layout = ReadLayout(whole + "/journal");
    const std::size_t nUnique = layout.Count(GenePass::kUnique), nGroup = layout.Count(GenePass::kGroup);
    ASSERT_EQ(nUnique, 30u);
    ASSERT_GT(nGroup, 2u) << "the set must have genes for the group pass";
    const std::string bytes = test::ReadText(whole + "/journal");

    struct Cut {
        std::size_t nRecords;  // whole gene records kept
        std::uint64_t iExtra;  // bytes of the next record kept (a cut record)
        int iThreads;          // of the resumed run
    };
    const std::vector<Cut> cuts = {
        {0, 0, 1},        {0, 5, 2},           {1, 0, 3},        {17, 0, 2},     {17, 30, 1},
        {nUnique, 0, 2},  {nUnique, 11, 1},    {nUnique + 1, 0, 3}, {nUnique + nGroup - 1, 0, 1},
        {nUnique + nGroup, 0, 2},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("records " + std::to_string(cut.nRecords) + " + " + std::to_string(cut.iExtra) + " bytes, " +
                     std::to_string(cut.iThreads) + " threads");
        const std::uint64_t iEnd = (cut.nRecords == 0 ? layout.iFingerprintEnd : layout.vEnds[cut.nRecords - 1]) + cut.iExtra;
        const std::string folder = dir.File("cut");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        test::WriteText(folder + "/journal", bytes.substr(0, iEnd));
        {
            CCheckpointJournal journal(folder, Fingerprint(), 0);
            EXPECT_EQ(journal.JournaledGenes(GenePass::kUnique), std::min(cut.nRecords, nUnique));
            EXPECT_EQ(journal.JournaledGenes(GenePass::kGroup), cut.nRecords - std::min(cut.nRecords, nUnique));
            EXPECT_EQ(journal.CutBytes(), cut.iExtra);
            const Run resumed = Design(cut.iThreads, &journal);
            ExpectSameRun(resumed, reference);
            const std::size_t nUniqueKept = std::min(cut.nRecords, nUnique);
            ASSERT_EQ(resumed.vResumedAfter.size(), (nUniqueKept > 0 ? 1u : 0u) + (cut.nRecords > nUnique ? 1u : 0u));
            // The unique pass's genes come in gene order: the last journaled one was shown last.
            if (nUniqueKept > 0) {
                EXPECT_EQ(resumed.vResumedAfter[0], static_cast<int>(nUniqueKept) - 1);
            }
        }
        const JournalLayout after = ReadLayout(folder + "/journal");
        EXPECT_EQ(after.vPasses, layout.vPasses);
    }
}

// A journal is used only by a run of the same genes, background, parameters and audit switch; the
// refusal names the folder and each item that differs. A file that is no journal is refused as
// unreadable; an empty one is started afresh.
TEST_F(JournalTest, AJournalOfAnotherRunIsRefused) {
    const std::string folder = dir.File("ck");
    { CCheckpointJournal journal(folder, Fingerprint(), 0); }

    CMirovelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    DesignParams longer;
    longer.iProbeLength = 60;
    DesignParams formamide;
    formamide.dFormamide = 30;
    formamide.bHybConditions = 1;
    DesignParams oligo;
    oligo.bAntisense = 1;
    std::snprintf(oligo.szProbePrefix, sizeof oligo.szProbePrefix, "%s", "TTTTTT");
    std::vector<GeneRecord> vChanged = doc.vGenes;
    vChanged[7].vSequence[3] = vChanged[7].vSequence[3] == 0 ? 1 : 0;
    struct Case {
        const char* szWhat;
        JournalFingerprint fingerprint;
        std::string strNamed;  // the item the message must name
    };
    const std::vector<Case> cases = {
        {"one parameter", MakeJournalFingerprint(doc.vGenes, {}, longer, true), "--probe-length: 50 in the journal, 60 now"},
        {"one base of one gene", MakeJournalFingerprint(vChanged, {}, DesignParams(), true), "gene file: 30 genes"},
        {"a background", MakeJournalFingerprint(doc.vGenes, {doc.vGenes[0]}, DesignParams(), true), "background: 0 genes"},
        {"the audit", MakeJournalFingerprint(doc.vGenes, {}, DesignParams(), false), "--audit: yes in the journal, no now"},
        {"the conditions", MakeJournalFingerprint(doc.vGenes, {}, formamide, true), "--formamide: (none) in the journal, 30 now"},
        {"the probe oligo", MakeJournalFingerprint(doc.vGenes, {}, oligo, true), "--probe-prefix: (none) in the journal, TTTTTT now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        try {
            CCheckpointJournal journal(folder, c.fingerprint, 0);
            ADD_FAILURE() << "the journal was accepted";
        } catch (const JournalError& e) {
            EXPECT_TRUE(e.bMismatch);
            const std::string what = e.what();
            EXPECT_NE(what.find("The checkpoint folder " + folder + " holds the journal of another run"), std::string::npos) << what;
            EXPECT_NE(what.find(c.strNamed), std::string::npos) << what;
        }
    }
    // The refused journal is left as it was: the right run still uses it.
    EXPECT_NO_THROW(CCheckpointJournal(folder, Fingerprint(), 0));

    test::WriteText(folder + "/journal", "some other file\n");
    try {
        CCheckpointJournal journal(folder, Fingerprint(), 0);
        ADD_FAILURE() << "a file that is no journal was accepted";
    } catch (const JournalError& e) {
        EXPECT_FALSE(e.bMismatch);
        EXPECT_NE(std::string(e.what()).find(folder + "/journal cannot be read: it is not a Mirovel checkpoint journal"),
                  std::string::npos)
            << e.what();
    }
    test::WriteText(folder + "/journal", "");
    CCheckpointJournal fresh(folder, Fingerprint(), 0);
    EXPECT_EQ(fresh.JournaledGenes(GenePass::kUnique), 0u);
}

// A journal that cannot grow (a full disk, here a file size limit) costs the run nothing but a
// message; a later run resumes from the records written before and gives the same report.
TEST_F(JournalTest, AJournalThatCannotBeWrittenLeavesTheRunWhole) {
    const Run reference = Design(2, nullptr);
    const std::string folder = dir.File("ck");
    Run limited;
    {
        test::CFileSizeLimit limit(120000);
        CCheckpointJournal journal(folder, Fingerprint(), 0);
        limited = Design(2, &journal);
    }
    EXPECT_EQ(limited.strReport, reference.strReport);
    ASSERT_FALSE(limited.vMessages.empty());
    const std::string failure = "The checkpoint journal " + folder + "/journal could not be written";
    int nFailures = 0;
    for (const std::string& message : limited.vMessages) nFailures += message.rfind(failure, 0) == 0;
    EXPECT_EQ(nFailures, 1);

    CCheckpointJournal journal(folder, Fingerprint(), 0);
    EXPECT_GT(journal.JournaledGenes(GenePass::kUnique), 0u);
    EXPECT_LT(journal.JournaledGenes(GenePass::kUnique), 30u);
    ExpectSameRun(Design(1, &journal), reference);
}

// --- whole runs of the built program, killed with SIGKILL ---

std::string Body(const std::string& path) { return test::WithoutTimes(test::ReadText(path)); }

int RunMirovel(const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string program = MIROVEL_CLI_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// `mirovel design --checkpoint` killed once the journal holds a given number of genes of a pass,
// at points in both passes, then run again with another thread count: the report is that of a run
// that was never stopped, and the journal says what the second run resumed from.
TEST_F(JournalTest, AKilledProgramResumesToTheSameReport) {
    const std::string reference = dir.File("reference.out");
    const std::vector<std::string> common = {"design", genePath, "--quiet", "--checkpoint-interval", "0"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    int status = 0;
    const pid_t ref = RunMirovel(with({"-o", reference, "--threads", "1"}));
    ASSERT_EQ(waitpid(ref, &status, 0), ref);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    struct Point {
        GenePass pass;
        std::size_t nGenes;  // kill once the journal holds this many genes of the pass
    };
    const std::vector<Point> points = {{GenePass::kUnique, 2}, {GenePass::kUnique, 25}, {GenePass::kGroup, 1},
                                       {GenePass::kGroup, 3}};
    for (const Point& point : points) {
        SCOPED_TRACE(std::string(point.pass == GenePass::kUnique ? "unique" : "group") + " pass, " +
                     std::to_string(point.nGenes) + " genes");
        const std::string folder = dir.File("killed");
        std::filesystem::remove_all(folder);
        const std::string report = dir.File("resumed.out");
        const pid_t pid = RunMirovel(with({"-o", report, "--threads", "2", "--checkpoint", folder}));
        bool bExited = false;
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                bExited = true;
                break;
            }
            if (ReadLayout(folder + "/journal").Count(point.pass) >= point.nGenes) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(bExited) << "the run ended before it could be killed";
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const JournalLayout killed = ReadLayout(folder + "/journal");
        EXPECT_GE(killed.Count(point.pass), point.nGenes);

        const std::string log = dir.File("resume.txt");
        const pid_t again = fork();
        if (again == 0) {
            if (!freopen(log.c_str(), "w", stderr)) _exit(126);
            std::string program = MIROVEL_CLI_PATH;
            std::vector<std::string> arguments = {program, "design", genePath, "-o", report, "--threads", "3",
                                                  "--checkpoint", folder};
            std::vector<char*> argv;
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        ASSERT_EQ(waitpid(again, &status, 0), again);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadText(log);
        EXPECT_EQ(Body(report), Body(reference));
        const std::string note = "Resuming from " + folder + "/journal: " +
                                 std::to_string(killed.Count(GenePass::kUnique)) + " genes of the unique pass and " +
                                 std::to_string(killed.Count(GenePass::kGroup)) + " of the group pass are done.";
        EXPECT_NE(test::ReadText(log).find(note), std::string::npos) << test::ReadText(log);
    }
}

// The program's refusals: another run's journal exits with status 2 and says what differs, a file
// in the folder's place or a journal that is no journal with status 1; no report is written.
TEST_F(JournalTest, TheProgramRefusesAJournalItCannotUse) {
    const std::string example = std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa";
    const std::string folder = dir.File("ck");
    const auto design = [&](const std::string& arguments, std::string& errors) {
        const std::string log = dir.File("stderr.txt");
        const std::string command = std::string("'") + MIROVEL_CLI_PATH + "' design '" + example + "' -o '" +
                                    dir.File("r.out") + "' --quiet " + arguments + " 2>'" + log + "'";
        const int status = std::system(command.c_str());
        errors = test::ReadText(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string errors;
    ASSERT_EQ(design("--checkpoint '" + folder + "'", errors), 0) << errors;
    std::filesystem::remove(dir.File("r.out"));
    test::WriteText(dir.File("plain"), "a file\n");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--checkpoint '" + folder + "' --probe-length 40", 2,
         "The checkpoint folder " + folder + " holds the journal of another run; it is not used. What differs:\n"
         "  --probe-length: 50 in the journal, 40 now\n"},
        {"--checkpoint '" + dir.File("plain") + "'", 1, "The checkpoint folder " + dir.File("plain") + " cannot be created"},
        {"--checkpoint '" + dir.File("plain") + "/sub'", 1, "The checkpoint folder " + dir.File("plain") + "/sub cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(design(c.arguments, errors), c.status) << errors;
        EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        EXPECT_FALSE(std::filesystem::exists(dir.File("r.out")));
    }
    test::WriteText(folder + "/journal", "not a journal\n");
    EXPECT_EQ(design("--checkpoint '" + folder + "'", errors), 1) << errors;
    EXPECT_NE(errors.find(folder + "/journal cannot be read: it is not a Mirovel checkpoint journal"), std::string::npos)
        << errors;
}

}  // namespace
}  // namespace mirovel
