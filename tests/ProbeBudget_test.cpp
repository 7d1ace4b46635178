// What goes on the array: the rounds of a probe budget over genes of 0, 1 and many probes and a
// group, the fill with copies and their ids, the features that stay free, each array format's
// budget, the stderr lines, and the refusals of the command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "report/ProbeBudget.h"
#include "report/ProbeFiles.h"

namespace mirovel {
namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

// Genes A (no probe), B (one probe), C (five), then D and E, covered by one group of three probes;
// F after them with two probes. Probe length 10; every probe of a gene is at its own start.
struct Fixture {
    std::vector<GeneRecord> genes;
    DesignParams params;
    DesignResult result;

    Fixture() {
        params.iProbeLength = 10;
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
            GeneRecord gene;
            gene.strName = name;
            for (int i = 0; i < 200; ++i) gene.vSequence.push_back(static_cast<BaseCode>((i * 7 + name[0]) % 4));
            genes.push_back(gene);
        }
        const auto unique = [&](std::int32_t gene, std::int32_t start) {
            ProbeRecord probe;
            probe.iGene = gene;
            probe.iStart = start;
            probe.bKept = 1;
            result.vProbes.push_back(probe);
        };
        unique(1, 10);                                         // B
        for (int k = 0; k < 5; ++k) unique(2, 100 - 10 * k);   // C, best first: 100, 90, ... 60
        unique(5, 30), unique(5, 50);                          // F
        // One gene's records that are not kept are passed over.
        ProbeRecord dropped;
        dropped.iGene = 2;
        dropped.iStart = 150;
        dropped.bKept = 0;
        result.vProbes.push_back(dropped);
        for (int k = 0; k < 3; ++k) {
            GroupOligo group;
            group.iGene1 = 3;
            group.iY1 = 20 + 10 * k;
            group.bSelected = 1;
            group.iGroup = 0;
            group.vMembers = CMemberList({GroupMember{3, 0, 0, 0, 0.0f}, GroupMember{4, 0, 0, 0, 0.0f}});
            result.vGroupCandidates.push_back(group);
        }
    }
};

// The probe ids and targets of a TSV text, in row order: "ID TARGET START".
std::vector<std::string> Rows(const std::string& tsv) {
    std::vector<std::string> rows;
    const std::vector<std::string> lines = Split(tsv, '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Split(lines[i], '\t');
        rows.push_back(f.at(0) + " " + f.at(2) + " " + f.at(5));
    }
    return rows;
}

std::string WriteTsv(const Fixture& f, const test::CScratchDir& dir, const ProbeBudget& budget, const char* name) {
    EXPECT_EQ(WriteProbeFile(dir.File(name), ProbeFileFormat::Tsv, f.genes, f.params, f.result, budget), "");
    return test::ReadText(dir.File(name));
}

