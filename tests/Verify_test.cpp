// Verification of the kept probes (--verify): a probe the screen passes but the exhaustive measures
// of `mirovel check` reject (tests/data/screen-misses.fa, a family of six genes where the screen's
// stretch shows a weaker duplex than the exhaustive measures find) is dropped and replaced by its
// gene's next candidate, and kept without verification; group probes are measured against the
// genes outside their group and replaced by the group's next candidate; the result does not depend
// on the thread count; a run where nothing fails keeps exactly its unverified probes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "check/ProbeCheck.h"
#include "core/Platform.h"
#include "design/ExhaustiveMeasure.h"
#include "groups/GroupProbes.h"
#include "input/GeneFile.h"
#include "report/AuditFile.h"
#include "report/OutputFile.h"
#include "run/DesignRun.h"
#include "run/Verify.h"

namespace mirovel {
namespace {

std::vector<GeneRecord> ReadGenes(const std::string& relative) {
    std::vector<GeneRecord> genes;
    EXPECT_TRUE(ReadGeneFile(std::string(MIROVEL_SOURCE_DIR) + "/" + relative, genes));
    return genes;
}

DesignResult Design(const std::vector<GeneRecord>& genes, const DesignParams& params, bool bVerify, int iThreads = 2) {
    RunOptions options;
    options.iThreads = iThreads;
    options.bAudit = true;
    options.bVerify = bVerify;
    CSilentPlatform platform;
    return RunDesign(genes, params, options, platform);
}

// The kept unique probes per gene (starts), and the kept group probes as (template, start).
std::map<std::int32_t, std::set<std::int32_t>> KeptStarts(const DesignResult& result) {
    std::map<std::int32_t, std::set<std::int32_t>> kept;
    for (const ProbeRecord& probe : result.vProbes)
        if (probe.bKept) kept[probe.iGene].insert(probe.iStart);
    return kept;
}

// Every kept probe of result in report order, as (gene, start), group probes after the unique ones.
std::vector<std::pair<std::int32_t, std::int32_t>> KeptInOrder(const DesignResult& result) {
    std::vector<std::pair<std::int32_t, std::int32_t>> kept;
    for (const ProbeRecord& probe : result.vProbes)
        if (probe.bKept) kept.emplace_back(probe.iGene, probe.iStart);
    for (const GroupOligo& group : result.vGroupCandidates)
        if (group.bSelected) kept.emplace_back(-1 - group.iGene1, group.iY1);
    return kept;
}

// The exhaustive measures of the unique probe at iStart of gene iGene.
ProbeMeasures Measure(const std::vector<GeneRecord>& genes, const DesignParams& params, std::int32_t iGene,
                      std::int32_t iStart) {
    const GeneIndex index = BuildWordIndexes(genes, params.iWordLength);
    const std::vector<BaseCode>& seq = genes[static_cast<std::size_t>(iGene)].vSequence;
    MeasureProbe probe{std::vector<BaseCode>(seq.begin() + iStart, seq.begin() + iStart + params.iProbeLength), {iGene}};
    CSilentPlatform platform;
    return MeasureProbes(genes, index.tenmerIndex, params, {probe}, MeasureRunOptions(), platform).at(0);
}

// Every kept probe of result checked by `mirovel check`'s own code: the verdict of each.
std::map<std::string, int> CheckVerdicts(const std::vector<GeneRecord>& genes, const DesignParams& params,
                                         const DesignResult& result) {
    std::vector<ProbeEntry> probes;
    const auto entry = [&](const std::vector<std::string>& targets, std::int32_t gene, std::int32_t start) {
        ProbeEntry probe;
        probe.strId = "P" + std::to_string(probes.size() + 1);
        probe.strTarget = targets.front();
        probe.vTargetNames = targets;
        const std::vector<BaseCode>& seq = genes[static_cast<std::size_t>(gene)].vSequence;
        for (int i = 0; i < params.iProbeLength; ++i) probe.strSequence += kBaseLetters[seq[static_cast<std::size_t>(start + i)]];
        probes.push_back(probe);
    };
    for (const ProbeRecord& probe : result.vProbes)
        if (probe.bKept) entry({genes[static_cast<std::size_t>(probe.iGene)].strName}, probe.iGene, probe.iStart);
    for (const GroupOligo& group : result.vGroupCandidates) {
        if (!group.bSelected) continue;
        std::vector<std::string> members;
        for (const GroupMember& member : group.vMembers) members.push_back(genes[static_cast<std::size_t>(member.iGene)].strName);
        entry(members, group.iGene1, group.iY1);
    }
    CSilentPlatform platform;
    std::map<std::string, int> verdicts;
    for (const ProbeCheck& check : CheckProbeSet(genes, probes, params, CheckRunOptions(), platform))
        ++verdicts[VerdictName(check.eVerdict)];
    return verdicts;
}

class VerifyTest : public ::testing::Test {
protected:
    VerifyTest() { params.iMaxProbesPerTarget = 3; }
    std::vector<GeneRecord> genes = ReadGenes("tests/data/screen-misses.fa");
    DesignParams params;
};

// FAM0039_1's probe at 770 passes the screen (its stretch of FAM0039_2 gives -16.10 kcal/mol) but
// forms a duplex of -30.59 kcal/mol with FAM0039_2 by the exhaustive measures (limit -30): kept
// without --verify, dropped and replaced by the gene's next candidate with it.
TEST_F(VerifyTest, ScreenPassesWhatTheExhaustiveMeasuresReject) {
    ASSERT_EQ(genes.size(), 6u);
    ASSERT_EQ(genes[0].strName, "FAM0039_1");
    const std::int32_t kStart = 769;  // 770 counted from 1

    const DesignResult plain = Design(genes, params, false);
    EXPECT_FALSE(plain.verification.bVerified);
    EXPECT_TRUE(plain.vVerifyDropped.empty());
    const auto plainKept = KeptStarts(plain);
    ASSERT_EQ(plainKept.at(0).count(kStart), 1u);
    for (const ProbeRecord& probe : plain.vProbes)
        if (probe.iGene == 0 && probe.iStart == kStart) {
            EXPECT_GE(probe.dFreeEnergy, params.dMinFreeEnergy);
        }
    const ProbeMeasures measures = Measure(genes, params, 0, kStart);
    EXPECT_TRUE(measures.Fails());
    EXPECT_EQ(measures.byFailed, kFailsFreeEnergy);
    EXPECT_EQ(genes[static_cast<std::size_t>(measures.iClosestGene)].strName, "FAM0039_2");
    EXPECT_LT(measures.dFreeEnergy, params.dMinFreeEnergy);
    EXPECT_GT(CheckVerdicts(genes, params, plain)["cross_hybridises"], 0);

    const DesignResult verified = Design(genes, params, true);
    ASSERT_TRUE(verified.verification.bVerified);
    const auto verifiedKept = KeptStarts(verified);
    // The probe is gone, the gene still has its three probes: the other two and one that was not
    // picked before.
    EXPECT_EQ(verifiedKept.at(0).count(kStart), 0u);
    EXPECT_EQ(verifiedKept.at(0).size(), 3u);
    std::set<std::int32_t> expected = plainKept.at(0);
    expected.erase(kStart);
    std::vector<std::int32_t> common;
    std::set_intersection(expected.begin(), expected.end(), verifiedKept.at(0).begin(), verifiedKept.at(0).end(),
                          std::back_inserter(common));
    EXPECT_EQ(common.size(), 2u);
    // Every probe of the verified design passes `mirovel check`.
    const std::map<std::string, int> verdicts = CheckVerdicts(genes, params, verified);
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts.count("unique"), 1u);

