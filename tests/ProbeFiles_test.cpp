#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/DesignParams.h"
#include "core/Platform.h"
#include "input/GeneFile.h"
#include "report/OutputFile.h"
#include "report/ProbeFiles.h"
#include "run/DesignRun.h"

namespace mirovel {
namespace {

// One kept probe as the result gives it, in report order.
struct Expected {
    std::string kind, target, members, gene;
    int start0 = 0;
    std::string sequence;
};

// The bundled gene file designed once with the default parameters.
struct Design {
    std::vector<GeneRecord> genes;
    DesignParams params;
    DesignResult result;
    std::vector<Expected> probes;
};

std::string Letters(const GeneRecord& gene, int start, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += kBaseLetters[gene.vSequence.at(static_cast<std::size_t>(start + i))];
    return text;
}

const Design& Bundled() {
    static const Design design = [] {
        Design d;
        EXPECT_TRUE(ReadGeneFile(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa", d.genes));
        CSilentPlatform platform;
        RunOptions options;
        options.iThreads = 2;
        d.result = RunDesign(d.genes, d.params, options, platform);
        const int L = d.params.iProbeLength;
        for (const ProbeRecord& p : d.result.vProbes) {
            if (!p.bKept) continue;
            const GeneRecord& gene = d.genes[p.iGene];
            d.probes.push_back({"unique", gene.strName, "", gene.strName, p.iStart, Letters(gene, p.iStart, L)});
        }
        for (const GroupOligo& g : d.result.vGroupCandidates) {
            if (!g.bSelected) continue;
            Expected e{"group", "GR_" + d.genes[g.vMembers.at(0).iGene].strName, "", d.genes[g.iGene1].strName,
                       g.iY1, Letters(d.genes[g.iGene1], g.iY1, L)};
            for (const GroupMember& m : g.vMembers) e.members += (e.members.empty() ? "" : ",") + d.genes[m.iGene].strName;
            d.probes.push_back(e);
        }
        return d;
    }();
    return design;
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!text.empty() && text.back() == sep && sep == '\t') parts.push_back("");
    return parts;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

bool ValidAgilentId(const std::string& id) {
    static const std::regex rule("[A-Za-z0-9_]{1,15}");
    return std::regex_match(id, rule);
}

class ProbeFilesTest : public ::testing::Test {
protected:
    // Writes the bundled design in format to name in the scratch folder; returns the file's text.
    std::string Write(const std::string& name, ProbeFileFormat format) {
        const std::string error = WriteProbeFile(dir.File(name), format, d.genes, d.params, d.result);
        EXPECT_EQ(error, "");
        return test::ReadText(dir.File(name));
    }
    // The probe ids of the TSV file, in row order.
    std::vector<std::string> TsvIds() {
        std::vector<std::string> ids;
        const std::vector<std::string> lines = Lines(Write("ids.tsv", ProbeFileFormat::Tsv));
        for (std::size_t i = 1; i < lines.size(); ++i) ids.push_back(Split(lines[i], '\t').at(0));
        return ids;
    }

    const Design& d = Bundled();
    const int L = d.params.iProbeLength;
    test::CScratchDir dir;
};

// Every kept probe once, in report order, with the report's figures and the gene's own bases;
// the same run gives the same file.
TEST_F(ProbeFilesTest, TsvListsEveryKeptProbeAsTheReportShows) {
    // The bundled genes give both kinds of probe.
    const auto groups = std::count_if(d.probes.begin(), d.probes.end(), [](const Expected& e) { return e.kind == "group"; });
    ASSERT_GT(groups, 0);
    ASSERT_LT(static_cast<std::size_t>(groups), d.probes.size());

    const std::string text = Write("probes.tsv", ProbeFileFormat::Tsv);
    EXPECT_EQ(Write("again.tsv", ProbeFileFormat::Tsv), text);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), d.probes.size() + 1);
    EXPECT_EQ(lines[0],
              "probe_id\tkind\ttarget\tmembers\tgene\tstart\tend\tlength\tstrand\ttm\tgc_percent\tfree_energy"
              "\tmax_similarity\tmax_contiguous_match\tsequence");

    // The report's figures of each probe: target, gene, start, Tm, GC%, free energy, similarity,
    // contiguous match and sequence, unique probes first.
    {
        COutputFile out;
        CSilentPlatform platform;
        ASSERT_TRUE(out.Open(dir.File("report.out"), platform));
        out.WriteUniqueProbesHead();
        out.WriteUniqueProbes(d.genes, d.params, d.result);
        out.WriteUniqueProbesEnd();
        out.WriteGroups(d.genes, d.params, d.result, platform);
        out.Close();
    }
    std::vector<std::vector<std::string>> report;
    std::string section;
    for (const std::string& line : Lines(test::ReadText(dir.File("report.out")))) {
        const std::vector<std::string> f = Split(line, '\t');
        if (line.rfind("GeneID\t", 0) == 0 || line.rfind("Group Index\t", 0) == 0 || line.rfind("End ", 0) == 0)
            section = f[0];
        else if (section == "GeneID")
            report.push_back({f[0], f[0], f[1], f[7], f[6], f[4], f[3], f[8], f[9]});
        else if (section == "Group Index")
            report.push_back({f[1], f[2], f[3], f[12], f[11], f[8], f[6], f[10], f[13]});
    }
    ASSERT_EQ(report.size(), d.probes.size());

    std::set<std::string> ids;
    for (std::size_t i = 0; i < d.probes.size(); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const std::vector<std::string> f = Split(lines[i + 1], '\t');
        ASSERT_EQ(f.size(), 15u);
        const Expected& e = d.probes[i];
        EXPECT_TRUE(ValidAgilentId(f[0]));
        EXPECT_TRUE(ids.insert(f[0]).second);
        EXPECT_EQ((std::vector<std::string>{f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[14]}),
                  (std::vector<std::string>{e.kind, e.target, e.members, e.gene, std::to_string(e.start0 + 1),
                                            std::to_string(e.start0 + L), std::to_string(L), "+", e.sequence}));
        EXPECT_EQ((std::vector<std::string>{f[2], f[4], f[5], f[9], f[10], f[11], f[12], f[13], f[14]}), report[i]);
    }
}

// FASTA, BED and Agilent list the same probes, in the same order, under the TSV's ids.
TEST_F(ProbeFilesTest, EveryFormatUsesTheSameIds) {
    const std::vector<std::string> ids = TsvIds();
    ASSERT_EQ(ids.size(), d.probes.size());

    const std::vector<std::string> fasta = Lines(Write("probes.fa", ProbeFileFormat::Fasta));
    const std::vector<std::string> bed = Lines(Write("probes.bed", ProbeFileFormat::Bed));
    const std::vector<std::string> agilent = Lines(Write("probes.txt", ProbeFileFormat::Agilent));
    ASSERT_EQ(fasta.size(), 2 * ids.size());
    ASSERT_EQ(bed.size(), ids.size());
    ASSERT_EQ(agilent.size(), ids.size() + 1);
    EXPECT_EQ(agilent[0], "ProbeID\tSequence\tTargetID\tAccessions\tGeneSymbols\tDescription\tChromosomalLocation");

    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Expected& e = d.probes[i];
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(fasta[2 * i], ">" + ids[i] + " target=" + e.target + " start=" + std::to_string(e.start0 + 1) +
                                    " kind=" + e.kind + " gene=" + e.gene);
        EXPECT_EQ(fasta[2 * i + 1], e.sequence);
        EXPECT_EQ(Split(bed[i], '\t'), (std::vector<std::string>{e.gene, std::to_string(e.start0),
                                                                 std::to_string(e.start0 + L), ids[i], "0", "+"}));
        EXPECT_EQ(Split(agilent[i + 1], '\t'), (std::vector<std::string>{ids[i], e.sequence, e.target, "", "", "", ""}));
    }
}

// Agilent tables hold at most the limit each; one file keeps the name given, more are numbered.
TEST_F(ProbeFilesTest, AgilentSplitsAtTheLimitWithoutLosingProbes) {
    const std::vector<std::string> ids = TsvIds();
    const std::size_t n = ids.size();
    const struct {
        std::string given;
        std::size_t limit;
    } cases[] = {{"probes.txt", kAgilentProbesPerFile}, {"probes", n}, {"probes.TXT", n - 1}, {"probes.txt", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given + " limit " + std::to_string(c.limit));
        test::CScratchDir scratch;
        std::vector<std::string> written;
        ASSERT_EQ(WriteProbeFile(scratch.File(c.given), ProbeFileFormat::Agilent, d.genes, d.params, d.result,
                                 &written, c.limit),
                  "");
        const std::size_t files = (n + c.limit - 1) / c.limit;
        std::vector<std::string> names;
        for (std::size_t k = 1; k <= files; ++k)
            names.push_back(files == 1 ? "probes.txt" : "probes_" + std::to_string(k) + ".txt");
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(scratch.File(name));
        EXPECT_EQ(written, paths);
        std::vector<std::string> sortedNames = names;
        std::sort(sortedNames.begin(), sortedNames.end());
        EXPECT_EQ(test::FolderEntries(scratch.Path()), sortedNames);

        std::vector<std::string> listed;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const std::vector<std::string> lines = Lines(test::ReadText(paths[k]));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0].rfind("ProbeID\t", 0), 0u);
            EXPECT_EQ(lines.size() - 1, k + 1 < paths.size() ? c.limit : n - k * c.limit);
            for (std::size_t i = 1; i < lines.size(); ++i) listed.push_back(Split(lines[i], '\t').at(0));
        }
        EXPECT_EQ(listed, ids);
    }
}

