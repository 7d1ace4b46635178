// A design run without a report and the report written from it later (what the Python module
// does): the same report as the Design command's, nothing on disk before it is asked for, and a
// stopped run that keeps the previous result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "core/Platform.h"
#include "core/StopFlag.h"
#include "doc/MirovelDoc.h"

namespace mirovel {
namespace {

TEST(DesignWithoutReportTest, ReportWrittenLaterEqualsTheDesignCommands) {
    test::CScratchDir dir;
    const std::string genePath = dir.File("genes.fa");
    bench::GeneSetShape shape;
    shape.nGenes = 16;
    shape.dFamilyShare = 0.5;
    test::WriteText(genePath, bench::MakeGeneSet(shape) + ">tiny\nACGTACGTAC\n");

    CMirovelDoc command;
    ASSERT_TRUE(command.OnOpenDocument(genePath));
    ASSERT_EQ(command.OnDesign(), DesignOutcome::Completed);
    ASSERT_GT(command.result.summary.nGroupProbes, 0);

    CMirovelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(genePath));
    doc.strOutputOverride = dir.File("never.out");
    ASSERT_EQ(doc.RunWithoutReport(), DesignOutcome::Completed);
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out"}));
    EXPECT_EQ(doc.iCurrentGene, static_cast<int>(doc.vGenes.size()) + 1);

    ASSERT_EQ(doc.WriteReport(dir.File("later.out")), "");
    EXPECT_EQ(test::WithoutTimes(test::ReadText(dir.File("later.out"))),
              test::WithoutTimes(test::ReadText(command.OutputPath())));

    const std::string failure = doc.WriteReport(dir.File("missing/r.out"));
    EXPECT_NE(failure.find(dir.File("missing/r.out")), std::string::npos) << failure;

    // A stopped run keeps the result of the last one; nothing is written.
    StopFlag stop{true};
    doc.runOptions.pStop = &stop;
    const int nProbes = doc.result.summary.nProbes;
    EXPECT_EQ(doc.RunWithoutReport(), DesignOutcome::Stopped);
    EXPECT_EQ(doc.result.summary.nProbes, nProbes);
    EXPECT_EQ(test::FolderEntries(dir.Path()), (std::vector<std::string>{"genes.fa", "genes.fa.out", "later.out"}));
}

TEST(DesignWithoutReportTest, NoGenesIsRefusedWithTheDocumentsMessage) {
    struct CLastMessage final : CPlatform {
        void MessageBox(const std::string& strText) override { strLast = strText; }
        void RefreshViews(int) override {}
        void Trace(const std::string&) override {}
        std::string strLast;
    } platform;
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    EXPECT_EQ(doc.RunWithoutReport(), DesignOutcome::NoGenes);
    EXPECT_EQ(platform.strLast, "No Valid Gene File Loaded.");
}

}  // namespace
}  // namespace mirovel