    // Counted: FAM0039_1 lost one probe to the verification, FAM0039_6 two (its first replacement
    // failed too); genes without a failure keep exactly their picks.
    EXPECT_EQ(verified.vVerifyDropped.size(), genes.size());
    EXPECT_EQ(verified.vVerifyDropped[0], 1);
    EXPECT_EQ(verified.vVerifyDropped[5], 2);
    EXPECT_EQ(verified.verification.nUniqueDropped, 3);
    EXPECT_EQ(verified.verification.nGroupDropped, 0);
    EXPECT_EQ(verified.verification.nUniqueMeasured, 21);
    EXPECT_GE(verified.verification.nRounds, 2);
    EXPECT_GT(verified.stageTimes.dVerify, 0.0);
    for (std::size_t g = 0; g < genes.size(); ++g) {
        SCOPED_TRACE(genes[g].strName);
        if (verified.vVerifyDropped[g] == 0) {
            EXPECT_EQ(verifiedKept.at(static_cast<std::int32_t>(g)), plainKept.at(static_cast<std::int32_t>(g)));
        }
        // The audit still adds up: every position removed once, the verification's included.
        const GeneAudit& audit = verified.vAudit[g];
        EXPECT_EQ(std::accumulate(audit.vRemoved.begin(), audit.vRemoved.end(), 0) + verified.vVerifyDropped[g] +
                      audit.nKeptUnique,
                  audit.nCandidates);
        EXPECT_EQ(audit.nKeptUnique, static_cast<int>(verifiedKept.at(static_cast<std::int32_t>(g)).size()));
    }
    EXPECT_EQ(verified.summary.nUniqueProbes, plain.summary.nUniqueProbes);

