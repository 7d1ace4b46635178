// The gene map on the command line: --gene-map (a two-column TSV here; each format is read in
// GeneMap_test) and --gene-from-header on Ensembl and GENCODE headers, their refusals, and
// `mirovel check` with a map.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace mirovel {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Runs `mirovel COMMAND arguments`; its exit status, its stdout in out and its stderr in errors.
int Mirovel(const std::string& command, const std::string& arguments, std::string& errors, std::string* out = nullptr) {
    test::CScratchDir logs;
    const std::string line = Quoted(MIROVEL_CLI_PATH) + " " + command + " " + arguments + " 2>" +
                             Quoted(logs.File("stderr.txt")) + " >" + Quoted(logs.File("stdout.txt"));
    const int status = std::system(line.c_str());
    errors = test::ReadText(logs.File("stderr.txt"));
    if (out != nullptr) *out = test::ReadText(logs.File("stdout.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The report without its time lines and the input file's name.
std::string Body(const std::string& report) {
    std::string body;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.rfind("Input file name\t", 0) != 0) body += line;
        at = end == std::string::npos ? report.size() : end + 1;
    }
    return test::WithoutTimes(body);
}

// The example's genes, each whole as a first transcript and cut short as a second one: headers in
// the style of Ensembl cDNA files ("gene:" tokens) and of GENCODE (gene id in field 2, name in 6).
struct TwoTranscriptFiles {
    std::string strEnsembl;
    std::string strGencode;
    std::string strMap;
};

TwoTranscriptFiles MakeFiles(int nGenes) {
    const std::vector<GeneRecord> genes =
        test::GenesFromText(test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    TwoTranscriptFiles files;
    for (int g = 0; g < nGenes; ++g) {
        const std::string bases = test::CodesToText(genes[static_cast<std::size_t>(g)].vSequence);
        const std::string gene = "ENSG" + std::to_string(1000 + g);
        const std::string name = genes[static_cast<std::size_t>(g)].strName;
        for (int t = 1; t <= 2; ++t) {
            const std::string transcript = "ENST" + std::to_string(1000 + g) + "." + std::to_string(t);
            const std::string sequence = t == 1 ? bases : bases.substr(100, bases.size() / 2);
            files.strEnsembl += ">" + transcript + " cdna chromosome:GRCh38:1:1:100:1 gene:" + gene +
                                " gene_biotype:protein_coding gene_symbol:" + name + "\n" + sequence + "\n";
            files.strGencode += ">" + transcript + "|" + gene + "|-|-|" + name + "-20" + std::to_string(t) + "|" + name +
                                "|" + std::to_string(sequence.size()) + "|protein_coding|\n" + sequence + "\n";
            files.strMap += transcript + "\t" + gene + "\n";
        }
    }
    return files;
}

TEST(GeneMapCliTest, MapAndHeaderRulesDesignPerGene) {
    test::CScratchDir dir;
    const TwoTranscriptFiles files = MakeFiles(8);
    test::WriteText(dir.File("ensembl.fa"), files.strEnsembl);
    test::WriteText(dir.File("gencode.fa"), files.strGencode);
    test::WriteText(dir.File("map.tsv"), "# transcript\tgene\n" + files.strMap);
    std::string errors;
    const std::string ensembl = Quoted(dir.File("ensembl.fa"));
    ASSERT_EQ(Mirovel("design", ensembl + " --quiet -o " + Quoted(dir.File("map.out")) + " --gene-map " +
                                    Quoted(dir.File("map.tsv")) + " --probes " + Quoted(dir.File("map.tsv.probes.tsv")),
                      errors),
              0)
        << errors;
    ASSERT_EQ(Mirovel("design", ensembl + " --quiet -o " + Quoted(dir.File("header.out")) + " --gene-from-header gene",
                      errors),
              0)
        << errors;
    ASSERT_EQ(Mirovel("design", Quoted(dir.File("gencode.fa")) + " --quiet -o " + Quoted(dir.File("gencode.out")) +
                                    " --gene-from-header field:2",
                      errors),
              0)
        << errors;
    const std::string report = test::ReadText(dir.File("map.out"));
    EXPECT_NE(report.find("N Genes\t8\r\n"), std::string::npos);
    EXPECT_NE(report.find("\nENSG1000\t"), std::string::npos);
    EXPECT_EQ(report.find("ENST"), std::string::npos);  // genes listed, not transcripts
    // The same genes whichever way they are named: the GENCODE names differ only in the file's
    // name, and the Ensembl header rule gives the map's genes.
    EXPECT_EQ(Body(test::ReadText(dir.File("header.out"))), Body(report));
    EXPECT_EQ(Body(test::ReadText(dir.File("gencode.out"))), Body(report));
    // The probes held by both transcripts come first: a gene's first probe is in both.
    const std::string probes = test::ReadText(dir.File("map.tsv.probes.tsv"));
    const std::size_t first = probes.find("\tENSG1003\t");
    ASSERT_NE(first, std::string::npos);
    const std::size_t end = probes.find('\n', first);
    const std::string row = probes.substr(first, end - first);
    const std::string both = "\tENST1003.1,ENST1003.2\t2/2";
    EXPECT_EQ(row.substr(row.size() - both.size()), both) << row;
}

// Without the map, the short transcript is its whole sister's copy in part: its probes there meet
// it at distance 0. The check with the map counts those hits as on target.
TEST(GeneMapCliTest, CheckWithTheMapCountsTheGenesTranscriptsAsTarget) {
    test::CScratchDir dir;
    const TwoTranscriptFiles files = MakeFiles(6);
    test::WriteText(dir.File("genes.fa"), files.strEnsembl);
    test::WriteText(dir.File("map.tsv"), files.strMap);
    std::string errors, out;
    ASSERT_EQ(Mirovel("design", Quoted(dir.File("genes.fa")) + " --quiet --gene-map " + Quoted(dir.File("map.tsv")) +
                                    " --probes " + Quoted(dir.File("p.tsv")),
                      errors),
              0)
        << errors;
    ASSERT_EQ(Mirovel("check", Quoted(dir.File("p.tsv")) + " " + Quoted(dir.File("genes.fa")) + " --quiet --gene-map " +
                                   Quoted(dir.File("map.tsv")),
                      errors, &out),
              0)
        << errors;
    EXPECT_EQ(out.find("\tcross_hybridises\t"), std::string::npos) << out.substr(0, 2000);
    EXPECT_EQ(out.find("\tshared\t"), std::string::npos);
    EXPECT_NE(out.find("\tunique\t"), std::string::npos);
    // Positions count in the transcripts: the first probe of the first gene is found where the
    // probe file puts it.
    const std::string probes = test::ReadText(dir.File("p.tsv"));
    const std::size_t row = probes.find('\n') + 1;
    std::vector<std::string> cols;
    for (std::size_t at = row, tab; cols.size() < 6; at = tab + 1) {
        tab = probes.find('\t', at);
        cols.push_back(probes.substr(at, tab - at));
    }
    const std::size_t line = out.find("\n" + cols[0] + "\t");
    ASSERT_NE(line, std::string::npos);
    const std::string checked = out.substr(line, out.find('\n', line + 1) - line);
    EXPECT_NE(checked.find("\tyes\t" + cols[5]), std::string::npos) << checked << " / start " << cols[5];
    ASSERT_EQ(Mirovel("check", Quoted(dir.File("p.tsv")) + " " + Quoted(dir.File("genes.fa")) + " --quiet", errors, &out),
              0)
        << errors;
    EXPECT_NE(out.find("\ttarget_missing\t"), std::string::npos);  // gene names are no transcripts
}

// A map that names each transcript as its own gene designs exactly as no map.
TEST(GeneMapCliTest, MapOfOneTranscriptPerGeneGivesTheReportWithoutMap) {
    test::CScratchDir dir;
    const std::string genes = dir.File("genes.fa");
    test::WriteText(genes, test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"));
    std::string map;
    for (const GeneRecord& gene : test::GenesFromText(test::ReadText(genes))) map += gene.strName + "\t" + gene.strName + "\n";
    test::WriteText(dir.File("map.tsv"), map);
    std::string errors;
    ASSERT_EQ(Mirovel("design", Quoted(genes) + " --quiet -o " + Quoted(dir.File("plain.out")), errors), 0) << errors;
    ASSERT_EQ(Mirovel("design", Quoted(genes) + " --quiet -o " + Quoted(dir.File("map.out")) + " --gene-map " +
                                    Quoted(dir.File("map.tsv")),
                      errors),
              0)
        << errors;
    EXPECT_EQ(Body(test::ReadText(dir.File("map.out"))), Body(test::ReadText(dir.File("plain.out"))));
}

// Maps that cannot be used: exit status 2, the reason named, no report.
TEST(GeneMapCliTest, RefusalsNameTheTranscriptOrFile) {
    test::CScratchDir dir;
    const TwoTranscriptFiles files = MakeFiles(3);
    test::WriteText(dir.File("genes.fa"), files.strEnsembl);
    test::WriteText(dir.File("twice.tsv"), files.strMap + "ENST1001.2\tENSG9999\n");
    std::string duplicated = files.strEnsembl;
    duplicated += ">ENST1000.1 gene:ENSG7777\nACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT\n";
    test::WriteText(dir.File("duplicated.fa"), duplicated);
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Quoted(dir.File("genes.fa")) + " --gene-map " + Quoted(dir.File("twice.tsv")),
         "transcript ENST1001.2 is mapped to two genes, ENSG1001 and ENSG9999"},
        {Quoted(dir.File("duplicated.fa")) + " --gene-from-header gene",
         "transcript ENST1000.1 is mapped to two genes, ENSG1000 and ENSG7777"},
        {Quoted(dir.File("genes.fa")) + " --gene-map " + Quoted(dir.File("missing.tsv")), dir.File("missing.tsv")},
        {Quoted(dir.File("genes.fa")) + " --gene-from-header field:0", "--gene-from-header"},
        {Quoted(dir.File("genes.fa")) + " --gene-map " + Quoted(dir.File("twice.tsv")) + " --gene-from-header gene",
         "give one of them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(Mirovel("design", c.arguments + " --quiet -o " + Quoted(dir.File("r.out")), errors), 2);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(Exists(dir.File("r.out")));
    }
}

}  // namespace
}  // namespace mirovel