// A path that cannot be written gives the path and the system's reason, and leaves the folder as
// it was: no new file, an earlier file unchanged, no part of a split set.
TEST_F(ProbeFilesTest, FailedWriteLeavesNothingAndNamesTheReason) {
    const struct {
        const char* name;
        ProbeFileFormat format;
        const char* failing;     // the file the message names
        int reason;
        unsigned long long maxFileSize;  // 0: no limit
    } cases[] = {
        {"missing/probes.tsv", ProbeFileFormat::Tsv, "missing/probes.tsv", ENOENT, 0},
        {"folder", ProbeFileFormat::Bed, "folder", EISDIR, 0},
        {"probes.fa", ProbeFileFormat::Fasta, "probes.fa", EFBIG, 64},
        {"probes.txt", ProbeFileFormat::Agilent, "probes_2.txt", EISDIR, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CScratchDir scratch;
        std::filesystem::create_directory(scratch.File("folder"));
        std::filesystem::create_directory(scratch.File("probes_2.txt"));
        test::WriteText(scratch.File("probes.fa"), "previous");
        const std::vector<std::string> before = test::FolderEntries(scratch.Path());
        std::string error;
        {
            std::unique_ptr<test::CFileSizeLimit> limit;
            if (c.maxFileSize != 0) limit = std::make_unique<test::CFileSizeLimit>(c.maxFileSize);
            error = WriteProbeFile(scratch.File(c.name), c.format, d.genes, d.params, d.result, nullptr, 7);
        }
        EXPECT_NE(error.find(scratch.File(c.failing)), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.reason)), std::string::npos) << error;
        EXPECT_EQ(test::FolderEntries(scratch.Path()), before);
        EXPECT_EQ(test::ReadText(scratch.File("probes.fa")), "previous");
    }
}

TEST(ProbeFileFormatTest, FromNameOrExtension) {
    const struct {
        const char* name;
        std::optional<ProbeFileFormat> format;
    } cases[] = {
        {"probes.tsv", ProbeFileFormat::Tsv}, {"run/p.FASTA", ProbeFileFormat::Fasta}, {".fa", ProbeFileFormat::Fasta},
        {"bed", ProbeFileFormat::Bed},        {"Agilent", ProbeFileFormat::Agilent},   {"probes.txt", std::nullopt},
        {"run/agilent", std::nullopt},        {"probes", std::nullopt},                 {"a.agilent", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProbeFileFormatFromName(c.name), c.format) << c.name;
}

}  // namespace
}  // namespace mirovel
