// A background set of non-targets: genes that every specificity check of a run counts as
// non-targets but that are never designed, never group members, and left out of the summary, the
// genes without probes, the audit rows and the probe files; the report names its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "GeneSet.h"
#include "TestSupport.h"
#include "core/Platform.h"
#include "core/RunLimits.h"
#include "report/AuditFile.h"
#include "report/OutputFile.h"
#include "report/ProbeFiles.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

GeneRecord Gene(const std::string& name, std::vector<BaseCode> bases) {
    GeneRecord gene;
    gene.strName = name;
    gene.vSequence = std::move(bases);
    return gene;
}

// Three random targets of 300 bases: every probe of one is unique among them.
std::vector<GeneRecord> RandomTargets() {
    return {Gene("t1", test::RandomBases(300, 1)), Gene("t2", test::RandomBases(300, 2)),
            Gene("t3", test::RandomBases(300, 3))};
}

// A generated gene file of paralog families, its genes renamed with prefix (the two sets of a
// test would otherwise share names).
std::vector<GeneRecord> Generated(int nGenes, std::uint64_t iSeed, const std::string& prefix) {
    bench::GeneSetShape shape;
    shape.nGenes = nGenes;
    shape.iSeed = iSeed;
    shape.dFamilyShare = 0.6;
    std::vector<GeneRecord> genes = test::GenesFromText(bench::MakeGeneSet(shape));
    for (std::size_t g = 0; g < genes.size(); ++g) genes[g].strName = prefix + std::to_string(g + 1);
    return genes;
}

struct DesignedRun {
    DesignResult result;
    CRecordingPlatform platform;
};

void Design(const std::vector<GeneRecord>& targets, const std::vector<GeneRecord>& background,
            const DesignParams& params, int iThreads, DesignedRun& run) {
    RunOptions options;
    options.iThreads = iThreads;
    options.bAudit = true;
    run.result = RunDesign(targets, background, params, options, run.platform);
}

// The report of a run over targets as the document writes it, time lines blanked.
std::string Report(const std::vector<GeneRecord>& targets, const std::vector<std::string>& vBackgroundPaths,
                   const DesignParams& params, const DesignResult& result) {
    test::CScratchDir dir;
    CRecordingPlatform platform;
    COutputFile out;
    EXPECT_TRUE(out.Open(dir.File("genes.out"), platform));
    out.WriteHeader(params, "genes.fa", vBackgroundPaths);
    out.WriteUniqueProbesHead();
    out.WriteUniqueProbes(targets, params, result);
    out.WriteUniqueProbesEnd();
    out.WriteGroups(targets, params, result, platform);
    out.WriteSummary(result);
    out.WriteGenesWithoutProbes(targets, result);
    out.Close();
    EXPECT_TRUE(platform.Messages().empty());
    return test::WithoutTimes(test::ReadText(dir.File("genes.out")));
}

// The lines of the section that starts with the line begin, up to its end line.
std::vector<std::string> Section(const std::string& report, const std::string& begin) {
    std::istringstream in(report);
    std::vector<std::string> lines;
    std::string line;
    bool bIn = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == begin) {
            bIn = true;
        } else if (bIn && line.rfind("End ", 0) == 0) {
            break;
        } else if (bIn) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A probe of target t1 that is kept without a background is refused with one holding a 20-base
