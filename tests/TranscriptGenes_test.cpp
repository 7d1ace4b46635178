// Genes made of several transcripts: one record per gene, its transcripts apart by runs of N;
// each distinct probe sequence of a gene examined once, specific against other genes only, and
// probes held by more of the gene's transcripts picked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TranscriptSet.h"
#include "check/ProbeCheck.h"
#include "core/Platform.h"
#include "core/TranscriptLayout.h"
#include "design/TranscriptStarts.h"
#include "input/BaseCode.h"
#include "report/ProbeFiles.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

GeneRecord Record(const std::string& name, const std::string& text) {
    GeneRecord gene;
    gene.strName = name;
    for (char c : text) gene.vSequence.push_back(EncodeBase(c));
    return gene;
}


TEST(TranscriptGenes, TableJoinsTranscriptsPerGeneWithBackgroundAsNonCandidates) {
    const std::vector<GeneRecord> targets = {Record("a1", "ACGTACGTAA"), Record("b1", "GGGGCCCC"), Record("a2", "TTTT")};
    const std::vector<GeneRecord> background = {Record("a3", "CCCA"), Record("z1", "AAAA"), Record("z2", "CCCC")};
    const GeneTableOfTranscripts table =
        BuildGeneTableOfTranscripts(targets, {"A", "B", "A"}, background, {"A", "Z", "Z"}, 5);
    ASSERT_EQ(table.vGenes.size(), 2u);
    ASSERT_EQ(table.vBackground.size(), 1u);
    EXPECT_EQ(table.vGenes[0].strName, "A");
    EXPECT_EQ(test::CodesToText(table.vGenes[0].vSequence), "ACGTACGTAANNNNNTTTTNNNNNCCCA");
    EXPECT_EQ(table.vBackground[0].strName, "Z");
    EXPECT_EQ(test::CodesToText(table.vBackground[0].vSequence), "AAAANNNNNCCCC");
    const TranscriptLayout& layout = table.layout;
    ASSERT_EQ(layout.vSegments.size(), 3u);
    EXPECT_EQ(layout.TargetTranscripts(0), 2);
    ASSERT_EQ(layout.vSegments[0].size(), 3u);
    EXPECT_EQ(layout.vSegments[0][1].iOffset, 15);
    EXPECT_TRUE(layout.vSegments[0][2].bBackground);
    EXPECT_EQ(layout.SegmentAt(0, 16)->strName, "a2");
    EXPECT_EQ(layout.SegmentAt(0, 12), nullptr);  // a spacer
}


// The starts a gene of two transcripts examines: a shared stretch once (in the first transcript),
// nothing across the spacer or in a background transcript, and the transcripts holding each.
TEST(TranscriptGenes, SharedStretchIsExaminedOnceAndCountsBothTranscripts) {
    const std::string shared = test::CodesToText(test::RandomBases(80, 11));
    const std::string only1 = test::CodesToText(test::RandomBases(40, 12));
    const std::string only2 = test::CodesToText(test::RandomBases(40, 13));
    const int L = 20;
    const GeneTableOfTranscripts table = BuildGeneTableOfTranscripts(
        {Record("t1", shared + only1), Record("t2", only2 + shared)}, {"G", "G"},
        {Record("t3", test::CodesToText(test::RandomBases(60, 14)))}, {"G"}, L);
    DesignParams params;
    params.iProbeLength = L;
    test::StageSetup setup(table.vGenes);
    setup.params = params;
    setup.Prepare();
    DesignContext ctx = setup.Context();
    ctx.pLayout = &table.layout;
    TranscriptStarts starts;
    FindTranscriptStarts(ctx, 0, starts);
    ASSERT_TRUE(starts.bLaidOut);
    const std::vector<TranscriptSegment>& segs = table.layout.vSegments[0];
    const std::vector<BaseCode>& seq = table.vGenes[0].vSequence;
    std::set<std::string> seen;
    int nExamined = 0;
    for (std::size_t s = 0; s < starts.vbExamined.size(); ++s) {
        if (!starts.vbExamined[s]) continue;
        ++nExamined;
        const TranscriptSegment* seg = table.layout.SegmentAt(0, static_cast<std::int32_t>(s));
        ASSERT_NE(seg, nullptr) << s;
        EXPECT_FALSE(seg->bBackground) << s;
        // Inside the transcript, one base short of its end, as a gene of its own.
        EXPECT_LT(static_cast<int>(s) - seg->iOffset + L, seg->iLength) << s;
        const std::string window = BasesToText(seq, s, L);
        EXPECT_TRUE(seen.insert(window).second) << "examined twice: " << window;
        const bool bShared = shared.find(window) != std::string::npos;
        EXPECT_EQ(starts.vCount[s], bShared ? 2 : 1) << window;
        if (bShared) {
            EXPECT_EQ(seg->strName, "t1");
        }
        EXPECT_EQ(TranscriptsHolding(table.layout, table.vGenes[0], 0, static_cast<std::int32_t>(s), L).size(),
                  bShared ? 2u : 1u);
    }
    EXPECT_EQ(nExamined, starts.nExamined);
    // t1: every start but its last; t2: those of only2 and the junction into the shared stretch.
    EXPECT_EQ(nExamined, (120 - L) + (40 - 1 + 1));
    // Where t2 is shown: a window of the shared stretch is in t1 first.
    EXPECT_EQ(ShownStart(&table.layout, table.vGenes[0], 0, segs[1].iOffset + 40 + 5, L), 5);
    EXPECT_EQ(ShownStart(&table.layout, table.vGenes[0], 0, segs[1].iOffset + 3, L), 3);
}