// Every entry's best probe, then every entry's second, ..., entries in file order (the group at D,
// once); the files list the probes taken in report order with the ids they have without a budget.
TEST(ProbeBudgetTest, RoundsTakeEachGenesBestFirst) {
    const Fixture f;
    test::CScratchDir dir;
    ProbeBudget budget;
    budget.nFeatures = 7;
    BudgetOutcome outcome;
    std::vector<ProbeFileRow> rows;
    ASSERT_EQ(KeptProbeRows(f.genes, f.params, f.result, rows), "");
    ASSERT_EQ(rows.size(), 11u);  // B 1, C 5, F 2, the group 3
    const std::vector<ProbeFileRow> taken = BudgetRows(rows, budget, &outcome);
    // Round 1: B1 C1 GR1 F1; round 2: C2 GR2 F2: seven.
    std::vector<std::string> ids;
    for (const ProbeFileRow& row : taken) ids.push_back(row.strId + " " + row.strTarget + " " + std::to_string(row.iStart + 1));
    EXPECT_EQ(ids, (std::vector<std::string>{"MV000001 B 11", "MV000002 C 101", "MV000003 C 91", "MV000007 F 31",
                                             "MV000008 F 51", "MV000009 GR_D 21", "MV000010 GR_D 31"}));
    EXPECT_EQ(outcome.nBudget, 7u);
    EXPECT_EQ(outcome.nDesigned, 11u);
    EXPECT_EQ(outcome.nTaken, 7u);
    EXPECT_EQ(outcome.nCopies, 0u);
    EXPECT_EQ(outcome.nFree, 0u);
    EXPECT_EQ(Rows(WriteTsv(f, dir, budget, "b7.tsv")),
              (std::vector<std::string>{"MV000001 B 11", "MV000002 C 101", "MV000003 C 91", "MV000007 F 31",
                                        "MV000008 F 51", "MV000009 GR_D 21", "MV000010 GR_D 31"}));

    // A budget that ends inside a round: its first entries in file order get the round's probe.
    budget.nFeatures = 6;
    EXPECT_EQ(Rows(WriteTsv(f, dir, budget, "b6.tsv")),
              (std::vector<std::string>{"MV000001 B 11", "MV000002 C 101", "MV000003 C 91", "MV000007 F 31",
                                        "MV000009 GR_D 21", "MV000010 GR_D 31"}));
    budget.nFeatures = 2;
    EXPECT_EQ(Rows(WriteTsv(f, dir, budget, "b2.tsv")), (std::vector<std::string>{"MV000001 B 11", "MV000002 C 101"}));

    // How many genes got 0, 1, 2, ... probes: A none; with 7, B 1, C 2, D and E the group's 2, F 2.
    budget.nFeatures = 7;
    BudgetRows(rows, budget, &outcome);
    EXPECT_EQ(BudgetSummary(outcome, budget, f.genes.size()),
              "Probe budget: 7 features; 7 of 11 probes go to the probe files\n"
              "  probes per gene: 0: 1 gene, 1: 1 gene, 2: 4 genes\n");
}

// A budget at least as large as the design writes exactly the files of no budget; the rest of the
// features stay free, or --fill replicate fills them with copies in the same rounds.
TEST(ProbeBudgetTest, FillWithCopiesOrLeaveFeaturesFree) {
    const Fixture f;
    test::CScratchDir dir;
    const std::string plain = WriteTsv(f, dir, ProbeBudget(), "plain.tsv");
    ProbeBudget budget;
    budget.nFeatures = 11;
    EXPECT_EQ(WriteTsv(f, dir, budget, "exact.tsv"), plain);
    budget.nFeatures = 15;
    EXPECT_EQ(WriteTsv(f, dir, budget, "free.tsv"), plain);
    BudgetOutcome outcome;
    std::vector<ProbeFileRow> rows;
    ASSERT_EQ(KeptProbeRows(f.genes, f.params, f.result, rows), "");
    BudgetRows(rows, budget, &outcome);
    EXPECT_EQ(outcome.nFree, 4u);
    EXPECT_EQ(BudgetSummary(outcome, budget, f.genes.size()),
              "Probe budget: 15 features; 11 of 11 probes go to the probe files\n"
              "  probes per gene: 0: 1 gene, 1: 1 gene, 2: 1 gene, 3: 2 genes, 5: 1 gene\n"
              "  4 features stay free (--fill replicate fills them with copies)\n");

    // Four copies: the second copies of round 1 (B1, C1, GR1, F1).
    budget.eFill = FillMode::kReplicate;
    EXPECT_EQ(Rows(WriteTsv(f, dir, budget, "fill15.tsv")),
              (std::vector<std::string>{"MV000001 B 11", "MV000001_2 B 11", "MV000002 C 101", "MV000002_2 C 101",
                                        "MV000003 C 91", "MV000004 C 81", "MV000005 C 71", "MV000006 C 61",
                                        "MV000007 F 31", "MV000007_2 F 31", "MV000008 F 51", "MV000009 GR_D 21",
                                        "MV000009_2 GR_D 21", "MV000010 GR_D 31", "MV000011 GR_D 41"}));
    BudgetRows(rows, budget, &outcome);
    EXPECT_EQ(outcome.nCopies, 4u);
    EXPECT_EQ(outcome.nFree, 0u);
    EXPECT_EQ(BudgetSummary(outcome, budget, f.genes.size()),
              "Probe budget: 15 features; 11 of 11 probes go to the probe files\n"
              "  probes per gene: 0: 1 gene, 1: 1 gene, 2: 1 gene, 3: 2 genes, 5: 1 gene\n"
              "  4 features hold copies of the probes (--fill replicate)\n");

    // Many copies: 40 features hold every probe three times (33) and 7 fourth copies, B's first.
    budget.nFeatures = 40;
    const std::vector<ProbeFileRow> filled = BudgetRows(rows, budget, &outcome);
    EXPECT_EQ(filled.size(), 40u);
    EXPECT_EQ(outcome.nCopies, 29u);
    int nB = 0, nC5 = 0;
    for (const ProbeFileRow& row : filled) {
        nB += row.strTarget == "B" ? 1 : 0;
        nC5 += row.strTarget == "C" && row.iStart == 60 ? 1 : 0;
    }
    EXPECT_EQ(nB, 4);
    EXPECT_EQ(nC5, 3);

    // Upload files: every copy its own ProbeID, each a valid one.
    ASSERT_EQ(WriteProbeFile(dir.File("order"), ProbeFileFormat::Agilent, f.genes, f.params, f.result, budget), "");
    const std::vector<std::string> lines = Split(test::ReadText(dir.File("order.txt")), '\n');
    ASSERT_EQ(lines.size(), 41u);
    std::vector<std::string> ids;
    static const std::regex rule("[A-Za-z0-9_]{1,15}");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ids.push_back(Split(lines[i], '\t').at(0));
        EXPECT_TRUE(std::regex_match(ids.back(), rule)) << ids.back();
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "MV000001_4"), 1);
}

// The named formats, their budgets and how the command line names them.
TEST(ProbeBudgetTest, EachFormatsBudget) {
    const std::vector<std::pair<const char*, std::size_t>> expected = {
        {"8x15K", 15208}, {"4x44K", 43803}, {"8x60K", 61657}, {"2x105K", 99674},
        {"1x244K", 236381}, {"2x400K", 411056}, {"1x1M", 963261}};
    ASSERT_EQ(ArrayFormats().size(), expected.size());
    std::size_t previous = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const ArrayFormat& format = ArrayFormats()[k];
        EXPECT_STREQ(format.szName, expected[k].first);
        EXPECT_EQ(format.Budget(), expected[k].second);
        EXPECT_LT(format.nControlFeatures, format.nArrayFeatures / 10) << format.szName;
        EXPECT_GT(format.Budget(), previous);
        previous = format.Budget();
        std::string lower = format.szName;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindArrayFormat(lower), &format);
        EXPECT_EQ(FindArrayFormat(format.szName), &format);
    }
    EXPECT_EQ(kArray8x60K.Budget(), 61657u);
    EXPECT_EQ(FindArrayFormat("8x60K")->nArrayFeatures, 62976u);
    EXPECT_EQ(FindArrayFormat("8x61K"), nullptr);
    EXPECT_EQ(FindArrayFormat(""), nullptr);
    EXPECT_EQ(ArrayFormatNames(), "8x15K, 4x44K, 8x60K, 2x105K, 1x244K, 2x400K, 1x1M");
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs `mirovel design` with arguments; its exit status, and its stderr in errors.
int Design(const std::string& arguments, std::string& errors) {
    test::CScratchDir logs;
    const std::string log = logs.File("stderr.txt");
    const std::string command = Quoted(MIROVEL_CLI_PATH) + " design " + arguments + " 2>" + Quoted(log);
    const int status = std::system(command.c_str());
    errors = test::ReadText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Refusals come before any work, with exit status 2 and no report.
TEST(ProbeBudgetCommandTest, RefusalsAreUsageErrors) {
    test::CScratchDir dir;
    const std::string genes = Quoted(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa");
    const std::string out = " -o " + Quoted(dir.File("r.out")) + " --probes " + Quoted(dir.File("p.tsv"));
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--array 8x61K", "--array 8x61K: not a known array format; give one of 8x15K, 4x44K, 8x60K, 2x105K, 1x244K, "
                          "2x400K, 1x1M, or the number of features with --probe-budget.\n"},
        {"--probe-budget 0", "--probe-budget 0: give the number of features, a whole number of 1 or more.\n"},
        {"--probe-budget -5", "--probe-budget -5: give the number of features, a whole number of 1 or more.\n"},
        {"--probe-budget many", "--probe-budget many: give the number of features, a whole number of 1 or more.\n"},
        {"--probe-budget 100 --array 8x60K",
         "--probe-budget and --array exclude each other: give the number of features or the format.\n"},
        {"--fill replicate", "--fill replicate needs a budget: give --probe-budget or --array.\n"},
        {"--array 8x60K --fill twice", "--fill twice: give replicate.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(Design(genes + out + " " + c.arguments, errors), 2);
        EXPECT_EQ(errors, c.message);
        EXPECT_TRUE(test::FolderEntries(dir.Path()).empty());
    }
}

// --array and --fill on a real run: the files hold the budget, stderr says what went where, and
// the report is the one of a run without them.
TEST(ProbeBudgetCommandTest, ArrayBudgetShapesOnlyTheProbeFiles) {
    test::CScratchDir dir;
    const std::string genes = Quoted(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa");
    std::string errors;
    ASSERT_EQ(Design(genes + " --threads 2 --quiet -o " + Quoted(dir.File("plain.out")) + " --probes " +
                         Quoted(dir.File("plain.tsv")),
                     errors),
              0);
    ASSERT_EQ(Design(genes + " --threads 2 -o " + Quoted(dir.File("upload.out")) + " --probes " +
                         Quoted(dir.File("array")) + " --probes-format agilent --array 8x15K --fill replicate --quiet",
                     errors),
              0);
    EXPECT_EQ(Split(test::ReadText(dir.File("array.txt")), '\n').size(), 15208u + 1);
    ASSERT_EQ(Design(genes + " --threads 2 -o " + Quoted(dir.File("array.out")) + " --probes " +
                         Quoted(dir.File("array.tsv")) + " --array 8x15K --fill replicate",
                     errors),
              0);
    EXPECT_EQ(test::WithoutTimes(test::ReadText(dir.File("array.out"))),
              test::WithoutTimes(test::ReadText(dir.File("plain.out"))));
    EXPECT_EQ(Split(test::ReadText(dir.File("array.tsv")), '\n').size(), 15208u + 1);
    EXPECT_NE(errors.find("Probe budget: 15208 features (8x15K); 500 of 500 probes go to the probe files\n"
                          "  probes per gene: 0: 2 genes, 20: 28 genes\n"
                          "  14708 features hold copies of the probes (--fill replicate)\n"),
              std::string::npos)
        << errors;

    // A budget below the design: the first rounds only.
    ASSERT_EQ(Design(genes + " --threads 2 -o " + Quoted(dir.File("small.out")) + " --probes " +
                         Quoted(dir.File("small.tsv")) + " --probe-budget 60",
                     errors),
              0);
    EXPECT_EQ(Split(test::ReadText(dir.File("small.tsv")), '\n').size(), 61u);
    EXPECT_NE(errors.find("Probe budget: 60 features; 60 of 500 probes go to the probe files\n"), std::string::npos)
        << errors;
}

}  // namespace
}  // namespace mirovel
