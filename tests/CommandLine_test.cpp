#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"

namespace mirovel {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs `mirovel design` with arguments (and standard input from stdinPath when given); its exit
// status, and its stderr in errors.
int Design(const std::string& arguments, std::string& errors, const std::string& stdinPath = "") {
    test::CScratchDir logs;
    const std::string log = logs.File("stderr.txt");
    std::string command = Quoted(MIROVEL_CLI_PATH) + " design " + arguments + " --quiet 2>" + Quoted(log);
    if (!stdinPath.empty()) command += " <" + Quoted(stdinPath);
    const int status = std::system(command.c_str());
    errors = test::ReadText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Body(const std::string& report) {
    std::string body;
    std::size_t at = 0;
    while (at < report.size()) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.rfind("Input file name\t", 0) != 0) body += line;
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return test::WithoutTimes(body);
}

// Every refusal of the command line: the established message (where one exists), the file and the
// reason, the exit status, and the previous report left as it was.
TEST(CommandLineTest, RefusalsNameTheFileAndTheReason) {
    test::CScratchDir dir;
    const std::string example = test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa");
    const std::string genes = dir.File("genes.fa");
    test::WriteText(genes, example);
    test::WriteText(dir.File("empty.fa"), "");
    test::WriteText(dir.File("notes.txt"), "just some words\n");
    test::WriteText(dir.File("binary.fa"), std::string("\x01\x02\x03>x\nACGT\n", 10));
    test::WriteText(dir.File("damaged.fa.gz"), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
    ASSERT_EQ(mkdir(dir.File("folder.fa").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("out-folder").c_str(), 0755), 0);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Quoted(dir.File("missing.fa")), 1, "File Open Failed: " + dir.File("missing.fa") + ": No such file or directory"},
        {Quoted(dir.File("folder.fa")), 1, "File Open Failed: " + dir.File("folder.fa") + " is a directory"},
        {Quoted(dir.File("empty.fa")), 1, "No Valid Gene File Loaded.: " + dir.File("empty.fa") + " is empty"},
        {Quoted(dir.File("notes.txt")), 1,
         "No Valid Gene File Loaded.: " + dir.File("notes.txt") + " has no line starting with '>' (is it FASTA?)"},
        {Quoted(dir.File("binary.fa")), 1, "File Open Failed: " + dir.File("binary.fa") + " holds binary data at byte 1"},
        {Quoted(dir.File("damaged.fa.gz")), 1,
         "File Open Failed: " + dir.File("damaged.fa.gz") + " is compressed but damaged (unexpected end of file)"},
        {Quoted(genes) + " -o " + Quoted(dir.File("no-folder/r.out")), 1,
         "Output File Creation Failed.: " + dir.File("no-folder/r.out") + ": No such file or directory"},
        {Quoted(genes) + " -o " + Quoted(dir.File("out-folder")), 1,
         "Output File Creation Failed.: " + dir.File("out-folder") + ": Is a directory"},
        {Quoted(genes) + " --background " + Quoted(dir.File("missing.fa")), 1,
         "File Open Failed: " + dir.File("missing.fa") + ": No such file or directory"},
        {"-", 2, "The gene file is read from standard input: give the report's path with -o."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        test::WriteText(genes + ".out", "previous report\n");
        std::string errors;
        EXPECT_EQ(Design(c.arguments, errors, genes), c.status) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(test::ReadText(genes + ".out"), "previous report\n");
    }
}

// A gzip file, and the same genes from standard input, give the plain file's report.
TEST(CommandLineTest, CompressedAndStandardInputGiveThePlainReport) {
    test::CScratchDir dir;
    const std::string genes = dir.File("genes.fa");
    test::WriteText(genes, test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    ASSERT_EQ(std::system(("gzip -c " + Quoted(genes) + " >" + Quoted(genes + ".gz")).c_str()), 0);
    std::string errors;
    ASSERT_EQ(Design(Quoted(genes) + " -o " + Quoted(dir.File("plain.out")), errors), 0) << errors;
    ASSERT_EQ(Design(Quoted(genes + ".gz") + " -o " + Quoted(dir.File("gz.out")), errors), 0) << errors;
    ASSERT_EQ(Design("- -o " + Quoted(dir.File("stdin.out")), errors, genes + ".gz"), 0) << errors;
    const std::string plain = Body(test::ReadText(dir.File("plain.out")));
    EXPECT_EQ(Body(test::ReadText(dir.File("gz.out"))), plain);
    EXPECT_EQ(Body(test::ReadText(dir.File("stdin.out"))), plain);
    EXPECT_NE(test::ReadText(dir.File("stdin.out")).find("Input file name\t-\r\n"), std::string::npos);
}

// Options that wrap or contradict each other, and outputs that name an input, are refused with the
// option or both files named, exit status 2, before anything is written.
TEST(CommandLineTest, OptionsAndPathsRefusedBeforeAnyWork) {
    test::CScratchDir dir;
    const std::string genes = dir.File("genes.fa");
    test::WriteText(genes, test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    const std::string background = dir.File("other.fa");
    test::WriteText(background, ">bg\nACGTTGCAACGTTGCAACGTAAACCCGGGTTTACGATCGATCGGATC\n");
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(genes.c_str(), dir.File("link.fa").c_str()), 0);
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string g = Quoted(genes);
    const std::vector<Case> cases = {
        {g + " --sequences 1 3000000000",
         "--sequences 1 3000000000: Please enter sequences from 1 to 2147483647, the first not after the last."},
        {g + " --sequences 100 200",
         "--sequences 100 200: Please enter sequences from 1 to 30, the first not after the last (the gene file has "
         "30 genes)."},
        {g + " --sequences 25 40", "--sequences 25 40: Please enter sequences from 1 to 30"},
        {g + " --sequences 0 0", "--sequences 0 0: Please enter sequences from 1 to 2147483647"},
        {g + " --sequences 5 2", "--sequences 5 2: Please enter sequences from 1 to 2147483647"},
        {g + " --absolute 95 85", "--absolute 95 85: Please enter melting temperatures with the lower bound not above"},
        {g + " --gc-content 80 20", "--gc-content 80 20: give FROM not above TO, both from 0 to 100."},
        {g + " --minimum-of-maximum-contiguous-match-to-sequences 4294967295",
         "--minimum-of-maximum-contiguous-match-to-sequences: Please enter an integer between 0 and 128."},
        {g + " --free-energy-best 1e300", "--free-energy-best: Please enter a number between -1000 and 1000."},
        {g + " --threads -1", "--threads: give a number of threads from 1 to 1024 (0: all cores), not -1"},
        {g + " --threads 5000", "give a number of threads from 1 to 1024"},
        // Outputs that are inputs, by identity: the same path, a link, another spelling of the folder.
        {g + " -o " + g, "The report " + genes + " is the gene file " + genes + ": give the report another path."},
        {g + " -o " + Quoted(dir.File("link.fa")), "The report " + dir.File("link.fa") + " is the gene file " + genes},
        {Quoted(dir.File("link.fa")) + " -o " + Quoted(dir.File("sub/../genes.fa")),
         "The report " + dir.File("sub/../genes.fa") + " is the gene file " + dir.File("link.fa")},
        {g + " --background " + Quoted(background) + " --audit " + Quoted(background),
         "The audit " + background + " is the background file " + background},
        {g + " --probes " + Quoted(dir.File("./genes.fa")) + " --probes-format fasta",
         "The probe file " + dir.File("./genes.fa") + " is the gene file"},
    };
    const std::string geneText = test::ReadText(genes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        test::WriteText(genes + ".out", "previous report\n");
        std::string errors;
        EXPECT_EQ(Design(c.arguments, errors), 2) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(test::ReadText(genes + ".out"), "previous report\n");
        EXPECT_EQ(test::ReadText(genes), geneText);
        EXPECT_EQ(test::ReadText(background).substr(0, 4), ">bg\n");
    }
    // The check command's table is refused in place of its probe file.
    const std::string probes = dir.File("probes.fa");
    test::WriteText(probes, ">p target=MIR001\nACGTACGTACGTACGTACGT\n");
    const std::string log = dir.File("check.txt");
    const int status = std::system((Quoted(MIROVEL_CLI_PATH) + " check " + Quoted(probes) + " " + g + " -o " +
                                    Quoted(dir.File("./probes.fa")) + " 2>" + Quoted(log))
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(test::ReadText(log).find("The check table " + dir.File("./probes.fa") + " is the probe file " + probes),
              std::string::npos)
        << test::ReadText(log);
    EXPECT_EQ(test::ReadText(probes).substr(0, 3), ">p ");
    // The edges of the allowed ranges run.
    std::string errors;
    EXPECT_EQ(Design(g + " --sequences 30 30 --threads 1024 -o " + Quoted(dir.File("edge.out")), errors), 0) << errors;
}

// `mirovel tm` says when a sequence is too short for its formula, and still prints the value.
TEST(CommandLineTest, TmNotesSequencesTooShortForTheFormula) {
    test::CScratchDir dir;
    const std::string command = Quoted(MIROVEL_CLI_PATH) + " tm A ACGTACGTAC >" + Quoted(dir.File("out.txt")) + " 2>" +
                                Quoted(dir.File("err.txt"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test::ReadText(dir.File("out.txt")).size(), std::string("-482.16\n42.94\n").size());
    const std::string errors = test::ReadText(dir.File("err.txt"));
    EXPECT_NE(errors.find("tm: A has 1 base; the nearest-neighbour formula holds for 8 bases or more"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("ACGTACGTAC"), std::string::npos) << errors;
}

// A child `mirovel design` with stderr on a pipe.
struct Child {
    pid_t pid = -1;
    int iStderr = -1;
};

Child StartDesign(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv = {const_cast<char*>(MIROVEL_CLI_PATH), const_cast<char*>("design")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MIROVEL_CLI_PATH, argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Reads the child's stderr until the first line ends (true) or the pipe closes (false).
bool WaitForLine(const Child& child, std::string& text) {
    char c = 0;
    while (read(child.iStderr, &c, 1) == 1) {
        text += c;
        if (c == '\n') return true;
    }
    return false;
}

// Reads the rest of the child's stderr and waits for it; its exit status (-1 if killed).
int Finish(const Child& child, std::string& text) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(child.iStderr, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(child.iStderr);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string GeneratedGenes(const test::CScratchDir& dir, int nGenes) {
    const std::string path = dir.File("many.fa");
    bench::GeneSetShape shape;
    shape.nGenes = nGenes;
    test::WriteText(path, bench::MakeGeneSet(shape));
    return path;
}

// Two runs writing one report at the same time: one whole report, one run's, and each exit status
// says what happened to its own (0: this run's report is in place, 1: another run's came first).
TEST(CommandLineTest, TwoRunsWritingOneReportLeaveOneWholeReport) {
    test::CScratchDir dir;
    const std::string genes = GeneratedGenes(dir, 40);
    // Each run's report alone, for comparison; the two differ in probe length.
    const std::vector<std::string> lengths = {"40", "50"};
    std::vector<std::string> alone;
    for (const std::string& length : lengths) {
        std::string errors;
        const std::string out = dir.File("alone-" + length + ".out");
        ASSERT_EQ(Design(Quoted(genes) + " --threads 1 --probe-length " + length + " -o " + Quoted(out), errors), 0)
            << errors;
        alone.push_back(Body(test::ReadText(out)));
    }
    ASSERT_NE(alone[0], alone[1]);
    const std::string shared = dir.File("shared.out");
    std::vector<Child> children;
    for (const std::string& length : lengths)
        children.push_back(StartDesign({genes, "--threads", "1", "--quiet", "--probe-length", length, "-o", shared}));
    std::vector<int> status;
    std::vector<std::string> errors(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) status.push_back(Finish(children[i], errors[i]));
    const std::string body = Body(test::ReadText(shared));
    const int kept = body == alone[0] ? 0 : body == alone[1] ? 1 : -1;
    ASSERT_NE(kept, -1) << "the report is neither run's";
    EXPECT_EQ(status[static_cast<std::size_t>(kept)], 0) << errors[static_cast<std::size_t>(kept)];
    const std::size_t other = 1 - static_cast<std::size_t>(kept);
    // The other run either finished first and was replaced by a run that started after it, or
    // failed and says so.
    if (status[other] != 0) {
        EXPECT_EQ(status[other], 1);
        EXPECT_NE(errors[other].find(shared + " was written by another run while this one ran"), std::string::npos)
            << errors[other];
    }
    EXPECT_EQ(test::FolderEntries(dir.Path()),
              (std::vector<std::string>{"alone-40.out", "alone-50.out", "many.fa", "shared.out"}));
}

// SIGINT or SIGTERM during a design: one line, status 130 or 143, and the report either as it was
// or whole, never a temporary file left (also where the file system has no unnamed files).
TEST(CommandLineTest, InterruptedRunLeavesNoTemporaryFile) {
    test::CScratchDir dir;
    const std::string genes = GeneratedGenes(dir, 60);
    const std::string report = dir.File("r.out");
    struct Case {
        int iSignal;
        const char* szTemp;  // MIROVEL_REPORT_TEMP
    };
    for (const Case& c : {Case{SIGINT, "named"}, Case{SIGTERM, "named"}, Case{SIGINT, "unnamed"}}) {
        SCOPED_TRACE(std::string(strsignal(c.iSignal)) + " " + c.szTemp);
        test::WriteText(report, "previous report\n");
        const Child child =
            StartDesign({genes, "--threads", "1", "-o", report}, {std::string("MIROVEL_REPORT_TEMP=") + c.szTemp});
        ASSERT_GT(child.pid, 0);
        std::string text;
        // The first progress line: the design is under way.
        ASSERT_TRUE(WaitForLine(child, text)) << text;
        kill(child.pid, c.iSignal);
        const int status = Finish(child, text);
        EXPECT_EQ(status, 128 + c.iSignal) << text;
        const std::string stopped = std::string("Design stopped by ") + (c.iSignal == SIGINT ? "SIGINT" : "SIGTERM");
        ASSERT_NE(text.find(stopped), std::string::npos) << text;
        EXPECT_EQ(text.find('\n', text.find(stopped)), text.size() - 1) << "one line, the last: " << text;
        const std::string left = test::ReadText(report);
        if (left != "previous report\n") {
            // Stopped once the report was being written: the whole new report, to its last line.
            EXPECT_EQ(left.rfind("Veltrix Output File\r\n", 0), 0u);
            const std::string end = "End Genes Without Probes\r\n\r\n";
            EXPECT_EQ(left.size() >= end.size() ? left.substr(left.size() - end.size()) : left, end);
        }
        EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"many.fa", "r.out"}));
    }
}

}  // namespace
}  // namespace mirovel