// A paralog family close only around a gene of two transcripts: the paralogs B and C are A's exon X
// but for two bases each (B at 2 and 47, C at 5 and 44), so a probe of A's there holds both
// as members, while from B's or C's own starts the other is neither close nor far. A has unique
// probes of its own (the transcripts share Y, and Z is A's alone), and the group still forms at
// its starts, in both variants.
TEST(TranscriptGenes, FamilyCloseOnlyAroundAGeneWithProbesGetsItsGroup) {
    const std::string X = test::CodesToText(test::RandomBases(52, 31));
    const std::string Y = test::CodesToText(test::RandomBases(300, 32));
    const std::string Z = test::CodesToText(test::RandomBases(300, 33));
    const auto changed = [&X](std::initializer_list<int> at) {
        std::string copy = X;
        for (int i : at) copy[static_cast<std::size_t>(i)] = copy[static_cast<std::size_t>(i)] == 'A' ? 'C' : 'A';
        return copy;
    };
    const std::vector<GeneRecord> transcripts = {Record("a1", Y + X), Record("a2", Y + Z), Record("b", changed({2, 47})),
                                                 Record("c", changed({5, 44}))};
    DesignParams params;
    const GeneTableOfTranscripts table =
        BuildGeneTableOfTranscripts(transcripts, {"A", "A", "B", "C"}, {}, {}, params.iProbeLength);
    for (const bool bOptimal : {false, true}) {
        SCOPED_TRACE(bOptimal ? "exhaustive" : "screened");
        params.bOptimal = bOptimal ? 1 : 0;
        CSilentPlatform platform;
        RunOptions options;
        options.pLayout = &table.layout;
        const DesignResult result = RunDesign(table.vGenes, params, options, platform);
        EXPECT_NE(result.vbyProbeFlags[0] & kHasUniqueProbe, 0);
        for (std::size_t g : {1u, 2u}) {
            EXPECT_EQ(result.vbyProbeFlags[g] & kHasUniqueProbe, 0) << g;
            EXPECT_NE(result.vbyProbeFlags[g] & kHasGroupProbe, 0) << g;
        }
        bool bFamily = false;
        for (const GroupOligo& candidate : result.vGroupCandidates) {
            if (!candidate.bSelected) continue;
            std::vector<std::int32_t> vMembers;
            for (const GroupMember& member : candidate.vMembers) vMembers.push_back(member.iGene);
            std::sort(vMembers.begin(), vMembers.end());
            bFamily = bFamily || (vMembers == std::vector<std::int32_t>{0, 1, 2} && candidate.iGene1 == 0);
        }
        EXPECT_TRUE(bFamily);
    }
}

// A generated transcriptome designed per gene.
struct TranscriptomeRuns {
    bench::TranscriptSet set;
    std::vector<GeneRecord> vTranscripts;
    GeneTableOfTranscripts table;
    DesignParams params;
    DesignResult without;  // every transcript a gene of its own
    DesignResult with;     // genes of the map
};

const TranscriptomeRuns& Runs() {
    static const TranscriptomeRuns runs = [] {
        TranscriptomeRuns r;
        bench::TranscriptSetShape shape;
        shape.nGenes = 70;
        r.set = bench::MakeTranscriptSet(shape);
        std::vector<std::string> vGeneOf;
        for (const bench::GeneratedTranscript& t : r.set.vTranscripts) {
            r.vTranscripts.push_back(Record(t.strName, t.strSequence));
            vGeneOf.push_back(t.strGene);
        }
        r.table = BuildGeneTableOfTranscripts(r.vTranscripts, vGeneOf, {}, {}, r.params.iProbeLength);
        CSilentPlatform platform;
        RunOptions options;
        options.iThreads = 2;
        r.without = RunDesign(r.vTranscripts, r.params, options, platform);
        options.pLayout = &r.table.layout;
        r.with = RunDesign(r.table.vGenes, r.params, options, platform);
        return r;
    }();
    return runs;
}

