// Whole reports of the command-line program on the bundled example, compared line for line with
// stored copies under tests/data/ (time lines blanked). Any change in what the program writes,
// intended or not, shows up here; when the change is intended, regenerate the stored copies with
// scripts/pin_reports.sh and review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace mirovel {
namespace {

struct PinnedCase {
    const char* name;     // test name suffix
    const char* options;  // added to the fixed options of every run
    const char* stored;   // file under tests/data/
};

// Keep in step with the cases of scripts/pin_reports.sh.
const PinnedCase kPinnedCases[] = {
    {"Screened", "", "genes.fa.screened.out"},
    {"Exhaustive", "--optimal", "genes.fa.exhaustive.out"},
    // The tail of the example: a family close enough to form a group, one too far apart, genes
    // that share a domain, a gene with unknown bases and the two genes too short for probes; the
    // genes before it stay in as non-targets.
    {"SequenceRange", "--sequences 16 30", "genes.fa.sequences-16-30.out"},
};

// Names the case in test listings (CTest shows it) instead of the struct's bytes.
void PrintTo(const PinnedCase& pinned, std::ostream* os) { *os << pinned.stored; }

// One argument for /bin/sh, whatever characters the path holds.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Lines split at '\n' only, so that a line keeps its '\r' and a missing final newline shows.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// A line with its control characters spelt out, so that '\r' and tabs are visible.
std::string Visible(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

class PinnedReport : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedReport, MatchesStoredCopy) {
    const PinnedCase& pinned = GetParam();
    const std::string storedPath = std::string(MIROVEL_SOURCE_DIR) + "/tests/data/" + pinned.stored;
    ASSERT_TRUE(std::filesystem::is_regular_file(storedPath))
        << storedPath << " is missing; scripts/pin_reports.sh writes it";

    test::CScratchDir scratch;
    const std::string reportPath = scratch.File("report.out");
    const std::string logPath = scratch.File("log.txt");
    // Run from the source folder with a relative gene-file path: the report names the path as
    // given, and the stored copies must not depend on where the sources are checked out.
    const std::string command = "cd " + ShellQuoted(MIROVEL_SOURCE_DIR) + " && " +
                                ShellQuoted(MIROVEL_CLI_PATH) + " design examples/genes.fa -o " +
                                ShellQuoted(reportPath) + " --quiet --threads 2 " + pinned.options;
    const int status = std::system((command + " >" + ShellQuoted(logPath) + " 2>&1").c_str());
    ASSERT_EQ(status, 0) << command << "\n" << test::ReadText(logPath);

    const std::vector<std::string> expected = SplitLines(test::ReadText(storedPath));
    const std::vector<std::string> actual = SplitLines(test::WithoutTimes(test::ReadText(reportPath)));
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const bool inExpected = i < expected.size(), inActual = i < actual.size();
        if (inExpected && inActual && expected[i] == actual[i]) continue;
        FAIL() << "report differs from " << storedPath << " at line " << i + 1 << "\n"
               << "  stored: " << (inExpected ? Visible(expected[i]) : "<end of file>") << "\n"
               << "  actual: " << (inActual ? Visible(actual[i]) : "<end of file>") << "\n"
               << "  command: " << command << "\n"
               << "If the change is intended, run scripts/pin_reports.sh and review the diff.";
    }
}

INSTANTIATE_TEST_SUITE_P(GenesFa, PinnedReport, ::testing::ValuesIn(kPinnedCases),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirovel
