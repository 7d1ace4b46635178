#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace mirovel