// stretch of it (contiguous-match filter) or a copy with a change every 10 bases (similarity), in
// both variants; the audit names the stage and the background gene.
TEST(BackgroundTest, ProbeSharedWithTheBackgroundIsRejected) {
    struct Case {
        const char* what;
        bool bOptimal;
        bool bStretch;  // else the similar copy
        AuditStage eStage;
    };
    const Case cases[] = {
        {"screened, 20-base stretch", false, true, AuditStage::kContiguousMatch},
        {"screened, similar copy", false, false, AuditStage::kSimilarity},
        {"exhaustive, 20-base stretch", true, true, AuditStage::kContiguousMatch},
        {"exhaustive, similar copy", true, false, AuditStage::kSimilarity},
    };
    const std::vector<GeneRecord> targets = RandomTargets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignParams params;
        params.bOptimal = c.bOptimal ? 1 : 0;
        params.bClusterGroups = 0;
        const int L = params.iProbeLength;
        DesignedRun alone;
        Design(targets, {}, params, 1, alone);
        const auto first = std::find_if(alone.result.vProbes.begin(), alone.result.vProbes.end(),
                                        [](const ProbeRecord& p) { return p.bKept && p.iGene == 0; });
        ASSERT_NE(first, alone.result.vProbes.end());
        const std::int32_t p = first->iStart;  // kept without the background

        // The probe's bases planted at 100 of an unrelated gene, bounded by mismatches.
        const std::vector<BaseCode>& t1 = targets[0].vSequence;
        std::vector<BaseCode> bases = test::RandomBases(400, 9);
        const int from = c.bStretch ? 15 : 0;
        const int count = c.bStretch ? 20 : L;
        for (int i = 0; i < count; ++i) bases[100 + i] = t1[p + from + i];
        if (c.bStretch) bases[99] = static_cast<BaseCode>(t1[p + from - 1] ^ 1u);
        bases[100 + count] = static_cast<BaseCode>(t1[p + from + count] ^ 1u);
        if (!c.bStretch)
            for (int i = 5; i < L; i += 10) bases[100 + i] = static_cast<BaseCode>(bases[100 + i] ^ 2u);
        const std::vector<GeneRecord> background = {Gene("b1", bases)};

        DesignedRun with;
        Design(targets, background, params, 1, with);
        // Not even a candidate there any more.
        for (const ProbeRecord& probe : with.result.vProbes) EXPECT_FALSE(probe.iGene == 0 && probe.iStart == p);
        const GeneAudit& audit = with.result.vAudit[0];
        EXPECT_GT(audit.Removed(c.eStage), alone.result.vAudit[0].Removed(c.eStage));
        EXPECT_EQ(audit.iClosestGene, 3);
        // The other targets have no share with the background and keep what they had.
        for (std::int32_t g : {1, 2})
            EXPECT_EQ(with.result.vAudit[static_cast<std::size_t>(g)].nKeptUnique,
                      alone.result.vAudit[static_cast<std::size_t>(g)].nKeptUnique);
    }
}