TEST(TranscriptGenes, GeneratedTranscriptomeHasGenesOfOneToSixTranscripts) {
    const TranscriptomeRuns& r = Runs();
    std::map<std::string, int> nPerGene;
    for (const bench::GeneratedTranscript& t : r.set.vTranscripts) ++nPerGene[t.strGene];
    int nMulti = 0, nParalogs = 0;
    for (const auto& [gene, n] : nPerGene) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 6);
        nMulti += n > 1 ? 1 : 0;
    }
    for (const bench::GeneratedGene& g : r.set.vGenes) nParalogs += g.bParalog ? 1 : 0;
    EXPECT_GT(nMulti, 30);
    EXPECT_GT(nParalogs, 5);
    EXPECT_EQ(r.with.summary.nGenes, 70);
}

// Every gene outside a paralog family with a stretch of a probe's length in all its transcripts
// gets a probe there, held by all of them.
TEST(TranscriptGenes, GeneWithConstitutiveStretchGetsProbeHeldByEveryTranscript) {
    const TranscriptomeRuns& r = Runs();
    const int L = r.params.iProbeLength;
    std::vector<std::vector<std::string>> vProbesOf(r.table.vGenes.size());
    for (const ProbeRecord& p : r.with.vProbes)
        if (p.bKept)
            vProbesOf[static_cast<std::size_t>(p.iGene)].push_back(
                BasesToText(r.table.vGenes[static_cast<std::size_t>(p.iGene)].vSequence, static_cast<std::size_t>(p.iStart), L));
    std::map<std::string, const bench::GeneratedGene*> generated;
    for (const bench::GeneratedGene& gene : r.set.vGenes) generated[gene.strName] = &gene;
    int nChecked = 0;
    for (std::size_t g = 0; g < r.table.vGenes.size(); ++g) {
        ASSERT_EQ(generated.count(r.table.vGenes[g].strName), 1u);
        const bench::GeneratedGene& gene = *generated[r.table.vGenes[g].strName];
        const bool bLong = std::any_of(gene.vConstitutiveStretches.begin(), gene.vConstitutiveStretches.end(),
                                       [L](const std::string& s) { return static_cast<int>(s.size()) >= L; });
        if (gene.bParalog || !bLong) continue;
        ++nChecked;
        const bool bThere = std::any_of(vProbesOf[g].begin(), vProbesOf[g].end(), [&](const std::string& probe) {
            return std::any_of(gene.vConstitutiveStretches.begin(), gene.vConstitutiveStretches.end(),
                               [&](const std::string& s) { return s.find(probe) != std::string::npos; });
        });
        EXPECT_TRUE(bThere) << gene.strName << " has no probe in its constitutive exons";
        // Probes held by every transcript come first.
        const int m = r.table.layout.TargetTranscripts(static_cast<std::int32_t>(g));
        std::vector<int> vCounts;
        for (const ProbeRecord& p : r.with.vProbes)
            if (p.bKept && p.iGene == static_cast<std::int32_t>(g))
                vCounts.push_back(static_cast<int>(
                    TranscriptsHolding(r.table.layout, r.table.vGenes[g], p.iGene, p.iStart, L).size()));
        ASSERT_FALSE(vCounts.empty());
        EXPECT_EQ(vCounts.front(), m) << gene.strName;
        EXPECT_TRUE(std::is_sorted(vCounts.rbegin(), vCounts.rend())) << gene.strName;
    }
    EXPECT_GT(nChecked, 20);
}

