#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "core/Platform.h"
#include "input/GeneFile.h"
#include "report/AuditFile.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

DesignResult AuditedRun(const std::vector<GeneRecord>& genes, const DesignParams& params, int iThreads = 1) {
    RunOptions options;
    options.iThreads = iThreads;
    options.bAudit = true;
    CSilentPlatform platform;
    return RunDesign(genes, params, options, platform);
}

int RemovedInAll(const GeneAudit& audit) {
    return std::accumulate(audit.vRemoved.begin(), audit.vRemoved.end(), 0);
}

std::vector<GeneRecord> ExampleGenes() {
    std::vector<GeneRecord> genes;
    EXPECT_TRUE(ReadGeneFile(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa", genes));
    return genes;
}

std::vector<GeneRecord> GeneratedGenes(int nGenes) {
    bench::GeneSetShape shape;
    shape.nGenes = nGenes;
    std::istringstream in(bench::MakeGeneSet(shape));
    return ParseGeneStream(in);
}

// Every position examined is removed at exactly one stage or kept, on every row; the counts agree
// with the result (kept probes, probe flags), are the same for any thread count, and the audit
// changes nothing else of the design.
TEST(AuditTest, FunnelAddsUpAndMatchesTheResult) {
    struct Case {
        const char* what;
        std::vector<GeneRecord> genes;
        bool bOptimal;
        bool bRange;
    };
    const std::vector<Case> cases = {
        {"example, screened", ExampleGenes(), false, false},
        {"example, exhaustive", ExampleGenes(), true, false},
        {"example, genes 5 to 20", ExampleGenes(), false, true},
        {"generated, screened", GeneratedGenes(30), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignParams params;
        params.bOptimal = c.bOptimal ? 1 : 0;
        if (c.bRange) {
            params.bAllSequences = 0;
            params.iFirstSequence = 5;
            params.iLastSequence = 20;
        }
        const DesignResult result = AuditedRun(c.genes, params);
        ASSERT_EQ(result.vAudit.size(), c.genes.size());
        int nKept = 0;
        for (std::size_t g = 0; g < c.genes.size(); ++g) {
            const GeneAudit& audit = result.vAudit[g];
            EXPECT_EQ(RemovedInAll(audit) + audit.nKeptUnique, audit.nCandidates) << c.genes[g].strName;
            const bool bInRange = !c.bRange || (g >= 4 && g < 20);
            const int n = static_cast<int>(c.genes[g].vSequence.size());
            EXPECT_EQ(audit.nCandidates, bInRange ? std::max(n - params.iProbeLength, 0) : 0) << c.genes[g].strName;
            EXPECT_EQ(audit.bTooShort != 0, bInRange && n <= params.iProbeLength) << c.genes[g].strName;
            EXPECT_EQ(audit.nKeptUnique > 0, (result.vbyProbeFlags[g] & kHasUniqueProbe) != 0) << c.genes[g].strName;
            nKept += audit.nKeptUnique;
        }
        EXPECT_EQ(nKept, result.summary.nUniqueProbes);

        // Two threads: the same counts; without the audit: the same design.
        const DesignResult threaded = AuditedRun(c.genes, params, 2);
        for (std::size_t g = 0; g < c.genes.size(); ++g) {
            EXPECT_EQ(threaded.vAudit[g].vRemoved, result.vAudit[g].vRemoved) << c.genes[g].strName;
            EXPECT_EQ(threaded.vAudit[g].iClosestGene, result.vAudit[g].iClosestGene) << c.genes[g].strName;
        }
        RunOptions plain;
        CSilentPlatform platform;
        const DesignResult unaudited = RunDesign(c.genes, params, plain, platform);
        EXPECT_TRUE(unaudited.vAudit.empty());
        ASSERT_EQ(unaudited.vProbes.size(), result.vProbes.size());
        for (std::size_t i = 0; i < result.vProbes.size(); ++i) {
            EXPECT_EQ(unaudited.vProbes[i].iStart, result.vProbes[i].iStart);
            EXPECT_EQ(unaudited.vProbes[i].bKept, result.vProbes[i].bKept);
        }
        EXPECT_EQ(unaudited.vbyProbeFlags, result.vbyProbeFlags);
    }
}

// Stages after the filters, each made to remove everything the stages before it let through: the
// rest of the candidates lands in that stage, and the gene that limited them is named.
TEST(AuditTest, EachLaterStageTakesWhatReachesIt) {
    const std::vector<BaseCode> a = test::RandomBases(400, 7);
    const std::vector<BaseCode> b = test::RandomBases(400, 8);
    struct Case {
        const char* what;
        bool bTwin;  // gene 1 is a copy of gene 0
        void (*tune)(DesignParams&);
        AuditStage stage;  // where the rest must land; kNone: kept
        int nKept;         // kept probes of gene 0 (-1: any)
    };
    const std::vector<Case> cases = {
        {"a twin is too similar", true, [](DesignParams&) {}, AuditStage::kSimilarity, 0},
        {"every duplex too stable", false, [](DesignParams& p) { p.dMinFreeEnergy = 1000; }, AuditStage::kFreeEnergy, 0},
        {"no Tm in the bounds", false,
         [](DesignParams& p) {
             p.bTmBestRange = 0;
             p.dMinTm = 300;
             p.dMaxTm = 400;
         },
         AuditStage::kTmWindow, 0},
        {"three per gene, no spacing", false,
         [](DesignParams& p) {
             p.iMaxProbeSimilarity = 100;
             p.iMaxProbesPerTarget = 3;
             p.bTmBestRange = 0;
             p.dMinTm = 0;
             p.dMaxTm = 200;
         },
         AuditStage::kPerTargetCap, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GeneRecord> genes(2);
        genes[0].strName = "A";
        genes[0].vSequence = a;
        genes[1].strName = "B";
        genes[1].vSequence = c.bTwin ? a : b;
        DesignParams params;
        params.iContMatchLimit = params.iProbeLength + 1;  // no window holds a shared stretch this long
        params.bClusterGroups = 0;
        c.tune(params);
        for (const bool bOptimal : {false, true}) {
            params.bOptimal = bOptimal ? 1 : 0;
            const GeneAudit audit = AuditedRun(genes, params).vAudit[0];
            int nFiltered = 0;
            for (int s = 1; s <= static_cast<int>(AuditStage::kContiguousMatch); ++s)
                nFiltered += audit.vRemoved[static_cast<std::size_t>(s)];
            EXPECT_EQ(audit.Removed(AuditStage::kContiguousMatch), 0);
            EXPECT_EQ(audit.nKeptUnique, c.nKept);
            EXPECT_EQ(audit.Removed(c.stage), audit.nCandidates - nFiltered - audit.nKeptUnique);
            EXPECT_GT(audit.Removed(c.stage), 0);
            if (c.stage == AuditStage::kSimilarity || c.stage == AuditStage::kFreeEnergy) {
                EXPECT_EQ(audit.iClosestGene, 1);
                EXPECT_EQ(audit.nClosestGeneCount, audit.Removed(c.stage));
            }
        }
    }
}

// The table: a header and one row per gene in file order, the statuses, a gene outside the range,
// a group's name and probes, and the stage that limited a gene without probes.
TEST(AuditTest, TableRowsAndVerdicts) {
    const std::vector<GeneRecord> genes = ExampleGenes();
    DesignParams params;
    params.bAllSequences = 0;
    params.iFirstSequence = 1;
    params.iLastSequence = static_cast<std::int32_t>(genes.size()) - 1;
    const DesignResult result = AuditedRun(genes, params);
    const std::string table = AuditTable(genes, params, result);

    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "gene\tlength\tstatus\tcandidates\ttoo_short\tcomposition\tunknown_base\tbase_run\trepeated_word\t"
              "contiguous_match\tsimilarity\tfree_energy\ttm_window\tspacing\tper_target_cap\tkept_unique\tgroup\t"
              "group_probes\tclosest_gene\tlimiting_stage");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        if (!line.empty() && line.back() == '\t') fields.push_back("");
        ASSERT_EQ(fields.size(), 20u) << line;
        rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), genes.size());
    const std::vector<GeneVerdict> verdicts = GeneVerdicts(genes, params, result);
    int nGroupRows = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const std::vector<std::string>& row = rows[g];
        EXPECT_EQ(row[0], genes[g].strName);
        EXPECT_EQ(row[1], std::to_string(genes[g].vSequence.size()));
        const std::uint8_t flags = result.vbyProbeFlags[g];
        const std::string expected = (flags & kHasUniqueProbe)   ? "unique"
                                     : (flags & kHasGroupProbe)  ? "group"
                                     : g + 1 == genes.size()     ? "not_designed"
                                                                 : "none";
        EXPECT_EQ(row[2], expected) << genes[g].strName;
        if (row[2] == "group") {
            ++nGroupRows;
            EXPECT_EQ(row[16].rfind("GR_", 0), 0u);
            EXPECT_GT(std::stoi(row[17]), 0);
        }
        if (row[2] == "none") {
            EXPECT_FALSE(row[19].empty());
            EXPECT_EQ(row[19], verdicts[g].strLimitingStage);
        } else {
            EXPECT_TRUE(row[19].empty());
        }
    }
    EXPECT_GT(nGroupRows, 0);  // the example's families form groups
    EXPECT_EQ(rows.back()[3], "0");  // the gene outside the range examined nothing
}

}  // namespace
}  // namespace mirovel