    // The audit table has the stage "verify" after per_target_cap only when the run verified.
    const std::string plainTable = AuditTable(genes, params, plain);
    const std::string verifiedTable = AuditTable(genes, params, verified);
    EXPECT_EQ(plainTable.find("verify"), std::string::npos);
    EXPECT_NE(verifiedTable.find("\tper_target_cap\tverify\tkept_unique\t"), std::string::npos);
    EXPECT_NE(verifiedTable.find("\nFAM0039_1\t1130\tunique\t"), std::string::npos);
}

// A gene whose every candidate fails ends without probes, its limiting stage "verify".
TEST_F(VerifyTest, GeneWithoutPassingCandidatesEndsWithoutProbes) {
    const std::vector<GeneRecord> family = ReadGenes("tests/data/screen-misses.fa");
    // With one probe per gene, FAM0039_6 runs through its candidates until one passes or none is left.
    params.iMaxProbesPerTarget = 1;
    const DesignResult verified = Design(family, params, true);
    for (std::size_t g = 0; g < family.size(); ++g) {
        const bool bHasProbe = (verified.vbyProbeFlags[g] & kHasUniqueProbe) != 0;
        EXPECT_EQ(bHasProbe, verified.vAudit[g].nKeptUnique > 0);
        const std::vector<GeneVerdict> verdicts = GeneVerdicts(family, params, verified);
        if (!bHasProbe && verified.vVerifyDropped[g] > 0) {
            EXPECT_EQ(verdicts[g].strLimitingStage, "verify");
        }
    }
    const std::map<std::string, int> verdicts = CheckVerdicts(family, params, verified);
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts.count("unique"), 1u);
}

// The same probes for any thread count, as the report writes them.
TEST_F(VerifyTest, ResultDoesNotDependOnTheThreadCount) {
    const DesignResult one = Design(genes, params, true, 1);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const DesignResult many = Design(genes, params, true, threads);
        EXPECT_EQ(KeptInOrder(many), KeptInOrder(one));
        EXPECT_EQ(many.vVerifyDropped, one.vVerifyDropped);
        EXPECT_EQ(many.verification.nUniqueMeasured, one.verification.nUniqueMeasured);
        EXPECT_EQ(AuditTable(genes, params, many), AuditTable(genes, params, one));
    }
}

// Where no probe fails, the verified run keeps exactly the probes of the unverified one, in the
// same order (unique and group probes of the bundled example).
TEST(VerifyRunTest, NothingFailingKeepsTheSameProbes) {
    const std::vector<GeneRecord> genes = ReadGenes("examples/genes.fa");
    const DesignParams params;
    const DesignResult plain = Design(genes, params, false);
    const DesignResult verified = Design(genes, params, true);
    EXPECT_EQ(verified.verification.nUniqueDropped + verified.verification.nGroupDropped, 0);
    EXPECT_EQ(verified.verification.nUniqueMeasured, plain.summary.nUniqueProbes);
    EXPECT_EQ(verified.verification.nGroupMeasured, plain.summary.nGroupProbes);
    EXPECT_GT(plain.summary.nGroupProbes, 0);
    EXPECT_EQ(KeptInOrder(verified), KeptInOrder(plain));
    EXPECT_EQ(verified.vGroups, plain.vGroups);
    EXPECT_EQ(verified.vbyProbeFlags, plain.vbyProbeFlags);
}

// A random gene of n bases from a fixed seed.
std::vector<BaseCode> RandomBases(std::size_t n, std::uint32_t seed) {
    std::vector<BaseCode> bases;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bases.push_back(static_cast<BaseCode>((seed >> 29) & 3u));
    }
    return bases;
}

// A group of D and E whose candidates at the starts given have template D; gene X outside the group
// holds D's bases 100 .. 119, so every candidate over them shares 20 bases with X (the limit is 16).
struct GroupFixture {
    test::StageSetup setup;
    std::vector<std::uint8_t> vbySelected;

    explicit GroupFixture(const std::vector<std::int32_t>& vStarts, int iMaxProbes) {
        GeneRecord d{"D", RandomBases(400, 1)}, e{"E", d.vSequence}, x{"X", RandomBases(400, 2)};
        for (std::size_t i = 0; i < e.vSequence.size(); i += 37) e.vSequence[i] = static_cast<BaseCode>((e.vSequence[i] + 1) & 3);
        std::copy(d.vSequence.begin() + 100, d.vSequence.begin() + 120, x.vSequence.begin() + 300);
        setup.vGenes = {d, e, x};
        setup.params.iMaxProbesPerTarget = iMaxProbes;
        setup.Prepare();
        for (const std::int32_t start : vStarts) {
            GroupOligo candidate;
            candidate.i1stO = 2;
            candidate.iGene1 = 0;
            candidate.iY1 = start;
            candidate.bSelected = 1;
            candidate.iGroup = 0;
            candidate.vMembers = CMemberList({GroupMember{0, 0, 0, 50, 0.0f}, GroupMember{1, 0, 0, 40, 0.0f}});
            setup.result.vGroupCandidates.push_back(candidate);
        }
        setup.result.vGroups = {0};
        setup.result.vbyProbeFlags = {kHasGroupProbe, kHasGroupProbe, 0};
        for (const GroupOligo& candidate : setup.result.vGroupCandidates) vbySelected.push_back(candidate.bSelected);
    }

