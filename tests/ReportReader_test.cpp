#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "doc/MirovelDoc.h"
#include "doc/ReportReader.h"
#include "report/AuditFile.h"

namespace mirovel {
namespace {

int SummaryInt(const ReportContents& report, const char* szLabel) { return std::stoi(report.Summary(szLabel)); }

// Every pinned report reads back with as many rows of each kind as its own summary counts.
TEST(ReportReaderTest, PinnedReportsMatchTheirSummaries) {
    for (const char* name : {"genes.fa.screened.out", "genes.fa.exhaustive.out", "genes.fa.sequences-16-30.out"}) {
        SCOPED_TRACE(name);
        ReportContents report;
        ASSERT_EQ(ReadReport(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/" + name, report), "");
        EXPECT_EQ(static_cast<int>(report.UniqueCount()), SummaryInt(report, "N Unique Probes"));
        EXPECT_EQ(static_cast<int>(report.GroupProbeCount()), SummaryInt(report, "N Group Probes"));
        EXPECT_EQ(static_cast<int>(report.vGroups.size()), SummaryInt(report, "N Groups"));
        EXPECT_EQ(static_cast<int>(report.vGenesWithoutProbes.size()), SummaryInt(report, "N Genes without Probes"));
        EXPECT_EQ(report.Parameter("Probe length"), "50");
        EXPECT_EQ(report.Parameter("Percentage of GC content"), "from\t20\tto\t80");
        for (const ReportProbe& probe : report.vProbes) {
            EXPECT_EQ(probe.strSequence.size(), 50u);
            EXPECT_EQ(probe.iLength, 50);
            EXPECT_EQ(probe.bGroup, probe.iGroupIndex > 0);
        }
    }
    // One line of each kind, field by field.
    ReportContents report;
    ASSERT_EQ(ReadReport(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/genes.fa.screened.out", report), "");
    const ReportProbe& unique = report.vProbes.front();
    EXPECT_EQ(unique.strTarget, unique.strGene);
    const ReportProbe& group = report.vProbes[report.UniqueCount()];
    EXPECT_EQ(group.strTarget, "GR_FAMB1");
    EXPECT_EQ(group.strGene, "FAMB1");
    EXPECT_EQ(group.iStart, 218);
    EXPECT_DOUBLE_EQ(group.dSimilarity, 0.54);
    EXPECT_DOUBLE_EQ(group.dFreeEnergy, 9.69);
    EXPECT_EQ(group.iContMatch, 2);
    EXPECT_EQ(group.iGC, 52);
    EXPECT_EQ(group.iTm, 88);
    EXPECT_EQ(report.vGroups[1].vMembers, (std::vector<std::string>{"FAMA1", "FAMA2", "FAMA3"}));
    EXPECT_EQ(report.vGenesWithoutProbes, (std::vector<std::string>{"SHORT1", "SHORT2"}));
}

// A run's report and audit read back as the run's result: the kept probes in report order, and
// one audit row per gene with the counts of vAudit.
TEST(ReportReaderTest, RunReadsBackAsItsResult) {
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    bench::GeneSetShape shape;
    shape.nGenes = 16;
    shape.dFamilyShare = 0.5;
    test::WriteText(genePath, bench::MakeGeneSet(shape) + ">tiny\nACGTACGTAC\n");
    CMirovelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    doc.runOptions.bAudit = true;
    ASSERT_EQ(doc.OnDesign(), DesignOutcome::Completed);

    ReportContents report;
    ASSERT_EQ(ReadReport(doc.OutputPath(), report), "");
    ASSERT_EQ(static_cast<int>(report.UniqueCount()), doc.result.summary.nUniqueProbes);
    ASSERT_EQ(static_cast<int>(report.GroupProbeCount()), doc.result.summary.nGroupProbes);
    ASSERT_GT(doc.result.summary.nGroupProbes, 0);
    std::size_t k = 0;
    for (const ProbeRecord& probe : doc.result.vProbes) {
        if (!probe.bKept) continue;
        const ReportProbe& row = report.vProbes[k++];
        EXPECT_EQ(row.strGene, doc.vGenes[static_cast<std::size_t>(probe.iGene)].strName);
        EXPECT_EQ(row.iStart, probe.iStart + 1);
        EXPECT_EQ(row.iTm, static_cast<int>(probe.dTm));
    }

    std::vector<AuditRow> rows;
    ASSERT_EQ(ParseAuditTable(AuditTable(doc.vGenes, doc, doc.result), rows), "");
    ASSERT_EQ(rows.size(), doc.vGenes.size());
    for (std::size_t g = 0; g < rows.size(); ++g) {
        const GeneAudit& audit = doc.result.vAudit[g];
        EXPECT_EQ(rows[g].strGene, doc.vGenes[g].strName);
        EXPECT_EQ(rows[g].nKeptUnique, audit.nKeptUnique);
        // Every stage but added_sequence, which has a column only in runs with added sequences.
        ASSERT_EQ(rows[g].vRemoved.size(), static_cast<std::size_t>(kAuditStageCount - 2));
        std::size_t column = 0;
        for (int s = 1; s < kAuditStageCount; ++s) {
            if (static_cast<AuditStage>(s) == AuditStage::kAddedSequence) continue;
            EXPECT_EQ(rows[g].vRemoved[column].first, AuditStageName(static_cast<AuditStage>(s)));
            EXPECT_EQ(rows[g].vRemoved[column].second, audit.vRemoved[static_cast<std::size_t>(s)]);
            ++column;
        }
    }
    EXPECT_EQ(rows.back().strStatus, "none");
    EXPECT_EQ(rows.back().strLimitingStage, "too_short");
    EXPECT_TRUE(rows.back().bTooShort);
}

// What is not a whole report is refused with the reason (and the file, when read from one).
TEST(ReportReaderTest, Refusals) {
    const std::string good = test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/genes.fa.screened.out");
    const std::size_t cut = good.find("Begin Summary");
    std::string badNumber = good;
    const std::size_t firstRow = badNumber.find('\n', badNumber.find("GeneID\t")) + 1;
    badNumber[badNumber.find('\t', firstRow) + 1] = 'x';  // the start of the first unique probe
    const struct {
        std::string strText;
        std::string strReason;
    } cases[] = {
        {"", "not a Mirovel report"},
        {"GeneID\tStart\n", "not a Mirovel report"},
        {good.substr(0, cut), "ends before \"End Genes Without Probes\""},
        {badNumber, "line 25: a unique probe line has a field that is not a number"},
    };
    for (const auto& c : cases) {
        ReportContents report;
        const std::string error = ParseReport(c.strText, report);
        EXPECT_NE(error.find(c.strReason), std::string::npos) << error;
    }
    ReportContents report;
    EXPECT_EQ(ReadReport("/nonexistent/r.out", report), "/nonexistent/r.out: No such file or directory");
    std::vector<AuditRow> rows;
    EXPECT_NE(ParseAuditTable("gene\tlength\n", rows).find("not an audit table"), std::string::npos);
    EXPECT_EQ(AuditPathsBeside("a/genes.fa.out"),
              (std::vector<std::string>{"a/genes.fa.out.audit.tsv", "a/genes.fa.audit.tsv"}));
}

}  // namespace
}  // namespace mirovel