// Background genes are never designed and never group members, even a near copy of a target that
// forms a group with it when both are targets; the summary, the progress count, the genes without
// probes, the audit rows and the probe files cover the targets only, and the report names the
// background in its parameters.
TEST(BackgroundTest, BackgroundIsNeverDesignedNorReported) {
    for (const bool bOptimal : {false, true}) {
        SCOPED_TRACE(bOptimal ? "exhaustive" : "screened");
        DesignParams params;
        params.bOptimal = bOptimal ? 1 : 0;
        // The first target is random (no paralogs); the others and the background are generated.
        std::vector<GeneRecord> targets = {Gene("t0", test::RandomBases(1200, 77))};
        for (GeneRecord& gene : Generated(bOptimal ? 5 : 10, 4101, "t")) targets.push_back(std::move(gene));
        std::vector<GeneRecord> background = Generated(bOptimal ? 6 : 10, 4102, "b");
        // A copy of the first target with one change every 100 bases: as a target it forms a group
        // with it; as background it leaves it without probes.
        std::vector<BaseCode> copy = targets[0].vSequence;
        for (std::size_t i = 50; i < copy.size(); i += 100) copy[i] = static_cast<BaseCode>((copy[i] + 1) % 4);
        background.push_back(Gene("b_copy", copy));
        const std::int32_t nT = static_cast<std::int32_t>(targets.size());
        const std::size_t nTable = targets.size() + background.size();

        DesignedRun all;  // the background designed as targets
        Design(GeneTable(targets, background), {}, params, 1, all);
        const std::int32_t iCopy = static_cast<std::int32_t>(nTable) - 1;
        bool bCopyInGroup = false;
        for (const GroupOligo& c : all.result.vGroupCandidates)
            for (const GroupMember& m : c.vMembers) bCopyInGroup = bCopyInGroup || (c.bSelected && m.iGene == iCopy);
        EXPECT_TRUE(bCopyInGroup);
        EXPECT_EQ(all.result.vbyProbeFlags[0], kHasGroupProbe);

        DesignedRun run;
        Design(targets, background, params, 1, run);
        const DesignResult& r = run.result;
        ASSERT_EQ(r.vbyProbeFlags.size(), nTable);
        EXPECT_EQ(r.vbyProbeFlags[0], 0);
        for (std::size_t g = targets.size(); g < nTable; ++g) {
            EXPECT_EQ(r.vbyProbeFlags[g], 0);
            EXPECT_TRUE(r.vGeneFilters[g].vbLocalPass.empty());
            EXPECT_EQ(r.vAudit[g].nCandidates, 0);
            EXPECT_EQ(r.vAudit[g].vRemoved, GeneAudit().vRemoved);
        }
        for (const ProbeRecord& probe : r.vProbes) EXPECT_LT(probe.iGene, nT);
        for (const GroupOligo& c : r.vGroupCandidates) {
            EXPECT_LT(c.iGene1, nT);
            for (const GroupMember& m : c.vMembers) EXPECT_LT(m.iGene, nT);
        }
        // Some target still has probes, so the run did design.
        EXPECT_GT(r.summary.nGenesWithProbes, 0);

        // Progress: targets only, then N and N + 1.
        for (const int refresh : run.platform.Refreshes()) EXPECT_LE(refresh, nT + 1);
        EXPECT_EQ(run.platform.Refreshes().back(), nT + 1);

        // Summary over the targets.
        std::uint64_t iLength = 0;
        int nWithout = 0;
        for (std::int32_t g = 0; g < nT; ++g) {
            iLength += targets[static_cast<std::size_t>(g)].vSequence.size();
            if (r.vbyProbeFlags[static_cast<std::size_t>(g)] == 0) ++nWithout;
        }
        EXPECT_EQ(r.summary.nGenes, nT);
        EXPECT_EQ(r.summary.iAvgGeneLength, static_cast<std::int32_t>(iLength / static_cast<std::uint64_t>(nT)));
        EXPECT_EQ(r.summary.nGenesWithoutProbes, nWithout);
        EXPECT_EQ(r.summary.nGenesWithProbes + r.summary.nGenesWithoutProbes, nT);

        // The report: the background line, and only targets among the genes without probes.
        const std::string report = Report(targets, {"bg.fa"}, params, r);
        std::vector<std::string> without = Section(report, "Begin Genes Without Probes");
        ASSERT_FALSE(without.empty());
        EXPECT_EQ(without.front(), "Name");
        without.erase(without.begin());
        if (!without.empty() && without.back().empty()) without.pop_back();
        EXPECT_EQ(static_cast<int>(without.size()), nWithout);
        EXPECT_EQ(without.front(), "t0");
        for (const std::string& name : without) EXPECT_EQ(name[0], 't') << name;
        const std::vector<std::string> summary = Section(report, "Begin Summary");
        ASSERT_FALSE(summary.empty());
        EXPECT_EQ(summary.front(), "N Genes\t" + std::to_string(nT));

        // Audit rows for the targets; t0 was limited by the copy, named from the background.
        std::istringstream table(AuditTable(targets, params, r, background));
        std::vector<std::string> rows;
        for (std::string line; std::getline(table, line);) rows.push_back(line);
        ASSERT_EQ(rows.size(), targets.size() + 1);
        EXPECT_EQ(rows[1].substr(0, rows[1].find('\t')), "t0");
        EXPECT_NE(rows[1].find("\tnone\t"), std::string::npos);
        EXPECT_NE(rows[1].find("\tb_copy\t"), std::string::npos) << rows[1];

        // Probe files of the targets hold every kept probe.
        test::CScratchDir dir;
        ASSERT_EQ(WriteProbeFile(dir.File("probes.tsv"), ProbeFileFormat::Tsv, targets, params, r), "");
        std::istringstream probes(test::ReadText(dir.File("probes.tsv")));
        int nRows = -1;  // the header
        for (std::string line; std::getline(probes, line);) ++nRows;
        EXPECT_EQ(nRows, r.summary.nProbes);
    }
}

