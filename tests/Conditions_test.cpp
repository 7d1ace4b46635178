// Hybridisation conditions, probe strand and added sequences: the conditions moving a
// design's melting-temperature window, the report line naming them, antisense probes in every probe
// file format and read back by `mirovel check`, the added-sequence stage, and the refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/DesignParams.h"
#include "core/Platform.h"
#include "design/CandidateFilter.h"
#include "design/ProbeOligo.h"
#include "input/GeneFile.h"
#include "report/ProbeFiles.h"
#include "run/DesignRun.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the command-line program with arguments; its exit status, with stdout and stderr.
int RunCli(const std::string& arguments, std::string& out, std::string& errors) {
    test::CScratchDir logs;
    const std::string command = Quoted(MIROVEL_CLI_PATH) + " " + arguments + " >" + Quoted(logs.File("out.txt")) +
                                " 2>" + Quoted(logs.File("err.txt"));
    const int status = std::system(command.c_str());
    out = test::ReadText(logs.File("out.txt"));
    errors = test::ReadText(logs.File("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

const std::string& ExampleFile() {
    static const std::string path = std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa";
    return path;
}

std::vector<GeneRecord> ExampleGenes() {
    std::vector<GeneRecord> genes;
    EXPECT_TRUE(ReadGeneFile(ExampleFile(), genes));
    return genes;
}

DesignResult DesignExample(const std::vector<GeneRecord>& genes, const DesignParams& params, bool bAudit = false) {
    CSilentPlatform platform;
    RunOptions options;
    options.iThreads = 2;
    options.bAudit = bAudit;
    return RunDesign(genes, params, options, platform);
}

// The kept unique probes by (gene, start), with their Tm.
std::map<std::pair<int, int>, double> KeptTm(const DesignResult& result) {
    std::map<std::pair<int, int>, double> kept;
    for (const ProbeRecord& p : result.vProbes)
        if (p.bKept) kept[{p.iGene, p.iStart}] = p.dTm;
    return kept;
}

void SetText(char* szField, const std::string& text) { std::snprintf(szField, kMaxAddedBases + 1, "%s", text.c_str()); }

// Formamide lowers every Tm by 0.65 degrees C per percent, so the best window keeps the same probes
// 19.5 degrees lower at 30 %; low salt lowers the window too, and absolute bounds that suited 1 M
// Na+ then keep nothing, while bounds moved with the conditions keep what the old ones kept.
TEST(ConditionsTest, SaltAndFormamideMoveTheTmWindowOfTheExample) {
    const std::vector<GeneRecord> genes = ExampleGenes();
    const DesignParams plain;
    const auto before = KeptTm(DesignExample(genes, plain));
    ASSERT_GT(before.size(), 100u);

    DesignParams formamide;
    formamide.dFormamide = 30;
    formamide.bHybConditions = 1;
    const auto after = KeptTm(DesignExample(genes, formamide));
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, tm] : before) {
        ASSERT_TRUE(after.count(key)) << "gene " << key.first << " start " << key.second;
        EXPECT_NEAR(after.at(key), tm - 19.5, 1e-9);
    }

    DesignParams lowSalt;
    lowSalt.dSodium = 50;
    lowSalt.bHybConditions = 1;
    const DesignResult salted = DesignExample(genes, lowSalt);
    const auto saltedTm = KeptTm(salted);
    ASSERT_FALSE(saltedTm.empty());
    double loBefore = 1e9, loAfter = 1e9, hiAfter = -1e9;
    for (const auto& entry : before) loBefore = std::min(loBefore, entry.second);
    for (const auto& [key, tm] : saltedTm) {
        loAfter = std::min(loAfter, tm);
        hiAfter = std::max(hiAfter, tm);
        // Every Tm shown is the corrected one.
        const std::string stretch =
            BasesToText(genes[static_cast<std::size_t>(key.first)].vSequence, static_cast<std::size_t>(key.second), 50);
        EXPECT_EQ(tm, SequenceTm(stretch, ConditionsOf(lowSalt)));
    }
    EXPECT_LT(loAfter, loBefore - 10);
    EXPECT_LE(hiAfter - loAfter, lowSalt.dTmRange);
    for (const GroupOligo& g : salted.vGroupCandidates)
        if (g.bSelected) {
            EXPECT_LT(g.dTm, loBefore - 5);
        }

    // Absolute bounds: 85-95 at 1 M Na+ keeps probes; at 30 % formamide nothing, and 65.5-75.5 there
    // keeps exactly what 85-95 kept without.
    DesignParams absolute;
    absolute.bTmBestRange = 0;
    const auto absBefore = KeptTm(DesignExample(genes, absolute));
    ASSERT_FALSE(absBefore.empty());
    absolute.dFormamide = 30;
    EXPECT_TRUE(KeptTm(DesignExample(genes, absolute)).empty());
    absolute.dMinTm -= 19.5;
    absolute.dMaxTm -= 19.5;
    const auto absAfter = KeptTm(DesignExample(genes, absolute));
    ASSERT_EQ(absAfter.size(), absBefore.size());
    for (const auto& entry : absBefore) EXPECT_TRUE(absAfter.count(entry.first));
}

// The report's parameters end with the conditions only when one of their options is given; the
// strand and the added sequences leave the report (the target stretches) as it is.
TEST(ConditionsTest, ReportNamesTheConditionsOnlyWhenGiven) {
    test::CScratchDir dir;
    std::string out, errors;
    const std::string g = Quoted(ExampleFile());
    ASSERT_EQ(RunCli("design " + g + " --quiet -o " + Quoted(dir.File("plain.out")), out, errors), 0) << errors;
    ASSERT_EQ(RunCli("design " + g + " --quiet --sodium 50 --formamide 30 -o " + Quoted(dir.File("cond.out")), out,
                     errors),
              0)
        << errors;
    ASSERT_EQ(RunCli("design " + g + " --quiet --probe-concentration 500 -o " + Quoted(dir.File("given.out")), out,
                     errors),
              0)
        << errors;
    ASSERT_EQ(RunCli("design " + g + " --quiet --probe-strand antisense --probe-prefix TTTTTCCC -o " +
                         Quoted(dir.File("oligo.out")),
                     out, errors),
              0)
        << errors;
    const std::vector<std::string> plain = Lines(test::WithoutTimes(test::ReadText(dir.File("plain.out"))));
    const std::vector<std::string> cond = Lines(test::WithoutTimes(test::ReadText(dir.File("cond.out"))));
    const std::vector<std::string> given = Lines(test::WithoutTimes(test::ReadText(dir.File("given.out"))));
    const auto end = std::find(plain.begin(), plain.end(), "End Parameters");
    ASSERT_NE(end, plain.end());
    const std::size_t at = static_cast<std::size_t>(end - plain.begin());
    ASSERT_GT(cond.size(), at + 1);
    EXPECT_EQ(cond[at], "Hybridization conditions\tNa+ 50 mM, Mg2+ 0 mM, formamide 30 %, probe 500 nM, target 500 nM");
    EXPECT_EQ(cond[at + 1], "End Parameters");
    EXPECT_TRUE(std::equal(plain.begin(), end, cond.begin()));
    // The default values given: the line, and otherwise the very report of no option.
    EXPECT_EQ(given[at], "Hybridization conditions\tNa+ 1000 mM, Mg2+ 0 mM, formamide 0 %, probe 500 nM, target 500 nM");
    std::vector<std::string> withoutLine = given;
    withoutLine.erase(withoutLine.begin() + static_cast<long>(at));
    EXPECT_EQ(withoutLine, plain);
    // The strand keeps the report's sequences; the added sequences only remove candidates.
    const std::string oligo = test::WithoutTimes(test::ReadText(dir.File("oligo.out")));
    EXPECT_EQ(oligo.find("Hybridization conditions"), std::string::npos);
}

// Antisense probes: the reverse complement of the target stretch in every format (strand "-" in
// the table and BED, strand=- in FASTA), the report's stretch and coordinates otherwise; `check`
// finds them in their targets from the files' strand marks or --probe-strand antisense.
TEST(ConditionsTest, AntisenseProbesInEveryFormatReadBackByCheck) {
    const std::vector<GeneRecord> genes = ExampleGenes();
    DesignParams params;
    params.bAntisense = 1;
    params.bClusterGroups = 0;
    const DesignResult result = DesignExample(genes, params);
    std::vector<std::pair<const ProbeRecord*, std::string>> kept;  // the probe and its target stretch
    for (const ProbeRecord& p : result.vProbes)
        if (p.bKept)
            kept.emplace_back(&p, BasesToText(genes[static_cast<std::size_t>(p.iGene)].vSequence,
                                              static_cast<std::size_t>(p.iStart), 50));
    ASSERT_GT(kept.size(), 10u);

    test::CScratchDir dir;
    const std::map<std::string, ProbeFileFormat> files = {{"a.tsv", ProbeFileFormat::Tsv},
                                                          {"a.fa", ProbeFileFormat::Fasta},
                                                          {"a.bed", ProbeFileFormat::Bed},
                                                          {"a.txt", ProbeFileFormat::Agilent}};
    for (const auto& [name, format] : files) ASSERT_EQ(WriteProbeFile(dir.File(name), format, genes, params, result), "");

    const std::vector<std::string> tsv = Lines(test::ReadText(dir.File("a.tsv")));
    const std::vector<std::string> fasta = Lines(test::ReadText(dir.File("a.fa")));
    const std::vector<std::string> bed = Lines(test::ReadText(dir.File("a.bed")));
    const std::vector<std::string> agilent = Lines(test::ReadText(dir.File("a.txt")));
    ASSERT_EQ(tsv.size(), kept.size() + 1);
    ASSERT_EQ(fasta.size(), 2 * kept.size());
    ASSERT_EQ(bed.size(), kept.size());
    ASSERT_EQ(agilent.size(), kept.size() + 1);
    EXPECT_EQ(tsv[0].find("probe_start"), std::string::npos);  // no added sequences, no probe part columns
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(k);
        const ProbeRecord& p = *kept[k].first;
        const std::string rc = ReverseComplement(kept[k].second);
        ASSERT_NE(rc, kept[k].second);
        const std::vector<std::string> row = Split(tsv[k + 1], '\t');
        ASSERT_EQ(row.size(), 15u);
        EXPECT_EQ(row[5], std::to_string(p.iStart + 1));  // the target stretch's coordinates
        EXPECT_EQ(row[7], "50");
        EXPECT_EQ(row[8], "-");
        EXPECT_EQ(row[9], std::to_string(static_cast<int>(p.dTm)));
        EXPECT_EQ(row[14], rc);
        EXPECT_NE(fasta[2 * k].find(" strand=-"), std::string::npos) << fasta[2 * k];
        EXPECT_EQ(fasta[2 * k + 1], rc);
        const std::vector<std::string> interval = Split(bed[k], '\t');
        ASSERT_EQ(interval.size(), 6u);
        EXPECT_EQ(interval[1], std::to_string(p.iStart));
        EXPECT_EQ(interval[5], "-");
        EXPECT_EQ(Split(agilent[k + 1], '\t').at(1), rc);
    }

    // Read back: every probe found in its target at its start, unique as designed.
    const auto check = [&](const std::string& file, const std::string& options) {
        std::string out, errors;
        EXPECT_EQ(RunCli("check " + Quoted(dir.File(file)) + " " + Quoted(ExampleFile()) + " " + options, out, errors),
                  0)
            << errors;
        return Lines(out);
    };
    for (const auto& [file, options] : std::vector<std::pair<std::string, std::string>>{
             {"a.tsv", ""}, {"a.fa", ""}, {"a.txt", "--probe-strand antisense"}, {"a.tsv", "--probe-strand antisense"}}) {
        SCOPED_TRACE(file + " " + options);
        const std::vector<std::string> table = check(file, options);
        ASSERT_EQ(table.size(), kept.size() + 1);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::vector<std::string> row = Split(table[k + 1], '\t');
            EXPECT_EQ(row.at(3), "yes") << table[k + 1];
            EXPECT_EQ(row.at(4), std::to_string(kept[k].first->iStart + 1)) << table[k + 1];
            EXPECT_EQ(row.at(2), "unique") << table[k + 1];
            EXPECT_EQ(row.at(6), std::to_string(static_cast<int>(kept[k].first->dTm))) << table[k + 1];
            EXPECT_EQ(row.back(), ReverseComplement(kept[k].second));  // the sequence as the file gives it
        }
    }
    // An upload table says no strand: read as sense, the probes are not found.
    const std::vector<std::string> sense = check("a.txt", "");
    ASSERT_EQ(sense.size(), kept.size() + 1);
    EXPECT_EQ(Split(sense[1], '\t').at(3), "no");
}