    void PickAndVerify() {
        CSilentPlatform platform;
        const DesignContext ctx = setup.Context();
        PickGroupProbes(ctx, setup.result, platform);
        MeasureRunOptions options;
        options.iThreads = 2;
        VerifyGroupProbes(ctx, setup.index.tenmerIndex, setup.result, vbySelected, options, platform);
    }
};

// A group probe that shares an over-limit stretch with a gene outside the group is dropped and its
// group gets its next candidate; the members themselves never count against it.
TEST(VerifyGroupTest, FailingGroupProbeIsReplacedByTheGroupsNext) {
    GroupFixture f({80, 200, 300}, 1);
    f.PickAndVerify();
    const DesignResult& result = f.setup.result;
    EXPECT_EQ(result.vGroupCandidates[0].bSelected, 0);
    EXPECT_EQ(result.vGroupCandidates[1].bSelected, 1);
    EXPECT_EQ(result.vGroupCandidates[2].bSelected, 0);
    EXPECT_EQ(result.verification.nGroupMeasured, 2);
    EXPECT_EQ(result.verification.nGroupDropped, 1);
    EXPECT_EQ(result.verification.nGroupsEmptied, 0);
    EXPECT_EQ(result.vGroups, std::vector<std::int32_t>{1});  // defined by its first kept probe now
    EXPECT_EQ(result.vbyProbeFlags, (std::vector<std::uint8_t>{kHasGroupProbe, kHasGroupProbe, 0}));
}

// A group whose every candidate fails is dropped: its genes have no probe, no group is listed.
TEST(VerifyGroupTest, GroupWithoutPassingCandidatesIsDropped) {
    GroupFixture f({70, 80, 95}, 2);
    f.PickAndVerify();
    const DesignResult& result = f.setup.result;
    for (const GroupOligo& candidate : result.vGroupCandidates) EXPECT_EQ(candidate.bSelected, 0);
    EXPECT_EQ(result.verification.nGroupDropped, 3);
    EXPECT_EQ(result.verification.nGroupsEmptied, 1);
    EXPECT_TRUE(result.vGroups.empty());
    EXPECT_EQ(result.vbyProbeFlags, (std::vector<std::uint8_t>{0, 0, 0}));
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// `mirovel design --verify`: the stderr summary counts what was dropped, the audit has the stage.
TEST(VerifyCommandTest, SummaryAndAuditCountTheDroppedProbes) {
    test::CScratchDir dir;
    const std::string command = Quoted(MIROVEL_CLI_PATH) + " design " +
                                Quoted(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/screen-misses.fa") +
                                " --threads 2 --maximum-number-of-probes-per-target 3 --verify -o " +
                                Quoted(dir.File("r.out")) + " --audit " + Quoted(dir.File("a.tsv")) + " --probes " +
                                Quoted(dir.File("p.tsv")) + " 2>" + Quoted(dir.File("err.txt"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string errors = test::ReadText(dir.File("err.txt"));
    EXPECT_NE(errors.find("  verified: 21 probes measured with the exhaustive measures in "), std::string::npos) << errors;
    EXPECT_NE(errors.find(" s, 3 dropped (3 unique, 0 group)\n"), std::string::npos) << errors;
    const std::string audit = test::ReadText(dir.File("a.tsv"));
    EXPECT_NE(audit.find("\tper_target_cap\tverify\tkept_unique\t"), std::string::npos);

    // The probe file passes `mirovel check` whole.
    const std::string check = Quoted(MIROVEL_CLI_PATH) + " check " + Quoted(dir.File("p.tsv")) + " " +
                              Quoted(std::string(MIROVEL_SOURCE_DIR) + "/tests/data/screen-misses.fa") +
                              " -o " + Quoted(dir.File("c.tsv")) + " 2>" + Quoted(dir.File("cerr.txt"));
    ASSERT_EQ(std::system(check.c_str()), 0);
    EXPECT_EQ(test::ReadText(dir.File("cerr.txt")), "checked 18 probes: 18 unique\n");
}

}  // namespace
}  // namespace mirovel
