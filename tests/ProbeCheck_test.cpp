// Checking an existing probe set against a gene file: the probes a design keeps check as unique
// with the report's own figures, probes made to bind other genes are named with those genes, and
// bad probe files are refused with the probe and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "check/ProbeCheck.h"
#include "check/ProbeSet.h"
#include "input/GeneFile.h"
#include "report/OutputFile.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

using Row = std::map<std::string, std::string>;

// Splits text at each separator, keeping empty fields. "a\tb" gives two parts and an empty text
// gives none.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    // std::getline drops an empty last field, so it is added back here. "a\tb\t" then gives "a",
    // "b" and "" instead of only two parts.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// The lines of a text without their '\r'.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Strips a trailing '\r' so files with CRLF line ends split into the same fields as LF
        // files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The rows of a tab-separated table with a header line, by column name.
std::vector<Row> TableRows(const std::string& table) {
    const std::vector<std::string> lines = Lines(table);
    std::vector<Row> rows;
    // A table with no lines, not even a header, gives no rows.
    if (lines.empty()) return rows;
    const std::vector<std::string> header = SplitAt(lines[0], '\t');
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> fields = SplitAt(lines[k], '\t');
        // A row whose field count differs from the header fails the test, but it is still kept
        // with the columns both share. This keeps the row count in step with the lines.
        EXPECT_EQ(fields.size(), header.size()) << lines[k];
        Row row;
        for (std::size_t c = 0; c < header.size() && c < fields.size(); ++c) row[header[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

// Builds a probe aimed at one gene. The target also becomes the only member of vTargetNames. Tests
// that need a group or a target taken from the id change these fields afterwards.
ProbeEntry Probe(const std::string& id, const std::string& target, const std::string& sequence) {
    ProbeEntry probe;
    probe.strId = id;
    probe.strTarget = target;
    probe.vTargetNames = {target};
    probe.strSequence = sequence;
    return probe;
}

// Checks the probes and returns the formatted check table as rows, one per probe, in probe order.
// A recording platform is used so that any message the check emits fails the test.
std::vector<Row> Check(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                       const DesignParams& params, int iThreads = 2) {
    CRecordingPlatform platform;
    CheckRunOptions options;
    options.iThreads = iThreads;
    const std::vector<ProbeCheck> checks = CheckProbeSet(vGenes, vProbes, params, options, platform);
    EXPECT_TRUE(platform.Messages().empty());
    return TableRows(FormatCheckTable(vGenes, vProbes, checks));
}

// The bundled example designed with the exhaustive variant, and the unique probes of its report
// (the report's columns by name).
struct DesignedExample {
    std::vector<GeneRecord> vGenes;
    DesignParams params;
    std::vector<Row> vReportProbes;
};

// Builds the designed example once, on first use, and every test shares it. It reads the bundled
// genes, runs the exhaustive design (bOptimal = 1) on two threads and writes only the
// unique-probes section to a scratch report. It then reads that section back as rows.
const DesignedExample& Example() {
    static const DesignedExample example = [] {
        DesignedExample e;
        EXPECT_TRUE(ReadGeneFile(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa", e.vGenes));
        e.params.bOptimal = 1;
        RunOptions options;
        options.iThreads = 2;
        CSilentPlatform silent;
        const DesignResult result = RunDesign(e.vGenes, e.params, options, silent);

        test::CScratchDir scratch;
        COutputFile report;
        EXPECT_TRUE(report.Open(scratch.File("report.out"), silent));
        report.WriteUniqueProbesHead();
        report.WriteUniqueProbes(e.vGenes, e.params, result);
        report.WriteUniqueProbesEnd();
        report.Close();
        std::string section;
        bool inside = false;
        for (const std::string& line : Lines(test::ReadText(scratch.File("report.out")))) {
            // The header line turns on capture before the append below, so the table keeps its
            // header.
            if (line.compare(0, 7, "GeneID\t") == 0) inside = true;
            // Stops before the end marker is appended, so the marker never becomes a row.
            if (line == "End Unique Probes") break;
            // The report ends each probe line with a tab.
            if (inside) section += (!line.empty() && line.back() == '\t' ? line.substr(0, line.size() - 1) : line) + "\n";
        }
        // The scratch directory is left behind after this point, so only the parsed rows are kept.
        e.vReportProbes = TableRows(section);
        return e;
    }();
    return example;
}

// Returns the gene with the given name. On a miss it records a test failure and returns the first
// gene, so callers still get a reference; vGenes must not be empty.
const GeneRecord& GeneNamed(const std::vector<GeneRecord>& vGenes, const std::string& name) {
    for (const GeneRecord& gene : vGenes)
        if (gene.strName == name) return gene;
    ADD_FAILURE() << "no gene " << name;
    return vGenes.front();
}

std::string GeneText(const GeneRecord& gene, std::size_t start, std::size_t length) {
    // start is 0-based, while the tables show 1-based positions. Bases from 300 show as "301".
    return BasesToText(gene.vSequence, start, length);
}

// The report's unique probes as a probe set, each named by its gene and 1-based start.
std::vector<ProbeEntry> ReportProbeSet(const DesignedExample& e) {
    // Ids are "<GeneID>_<Start>", so each id is unique and tells where the probe came from.
    std::vector<ProbeEntry> probes;
    for (const Row& r : e.vReportProbes)
        probes.push_back(Probe(r.at("GeneID") + "_" + r.at("Start"), r.at("GeneID"), r.at("Sequence")));
    return probes;
}

TEST(ProbeCheckTest, EveryUniqueProbeOfTheExhaustiveDesignChecksUniqueWithTheReportsFigures) {
    const DesignedExample& e = Example();
    // Needs a design with enough unique probes for the row-by-row comparison to mean something.
    ASSERT_GE(e.vReportProbes.size(), 20u);
    const std::vector<Row> rows = Check(e.vGenes, ReportProbeSet(e), e.params);
    // Check rows come back in probe order, which is report order, so index i pairs a check row
    // with its report row.
    ASSERT_EQ(rows.size(), e.vReportProbes.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& report = e.vReportProbes[i];
        const Row& check = rows[i];
        SCOPED_TRACE(check.at("probe_id"));
        EXPECT_EQ(check.at("verdict"), "unique");
        EXPECT_EQ(check.at("found"), "yes");
        const std::vector<std::string> starts = SplitAt(check.at("positions"), ',');
        // positions is a comma-separated list of 1-based starts. The report's start need only be
        // one of them.
        EXPECT_NE(std::find(starts.begin(), starts.end(), report.at("Start")), starts.end()) << check.at("positions");
        // The figures are compared as text, so the check must format them exactly as the report
        // does.
        EXPECT_EQ(check.at("max_similarity"), report.at("Max Similarity Appr"));
        EXPECT_EQ(check.at("free_energy"), report.at("Free Energy Appr"));
        EXPECT_EQ(check.at("max_contiguous_match"), report.at("Max Cont Match"));
        EXPECT_EQ(check.at("tm"), report.at("Tm"));
        EXPECT_EQ(check.at("gc_percent"), report.at("GC%"));
        EXPECT_EQ(check.at("failed"), "");
        EXPECT_EQ(check.at("genes"), "");
    }
}

TEST(ProbeCheckTest, TableIsTheSameForEveryThreadCountAndKernel) {
    const DesignedExample& e = Example();
    // Probes of two lengths (blocks of each), one of them pasted into a second gene.
    std::vector<ProbeEntry> probes = ReportProbeSet(e);
    // Appends 40-base prefixes of the probes at every third index, so the set mixes two probe
    // lengths.
    for (std::size_t i = 0; i < probes.size(); i += 3)
        probes.push_back(Probe(probes[i].strId + "_40", probes[i].strTarget, probes[i].strSequence.substr(0, 40)));
    std::vector<GeneRecord> genes = e.vGenes;
    const std::string pasted = probes.front().strSequence;
    // Overwrites bases 100 onward of the sixth gene with the first probe. That probe then also
    // occurs in a second gene.
    for (std::size_t k = 0; k < pasted.size(); ++k) genes[5].vSequence[100 + k] = EncodeBase(pasted[k]);

    CheckRunOptions options;
    std::string reference;
    // Runs with one, three and four threads, and the last run forces the portable kernel. Each
    // formatted table must match byte for byte.
    for (const auto& [iThreads, eKernel] : {std::pair<int, SimdKernel>{1, SimdKernel::Auto},
                                           {3, SimdKernel::Auto},
                                           {4, SimdKernel::Portable}}) {
        options.iThreads = iThreads;
        options.eSimdKernel = eKernel;
        CSilentPlatform silent;
        const std::string table = FormatCheckTable(genes, probes, CheckProbeSet(genes, probes, e.params, options, silent));
        // The first run's table becomes the reference, and every later run is compared against it.
        if (reference.empty()) reference = table;
        EXPECT_EQ(table, reference) << iThreads << " threads, kernel " << SimdKernelName(eKernel);
    }
    // The first row is the probe pasted into the sixth gene, so it must be reported as shared.
    EXPECT_EQ(TableRows(reference)[0].at("verdict"), "shared");
}

// Base i of a probe replaced by another base.
std::string Substituted(std::string text, std::initializer_list<std::size_t> positions) {
    // Each listed position steps A→C→G→T→A, so every substitution changes the base. Any other
    // character becomes 'A', and a position listed twice is stepped twice.
    for (std::size_t i : positions) text[i] = text[i] == 'A' ? 'C' : text[i] == 'C' ? 'G' : text[i] == 'G' ? 'T' : 'A';
    return text;
}

TEST(ProbeCheckTest, GenesThatFailTheThresholdsAreNamed) {
    const DesignedExample& e = Example();
    const Row& first = e.vReportProbes.front();
    const std::string probe = first.at("Sequence");
    // Picks a gene that is not the probe's own gene to receive the pasted copies.
    const std::string other = first.at("GeneID") == "MIR005" ? "MIR006" : "MIR005";
    // A probe of 100 bases of the same gene, for the thresholds of its own length.
    const GeneRecord& source = GeneNamed(e.vGenes, first.at("GeneID"));
    // Takes 100 bases of the probe's gene starting at its 0-based start, pulled back so the window
    // fits the gene. Report start 450 in a 500-base gene gives min(449, 400) = 400.
    const std::string probe100 =
        GeneText(source, std::min<std::size_t>(std::stoul(first.at("Start")) - 1, source.vSequence.size() - 100), 100);

    struct Case {
        const char* name;
        std::string probe;
        std::string pasted;      // put into the other gene at base 200 (nothing when empty)
        double dMinFreeEnergy;   // the threshold of the run
        const char* verdict;
        const char* failed;
        bool bOtherNamed;        // genes names the other gene; else the closest gene
    };
    // Where failed is null, the row's failed column must mention a distance instead.
    const Case cases[] = {
        {"exact copy", probe, probe, -30.0, "shared", nullptr, true},
        {"four substitutions", probe, Substituted(probe, {5, 17, 29, 41}), -30.0, "cross_hybridises", nullptr, true},
        // 10 edits: too close for 100 bases (below 15), though far enough for 50 (7.5).
        {"ten substitutions in 100 bases", probe100, Substituted(probe100, {5, 15, 25, 35, 45, 55, 65, 75, 85, 95}),
         -30.0, "cross_hybridises", nullptr, true},
        {"twenty-base stretch", probe, probe.substr(10, 20), -30.0, "cross_hybridises", "contiguous_match", true},
        {"free energy above the threshold", probe, "", 1000.0, "cross_hybridises", "free_energy", false},
    };
    // Each case starts from a fresh copy of the genes, so a paste from one case never carries into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GeneRecord> genes = e.vGenes;
        for (GeneRecord& gene : genes)
            if (gene.strName == other)
                for (std::size_t k = 0; k < c.pasted.size(); ++k) gene.vSequence[200 + k] = EncodeBase(c.pasted[k]);
        DesignParams params = e.params;
        params.dMinFreeEnergy = c.dMinFreeEnergy;
        // One probe named "p", aimed at the first report probe's gene. Only the other gene was
        // changed.
        const Row row = Check(genes, {Probe("p", first.at("GeneID"), c.probe)}, params).at(0);
        EXPECT_EQ(row.at("verdict"), c.verdict);
        // When the other gene is not expected, the genes column must name whatever the closest
        // gene is.
        EXPECT_EQ(row.at("genes"), c.bOtherNamed ? other : row.at("closest_gene"));
        if (c.failed) EXPECT_EQ(row.at("failed"), c.failed);
        else EXPECT_NE(row.at("failed").find("distance"), std::string::npos) << row.at("failed");
        EXPECT_EQ(row.at("found"), "yes");
    }
}

TEST(ProbeCheckTest, TargetsLengthsAndGroups) {
    const DesignedExample& e = Example();
    const GeneRecord& famA1 = GeneNamed(e.vGenes, "FAMA1");
    const GeneRecord& mir001 = GeneNamed(e.vGenes, "MIR001");
    // A 50-base stretch of MIR001 at 0-based 300, shown as "301" in the positions column.
    const std::string p50 = GeneText(mir001, 300, 50);

    // A group probe whose target is the group name and whose members are the three FAMA genes.
    // Hits in any member count as on target.
    ProbeEntry group = Probe("group", "GR_FAMA1", GeneText(famA1, 100, 50));
    group.vTargetNames = {"FAMA1", "FAMA2", "FAMA3"};
    // Empty target and no names: the target must come from the id, so "MIR001_7" stands for
    // MIR001.
    ProbeEntry fromId = Probe("MIR001_7", "", p50);
    fromId.vTargetNames.clear();
    fromId.bTargetFromId = true;
    // Lengths 7 and 129 lie just outside 8..128, while 8 and 128 are the bounds themselves. All of
    // them are taken from the same spot in MIR001.
    const std::vector<ProbeEntry> probes = {
        Probe("renamed", "OLDNAME", p50),
        Probe("short", "MIR001", GeneText(mir001, 300, 7)),
        Probe("long", "MIR001", GeneText(mir001, 300, 129)),
        Probe("shortest", "MIR001", GeneText(mir001, 300, 8)),
        Probe("longest", "MIR001", GeneText(mir001, 300, 128)),
        group,
        Probe("by group name", "GR_FAMA1", GeneText(famA1, 100, 50)),
        fromId,
    };
    const std::vector<Row> rows = Check(e.vGenes, probes, e.params);
    ASSERT_EQ(rows.size(), probes.size());
    // Looks up a row by probe id. A missing id records a failure and gives an empty row.
    const auto row = [&](const char* id) {
        for (const Row& r : rows)
            if (r.at("probe_id") == id) return r;
        ADD_FAILURE() << id;
        return Row();
    };

    // A target that is no gene is reported, and the probe still measured: its own gene shows as the closest.
    EXPECT_EQ(row("renamed").at("verdict"), "target_missing");
    EXPECT_EQ(row("renamed").at("genes"), "OLDNAME");
    EXPECT_EQ(row("renamed").at("found"), "no");
    EXPECT_EQ(row("renamed").at("closest_gene"), "MIR001");
    // The stretch is an exact copy from MIR001, so its distance to that gene is 0.
    EXPECT_EQ(row("renamed").at("min_distance"), "0");

    // Lengths outside 8..128 are reported and not measured; the bounds themselves are measured.
    for (const char* id : {"short", "long"}) {
        EXPECT_EQ(row(id).at("verdict"), "bad_length") << id;
        EXPECT_EQ(row(id).at("tm"), "") << id;
        EXPECT_EQ(row(id).at("min_distance"), "") << id;
    }
    EXPECT_EQ(row("short").at("length"), "7");
    EXPECT_EQ(row("shortest").at("positions"), "301");
    EXPECT_EQ(row("longest").at("positions"), "301");
    EXPECT_NE(row("longest").at("min_distance"), "");

    // Members are targets, not other genes: the paralogs are no longer named against the probe.
    EXPECT_EQ(row("group").at("target"), "GR_FAMA1");
    // No FAMA paralog may be the closest gene, since all the paralogs are members.
    EXPECT_NE(row("group").at("closest_gene").compare(0, 4, "FAMA"), 0) << row("group").at("closest_gene");
    EXPECT_NE(row("group").at("found"), "no");
    // With several targets each position is prefixed by its gene. FAMA1's base 100 (0-based) shows
    // as "FAMA1:101".
    EXPECT_EQ(row("group").at("positions").compare(0, 9, "FAMA1:101"), 0) << row("group").at("positions");
    // Without its member list a group name stands for its first member; the other members are shared.
    EXPECT_EQ(row("by group name").at("verdict"), "shared");
    // With a single target the position carries no gene prefix.
    EXPECT_EQ(row("by group name").at("positions"), "101");
    EXPECT_NE(row("by group name").at("genes").find("FAMA2"), std::string::npos);

    EXPECT_EQ(row("MIR001_7").at("target"), "MIR001");
    EXPECT_EQ(row("MIR001_7").at("positions"), "301");
}

TEST(ProbeCheckTest, TargetFromIdTakesTheLongestPrefixNamingAGene) {
    const CGeneNames names(test::GenesFromText(">FAM_A\nACGT\n>MIR001\nACGT\n>X_Y_Z\nACGT\n"));
    // Prefixes are tried at '_' boundaries, and the longest one naming a gene wins. "FAM_A_2"
    // tries FAM, then FAM_A, which is a gene. With no gene match the part before the first '_' is
    // used ("NONE_1_2" gives "NONE"), or the whole id when there is no '_'. A leading '_' gives
    // "".
    const std::pair<const char*, const char*> cases[] = {
        {"MIR001", "MIR001"},   {"MIR001_3", "MIR001"}, {"FAM_A_2", "FAM_A"}, {"FAM_A", "FAM_A"},
        {"X_Y_Z_1_2", "X_Y_Z"}, {"NONE_1_2", "NONE"},   {"NOGENE", "NOGENE"}, {"_1", ""},
    };
    for (const auto& [id, target] : cases) EXPECT_EQ(TargetNameFromId(id, names), target) << id;
}

// Parses probe text under the source name "probes". An empty error string means success, and any
// error fails the test.
ProbeSet Parsed(const std::string& text, bool bTargetFromId = false) {
    std::istringstream in(text);
    ProbeSet set;
    ProbeReadOptions options;
    options.bTargetFromId = bTargetFromId;
    EXPECT_EQ(ParseProbeSet(in, "probes", options, set), "");
    return set;
}

TEST(ProbeSetTest, ReadsEachFormatWithItsTargets) {
    struct Case {
        const char* name;
        std::string text;
        ProbeSetFormat format;
        std::vector<std::string> ids, targets, sequences;  // targets: the names joined by ','
        std::vector<std::int32_t> lines;
    };
    const Case cases[] = {
        {"FASTA", "\n>p1 target=G1 start=5\nacgt\nACGN\n\n>p2 kind=group target=GR_G2 members=G2,G3\r\nTTTT GG\n",
         ProbeSetFormat::kFasta, {"p1", "p2"}, {"G1", "G2,G3"}, {"ACGTACGN", "TTTTGG"}, {2, 6}},
        {"probe table",
         "probe_id\tkind\ttarget\tmembers\tgene\tsequence\n"
         "MV1\tunique\tG1\t\tG1\tACGT\n"
         "MV2\tgroup\tGR_G2\tG2,G3\tG2\tccgg\n",
         ProbeSetFormat::kTable, {"MV1", "MV2"}, {"G1", "G2,G3"}, {"ACGT", "CCGG"}, {2, 3}},
        {"Agilent table", "ProbeID\tSequence\tTargetID\tAccessions\nMV1\tACGT\tG1\t\n",
         ProbeSetFormat::kAgilent, {"MV1"}, {"G1"}, {"ACGT"}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeSet set = Parsed(c.text);
        EXPECT_EQ(set.eFormat, c.format);
        ASSERT_EQ(set.vProbes.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const ProbeEntry& p = set.vProbes[i];
            std::string targets;
            // Joins the target names with ',' to compare against the expected text.
            for (const std::string& t : p.vTargetNames) targets += (targets.empty() ? "" : ",") + t;
            EXPECT_EQ(p.strId, c.ids[i]);
            EXPECT_EQ(targets, c.targets[i]);
            EXPECT_EQ(p.strSequence, c.sequences[i]);
            EXPECT_EQ(p.iLine, c.lines[i]);
            EXPECT_FALSE(p.bTargetFromId);
        }
    }
    // With targets from the ids, a probe needs no target of its own.
    const ProbeSet fromIds = Parsed(">MIR001_1\nACGT\n", true);
    ASSERT_EQ(fromIds.vProbes.size(), 1u);
    EXPECT_TRUE(fromIds.vProbes[0].bTargetFromId);
}

TEST(ProbeSetTest, RefusesBadInputNamingTheProbeAndLine) {
    const std::pair<std::string, std::vector<const char*>> cases[] = {
        {">p1 target=G\nACGT\n>p2 target=G\nACGU\n", {"probes line 4", "p2", "'U'"}},
        {">p1 target=G\nAC-GT\n", {"probes line 2", "p1", "'-'"}},
        {"probe_id\ttarget\tsequence\nMV1\tG\tACGT\nMV2\tG\tAC GX\n", {"probes line 3", "MV2", "'X'"}},
        {"ProbeID\tSequence\tTargetID\nMV1\tAC1T\tG\n", {"probes line 2", "MV1", "'1'"}},
        {">p1 start=1\nACGT\n", {"probes line 1", "p1", "no target"}},
        {"probe_id\ttarget\nMV1\tG\n", {"probes line 1", "sequence"}},
        {"probe_id\ttarget\tsequence\nMV1\tG\n", {"probes line 2", "2 tab-separated fields"}},
        {"GENE\tACGT\n", {"probes line 1", "not a probe file"}},
        {"\n\n", {"probes", "no probes"}},
    };
    for (const auto& [text, expected] : cases) {
        std::istringstream in(text);
        ProbeSet set;
        const std::string error = ParseProbeSet(in, "probes", ProbeReadOptions(), set);
        // Only the presence of each expected part is checked, not the rest of the message.
        for (const char* part : expected) EXPECT_NE(error.find(part), std::string::npos) << text << " -> " << error;
    }
}

TEST(ProbeSetTest, UnreadableFilesNameThePathAndReason) {
    test::CScratchDir scratch;
    // The reasons are the system's error strings. The error must join them to the path as "path:
    // reason".
    const std::pair<std::string, const char*> cases[] = {
        {scratch.File("absent.fa"), "No such file or directory"},
        {scratch.Path(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        ProbeSet set;
        const std::string error = ReadProbeSet(path, ProbeReadOptions(), set);
        EXPECT_NE(error.find(path + ": " + reason), std::string::npos) << error;
    }
    // A readable one-probe file must load with an empty error.
    test::WriteText(scratch.File("p.fa"), ">p1 target=G\nACGT\n");
    ProbeSet set;
    EXPECT_EQ(ReadProbeSet(scratch.File("p.fa"), ProbeReadOptions(), set), "");
    EXPECT_EQ(set.vProbes.size(), 1u);
}

}  // namespace
}  // namespace mirovel