// The added sequences: the probe files write the whole oligo with the probe part's place; `check`
// measures the probe part.
TEST(ConditionsTest, AddedSequencesWrittenWholeAndReadBack) {
    const std::vector<GeneRecord> genes = ExampleGenes();
    DesignParams params;
    params.bClusterGroups = 0;
    SetText(params.szProbePrefix, "GTCAGCATTCAG");
    SetText(params.szProbeSuffix, "CGAGTTCAG");
    const DesignResult result = DesignExample(genes, params);
    test::CScratchDir dir;
    ASSERT_EQ(WriteProbeFile(dir.File("p.tsv"), ProbeFileFormat::Tsv, genes, params, result), "");
    ASSERT_EQ(WriteProbeFile(dir.File("p.fa"), ProbeFileFormat::Fasta, genes, params, result), "");
    const std::vector<std::string> tsv = Lines(test::ReadText(dir.File("p.tsv")));
    ASSERT_GT(tsv.size(), 10u);
    EXPECT_EQ(tsv[0].substr(tsv[0].size() - 31), "\tsequence\tprobe_start\tprobe_end");
    std::size_t row = 1;
    for (const ProbeRecord& p : result.vProbes) {
        if (!p.bKept) continue;
        const std::string stretch =
            BasesToText(genes[static_cast<std::size_t>(p.iGene)].vSequence, static_cast<std::size_t>(p.iStart), 50);
        const std::vector<std::string> fields = Split(tsv.at(row++), '\t');
        ASSERT_EQ(fields.size(), 17u);
        EXPECT_EQ(fields[7], "71");
        EXPECT_EQ(fields[8], "+");
        EXPECT_EQ(fields[14], "GTCAGCATTCAG" + stretch + "CGAGTTCAG");
        EXPECT_EQ(fields[15], "13");
        EXPECT_EQ(fields[16], "62");
        EXPECT_EQ(fields[10], std::to_string(static_cast<int>(
                                  std::count_if(stretch.begin(), stretch.end(), [](char c) { return c == 'G' || c == 'C'; }) *
                                  100 / 50)));
    }
    const std::string fasta = test::ReadText(dir.File("p.fa"));
    EXPECT_NE(fasta.find(" probe_start=13 probe_end=62\n"), std::string::npos);
    for (const char* file : {"p.tsv", "p.fa"}) {
        std::string out, errors;
        ASSERT_EQ(RunCli("check " + Quoted(dir.File(file)) + " " + Quoted(ExampleFile()), out, errors), 0) << errors;
        const std::vector<std::string> table = Lines(out);
        ASSERT_EQ(table.size(), tsv.size());
        for (std::size_t k = 1; k < table.size(); ++k) {
            EXPECT_EQ(Split(table[k], '\t').at(3), "yes") << table[k];
            EXPECT_EQ(Split(table[k], '\t').at(5), "50") << table[k];
        }
    }
}