// No unique probe fails a threshold of the exhaustive measures against a transcript of another
// gene; no gene has fewer unique probes than its best transcript had as a gene of its own, and
// every gene with a transcript covered by a unique or group probe is covered.
TEST(TranscriptGenes, ProbesAreSpecificAgainstOtherGenesAndNoGeneLosesProbes) {
    const TranscriptomeRuns& r = Runs();
    const int L = r.params.iProbeLength;
    std::map<std::string, std::vector<std::string>> transcriptsOf;
    std::map<std::string, std::string> geneOf;
    for (const bench::GeneratedTranscript& t : r.set.vTranscripts) {
        transcriptsOf[t.strGene].push_back(t.strName);
        geneOf[t.strName] = t.strGene;
    }
    std::vector<ProbeEntry> vEntries;
    std::map<std::string, int> nWith, nBestWithout;
    for (const ProbeRecord& p : r.with.vProbes) {
        if (!p.bKept) continue;
        const GeneRecord& gene = r.table.vGenes[static_cast<std::size_t>(p.iGene)];
        ++nWith[gene.strName];
        ProbeEntry entry;
        entry.strId = "P" + std::to_string(vEntries.size() + 1);
        entry.strTarget = gene.strName;
        entry.vTargetNames = transcriptsOf[gene.strName];
        entry.strSequence = BasesToText(gene.vSequence, static_cast<std::size_t>(p.iStart), static_cast<std::size_t>(L));
        vEntries.push_back(entry);
    }
    ASSERT_GT(vEntries.size(), 100u);
    CSilentPlatform platform;
    CheckRunOptions options;
    options.iThreads = 2;
    const std::vector<ProbeCheck> vChecks = CheckProbeSet(r.vTranscripts, vEntries, r.params, options, platform);
    for (std::size_t k = 0; k < vChecks.size(); ++k) {
        EXPECT_TRUE(vChecks[k].vFailingGenes.empty()) << vEntries[k].strTarget << " " << vEntries[k].strSequence;
        EXPECT_EQ(vChecks[k].byFailed, 0) << vEntries[k].strTarget;
    }

    std::map<std::string, int> nPerTranscript;
    for (const ProbeRecord& p : r.without.vProbes)
        if (p.bKept) ++nPerTranscript[r.vTranscripts[static_cast<std::size_t>(p.iGene)].strName];
    for (const auto& [transcript, n] : nPerTranscript)
        nBestWithout[geneOf[transcript]] = std::max(nBestWithout[geneOf[transcript]], n);
    // Group probes: a gene one of whose transcripts was covered by a family's group probe is
    // covered with the map too (a paralog gene that has unique probes of its own may be a member).
    const auto covered = [](const DesignResult& result, const std::vector<GeneRecord>& vGenes) {
        std::set<std::string> names;
        for (std::size_t g = 0; g < vGenes.size(); ++g)
            if (result.vbyProbeFlags[g] != 0) names.insert(vGenes[g].strName);
        return names;
    };
    const std::set<std::string> coveredWith = covered(r.with, r.table.vGenes);
    int nGroupCovered = 0;
    for (const std::string& transcript : covered(r.without, r.vTranscripts)) {
        EXPECT_EQ(coveredWith.count(geneOf[transcript]), 1u) << transcript;
        nGroupCovered += nPerTranscript.count(transcript) == 0 ? 1 : 0;
    }
    EXPECT_GT(nGroupCovered, 0);
    int nGained = 0;
    for (const auto& [gene, n] : nBestWithout) {
        EXPECT_GE(nWith[gene], n) << gene;
        nGained += nWith[gene] > n ? 1 : 0;
    }
    EXPECT_GT(nGained, 0);
    EXPECT_GE(r.with.summary.nGenesWithProbes, static_cast<int>(nBestWithout.size()));
}

// The probe table of a run with a map: the start in the first transcript holding the probe, the
// transcripts and the coverage.
TEST(TranscriptGenes, ProbeTableNamesTranscriptsAndCoverage) {
    const TranscriptomeRuns& r = Runs();
    test::CScratchDir dir;
    const std::string path = dir.File("probes.tsv");
    ASSERT_EQ(WriteProbeFile(path, ProbeFileFormat::Tsv, r.table.vGenes, r.params, r.with, nullptr,
                             kAgilentProbesPerFile, &r.table.layout),
              "");
    const std::string text = test::ReadText(path);
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_NE(header.find("\tsequence\ttranscripts\ttranscript_coverage"), std::string::npos) << header;
    std::map<std::string, std::string> sequenceOf;
    for (const bench::GeneratedTranscript& t : r.set.vTranscripts) sequenceOf[t.strName] = t.strSequence;
    std::size_t at = text.find('\n') + 1;
    int nRows = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::vector<std::string> cols;
        std::size_t from = at;
        for (std::size_t tab; (tab = text.find('\t', from)) < end; from = tab + 1) cols.push_back(text.substr(from, tab - from));
        cols.push_back(text.substr(from, end - from));
        at = end + 1;
        ASSERT_EQ(cols.size(), 17u);
        if (cols[1] != "unique") continue;
        ++nRows;
        const std::string& sequence = cols[14];
        const std::string first = cols[15].substr(0, cols[15].find(','));
        // The start is 1-based in the first transcript listed, which holds the probe there.
        EXPECT_EQ(sequenceOf[first].substr(static_cast<std::size_t>(std::stoi(cols[5]) - 1), sequence.size()), sequence);
        const int k = static_cast<int>(std::count(cols[15].begin(), cols[15].end(), ',')) + 1;
        EXPECT_EQ(cols[16].substr(0, cols[16].find('/')), std::to_string(k));
    }
    EXPECT_GT(nRows, 100);
}

}  // namespace
}  // namespace mirovel