// The parameter section names the background files after the gene file, joined by "; ", and has
// no such line without a background.
TEST(BackgroundTest, ReportHeaderNamesTheBackgroundFiles) {
    struct Case {
        std::vector<std::string> paths;
        const char* line;  // after "Input file name", or nullptr for none
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"/data/transcriptome.fa"}, "Background file\t/data/transcriptome.fa"},
        {{"a.fa", "b dir/c.fa.gz"}, "Background file\ta.fa; b dir/c.fa.gz"},
    };
    const DesignParams params;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.size());
        test::CScratchDir dir;
        CSilentPlatform platform;
        COutputFile out;
        ASSERT_TRUE(out.Open(dir.File("r.out"), platform));
        out.WriteHeader(params, "genes.fa", c.paths);
        out.Close();
        const std::vector<std::string> lines = Section(test::ReadText(dir.File("r.out")), "Begin Parameters");
        const auto input = std::find(lines.begin(), lines.end(), "Input file name\tgenes.fa");
        ASSERT_NE(input, lines.end());
        ASSERT_NE(input + 1, lines.end());
        if (c.line)
            EXPECT_EQ(*(input + 1), c.line);
        else
            EXPECT_EQ(*(input + 1), "Design probes for all sequences");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Background file", 0) == 0; }),
                  c.line ? 1 : 0);
    }
}

// A run with a background gives the same result, report, progress and messages on 1 and 2
// threads, in both variants.
TEST(BackgroundTest, SameResultOnOneAndTwoThreads) {
    for (const bool bOptimal : {false, true}) {
        SCOPED_TRACE(bOptimal ? "exhaustive" : "screened");
        DesignParams params;
        params.bOptimal = bOptimal ? 1 : 0;
        const std::vector<GeneRecord> targets = Generated(bOptimal ? 6 : 12, 5201, "t");
        const std::vector<GeneRecord> background = Generated(bOptimal ? 8 : 16, 5202, "b");
        DesignedRun one, two;
        Design(targets, background, params, 1, one);
        Design(targets, background, params, 2, two);
        EXPECT_GT(one.result.summary.nProbes, 0);
        EXPECT_EQ(Report(targets, {"bg.fa"}, params, two.result), Report(targets, {"bg.fa"}, params, one.result));
        EXPECT_EQ(AuditTable(targets, params, two.result, background),
                  AuditTable(targets, params, one.result, background));
        EXPECT_EQ(two.result.vbyProbeFlags, one.result.vbyProbeFlags);
        EXPECT_EQ(two.platform.Refreshes(), one.platform.Refreshes());
        EXPECT_EQ(two.platform.Messages(), one.platform.Messages());
        EXPECT_EQ(two.platform.Traces(), one.platform.Traces());
    }
}

// The gene range of a run is clamped to the targets; the default target count keeps every gene a
// target; group candidate room is made per target.
TEST(BackgroundTest, RunLimitsClampTheRangeToTheTargets) {
    struct Case {
        bool bAll;
        std::int32_t iFirst, iLast;  // 1-based range of the parameters
        std::int32_t nTargets;
        std::int32_t iFirstIndex, iEndIndex;
    };
    const Case cases[] = {
        {true, 0, 0, kAllGenesAreTargets, 0, 10},
        {true, 0, 0, 10, 0, 10},
        {true, 0, 0, 4, 0, 4},
        {true, 0, 0, 0, 0, 0},
        {false, 2, 8, 4, 1, 4},
        {false, 2, 3, 4, 1, 3},
        {false, 6, 8, 4, 5, 4},  // wholly in the background: designs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iFirst << ".." << c.iLast << " of " << c.nTargets);
        DesignParams params;
        params.bAllSequences = c.bAll ? 1 : 0;
        params.iFirstSequence = c.iFirst;
        params.iLastSequence = c.iLast;
        const RunLimits limits = DeriveRunLimits(params, 10, 20000, c.nTargets);
        EXPECT_EQ(limits.iFirstGeneIndex, c.iFirstIndex);
        EXPECT_EQ(limits.iEndGeneIndex, c.iEndIndex);
        // Per gene 20000 / 10 / 2 + 1000 = 2000, raised to 4000.
        EXPECT_EQ(limits.nGroupCandidateCapacity, 4000 * std::min(c.nTargets, 10));
    }
}

}  // namespace
}  // namespace mirovel