// Positions of gene 0 that the added-sequence stage removes.
std::set<std::int32_t> AddedSequenceRemovals(const std::vector<GeneRecord>& genes, const DesignParams& params) {
    test::StageSetup setup(genes);
    setup.params = params;
    setup.Prepare();
    std::vector<bool> local, cross;
    FilterStages stages;
    RunFilterPass(setup.Context(), 0, local, cross, &stages);
    std::set<std::int32_t> removed;
    for (std::size_t s = 0; s + 50 < genes[0].vSequence.size(); ++s)
        if (stages.vStage[s] == static_cast<std::uint8_t>(AuditStage::kAddedSequence)) removed.insert(static_cast<std::int32_t>(s));
    return removed;
}

std::vector<BaseCode> Codes(const std::string& text) {
    std::vector<BaseCode> codes;
    for (const char c : text) codes.push_back(EncodeBase(c));
    return codes;
}

// A prefix whose last six bases and the first ten of the probe at one start occur together in
// another gene (a 16-base match, the default limit) removes exactly that start; for an antisense
// probe the suffix, reverse-complemented, plays that part. Runs of one base across a junction
// remove the starts they touch.
TEST(ConditionsTest, AddedSequenceMatchRemovesExactlyTheCandidatesItTouches) {
    const std::string prefix = "GCTGACCTAGTCAGGTCACA";
    DesignParams params;
    params.dMaxSingleBase = 1.0;  // the composition filter stays out of the way
    params.dMinGC = 0.0;
    params.dMaxGC = 1.0;
    SetText(params.szProbePrefix, prefix);
    const std::vector<BaseCode> target = test::RandomBases(400, 291);
    const std::vector<BaseCode> other = test::RandomBases(400, 292);
    std::vector<GeneRecord> genes(2);
    genes[0].strName = "TARGET", genes[0].vSequence = target;
    genes[1].strName = "OTHER", genes[1].vSequence = other;
    const std::set<std::int32_t> before = AddedSequenceRemovals(genes, params);

    // The other gene takes the junction of the probe at 123: six prefix bases, then ten probe bases.
    const std::int32_t s0 = 123;
    std::vector<BaseCode> junction = Codes(prefix.substr(prefix.size() - 6));
    junction.insert(junction.end(), target.begin() + s0, target.begin() + s0 + 10);
    std::copy(junction.begin(), junction.end(), genes[1].vSequence.begin() + 200);
    std::set<std::int32_t> after = AddedSequenceRemovals(genes, params);
    std::set<std::int32_t> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.begin()));
    EXPECT_EQ(added, std::set<std::int32_t>{s0});
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    // One base fewer of the prefix (15 bases) is no match.
    std::copy(junction.begin(), junction.end(), genes[1].vSequence.begin() + 200);
    genes[1].vSequence[200] = BasePartner(genes[1].vSequence[200]);
    EXPECT_EQ(AddedSequenceRemovals(genes, params), before);

    // Antisense: the oligo read on the target's strand starts with the suffix's reverse complement.
    DesignParams antisense = params;
    SetText(antisense.szProbePrefix, "");
    SetText(antisense.szProbeSuffix, ReverseComplement(prefix));
    antisense.bAntisense = 1;
    genes[1].vSequence = other;
    const std::set<std::int32_t> antisenseBefore = AddedSequenceRemovals(genes, antisense);
    std::copy(junction.begin(), junction.end(), genes[1].vSequence.begin() + 200);
    std::set<std::int32_t> antisenseAfter = AddedSequenceRemovals(genes, antisense);
    added.clear();
    std::set_difference(antisenseAfter.begin(), antisenseAfter.end(), antisenseBefore.begin(), antisenseBefore.end(),
                        std::inserter(added, added.begin()));
    EXPECT_EQ(added, std::set<std::int32_t>{s0});

    // A prefix ending in four A bases: every start whose first four bases are A makes a run of eight.
    DesignParams runs = params;
    SetText(runs.szProbePrefix, "GCTGACCTAGTCAGGTAAAA");
    genes[1].vSequence = other;
    genes[0].vSequence = target;
    for (const std::int32_t s : {40, 250}) std::fill(genes[0].vSequence.begin() + s, genes[0].vSequence.begin() + s + 4, kBaseA);
    const std::set<std::int32_t> runRemovals = AddedSequenceRemovals(genes, runs);
    for (const std::int32_t s : {40, 250}) EXPECT_TRUE(runRemovals.count(s)) << s;
    for (std::size_t s = 0; s + 50 < genes[0].vSequence.size(); ++s) {
        bool fourA = true;
        for (std::size_t i = 0; i < 4; ++i) fourA = fourA && genes[0].vSequence[s + i] == kBaseA;
        if (fourA) {
            EXPECT_TRUE(runRemovals.count(static_cast<std::int32_t>(s))) << s;
        }
    }
}