namespace mirovel {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the command-line program with arguments; its exit status, stderr in errors.
int RunCli(const std::string& arguments, std::string& errors) {
    test::CScratchDir logs;
    const std::string log = logs.File("stderr.txt");
    const int status = std::system((Quoted(MIROVEL_CLI_PATH) + " " + arguments + " 2>" + Quoted(log)).c_str());
    errors = test::ReadText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the command line: the audit and the summary of a run; an audit path that cannot be written
// is refused before the design with the path and the reason, exit status 1, files untouched.
TEST(AuditCommandTest, AuditSummaryAndRefusal) {
    test::CScratchDir dir;
    const std::string genes = dir.File("genes.fa");
    test::WriteText(genes, test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    std::string errors;
    ASSERT_EQ(RunCli("design " + Quoted(genes) + " --threads 2 --audit " + Quoted(dir.File("audit.tsv")), errors), 0)
        << errors;
    EXPECT_NE(errors.find("Summary: 23 genes with unique probes, 5 covered by groups, 2 without probes"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("limited most by: too_short (2 genes)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("report: " + genes + ".out"), std::string::npos) << errors;
    const std::string audit = test::ReadText(dir.File("audit.tsv"));
    EXPECT_EQ(std::count(audit.begin(), audit.end(), '\n'), 31);

    test::WriteText(genes + ".out", "previous report\n");
    const std::string missing = dir.File("no-such-folder/audit.tsv");
    EXPECT_EQ(RunCli("design " + Quoted(genes) + " --quiet --audit " + Quoted(missing), errors), 1);
    EXPECT_NE(errors.find(missing + ": No such file or directory"), std::string::npos) << errors;
    EXPECT_EQ(test::ReadText(genes + ".out"), "previous report\n");
    EXPECT_EQ(test::ReadText(dir.File("audit.tsv")), audit);

    EXPECT_EQ(RunCli("design " + Quoted(genes) + " --probes " + Quoted(dir.File("probes.xyz")), errors), 2);
    EXPECT_NE(errors.find("the format is not known"), std::string::npos) << errors;
}

}  // namespace
}  // namespace mirovel