// The audit counts the added-sequence stage like the others: the funnel still adds up.
TEST(ConditionsTest, AuditCountsTheAddedSequenceStage) {
    const std::vector<GeneRecord> genes = ExampleGenes();
    DesignParams params;
    SetText(params.szProbePrefix, "TTTTTTTTTT");
    const DesignResult result = DesignExample(genes, params, true);
    int removed = 0;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const GeneAudit& audit = result.vAudit[g];
        int sum = audit.nKeptUnique;
        for (int s = 1; s < kAuditStageCount; ++s) sum += audit.vRemoved[static_cast<std::size_t>(s)];
        EXPECT_EQ(sum, audit.nCandidates) << genes[g].strName;
        removed += audit.Removed(AuditStage::kAddedSequence);
    }
    EXPECT_GT(removed, 0);
    EXPECT_STREQ(AuditStageName(AuditStage::kAddedSequence), "added_sequence");
    // Every kept probe's oligo starts its probe part with a base other than T (no run of 11).
    for (const ProbeRecord& p : result.vProbes)
        if (p.bKept) {
            EXPECT_NE(genes[static_cast<std::size_t>(p.iGene)].vSequence[static_cast<std::size_t>(p.iStart)], kBaseT);
        }
}

// Refusals name the option and its range, exit status 2, for design, check and tm.
TEST(ConditionsTest, RefusalsNameTheOptionAndTheRange) {
    const std::string g = Quoted(ExampleFile());
    test::CScratchDir dir;
    const std::string probes = dir.File("p.fa");
    test::WriteText(probes, ">p target=MIR001\nACGTACGTACGTACGTACGT\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--sodium -1", "--sodium: Please enter a number between 0 and 5000."},
        {"--sodium 1e9", "--sodium: Please enter a number between 0 and 5000."},
        {"--magnesium -0.5", "--magnesium: Please enter a number between 0 and 1000."},
        {"--magnesium 2000", "--magnesium: Please enter a number between 0 and 1000."},
        {"--formamide 101", "--formamide: Please enter a number between 0 and 100."},
        {"--formamide -3", "--formamide: Please enter a number between 0 and 100."},
        {"--probe-concentration 0", "--probe-concentration: Please enter a number between 0.001 and 1000000."},
        {"--probe-concentration -5", "--probe-concentration: Please enter a number between 0.001 and 1000000."},
        {"--target-concentration 1e7", "--target-concentration: Please enter a number between 0 and 1000000."},
        {"--sodium 0", "--sodium 0: give monovalent cations above 0 mM, or Mg2+ with --magnesium"},
        {"--sodium 0 --magnesium 0", "--sodium 0 --magnesium 0: give monovalent cations above 0 mM"},
    };
    const std::vector<Case> oligoCases = {
        {"--probe-strand reverse", "--probe-strand: give sense or antisense (not \"reverse\")."},
        {"--probe-prefix ACGU", "--probe-prefix: give the bases A, C, G and T only, from 0 to 200 of them (\"ACGU\" holds 'U')."},
        {"--probe-suffix AC-GT", "--probe-suffix: give the bases A, C, G and T only, from 0 to 200 of them"},
        {"--probe-prefix " + std::string(201, 'A'), "--probe-prefix: give the bases A, C, G and T only, from 0 to 200 of them (201 given)."},
    };
    std::string out, errors;
    for (const std::vector<Case>* list : {&cases, &oligoCases})
        for (const Case& c : *list) {
            SCOPED_TRACE(c.arguments);
            EXPECT_EQ(RunCli("design " + g + " -o " + Quoted(dir.File("x.out")) + " --quiet " + c.arguments, out, errors), 2);
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            EXPECT_EQ(RunCli("check " + Quoted(probes) + " " + g + " " + c.arguments, out, errors), 2);
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            if (list == &cases) {
                EXPECT_EQ(RunCli("tm ACGTACGTACGT " + c.arguments, out, errors), 2);
                EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
            }
        }
    EXPECT_FALSE(test::FolderEntries(dir.Path()).size() > 1);  // no report was written
}

// `mirovel tm` takes the conditions; values past 60 bases and designs of longer probes get a note.
TEST(ConditionsTest, TmTakesTheConditionsAndLongProbesGetANote) {
    const std::string probe = "GCTCCGCGAAAAAGATAACGCTGTCCCACCAGGATCTCCGTGTGATCGGG";
    std::string out, errors;
    ASSERT_EQ(RunCli("tm " + probe + " --sodium 50 --magnesium 1.5 --formamide 10 --probe-concentration 250 "
                     "--target-concentration 10",
                     out, errors),
              0)
        << errors;
    HybConditions c;
    c.dSodium = 50, c.dMagnesium = 1.5, c.dFormamide = 10, c.dProbeConc = 250, c.dTargetConc = 10;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f\n", SequenceTm(probe, c));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(RunCli("tm " + probe + probe.substr(0, 11), out, errors), 0);
    EXPECT_NE(errors.find("has 61 bases; the nearest-neighbour values are measured on duplexes of up to 60 bases"),
              std::string::npos)
        << errors;

    test::CScratchDir dir;
    ASSERT_EQ(RunCli("design " + Quoted(ExampleFile()) + " --quiet --probe-length 61 --sequences 1 2 -o " +
                         Quoted(dir.File("long.out")),
                     out, errors),
              0)
        << errors;
    EXPECT_NE(errors.find("Note: probes of 61 bases are longer than 60: the nearest-neighbour values are measured on "
                          "shorter duplexes"),
              std::string::npos)
        << errors;
    ASSERT_EQ(RunCli("design " + Quoted(ExampleFile()) + " --quiet --probe-length 60 --sequences 1 2 -o " +
                         Quoted(dir.File("sixty.out")),
                     out, errors),
              0);
    EXPECT_EQ(errors.find("Note:"), std::string::npos) << errors;
}

}  // namespace
}  // namespace mirovel
