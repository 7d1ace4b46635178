#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "input/GeneMap.h"
#include "input/GeneText.h"

namespace mirovel {
namespace {

using namespace std::string_literals;
using Pairs = std::map<std::string, std::string>;

// One gzip member holding text.
std::string Gzip(const std::string& text) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, text.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

Pairs Sorted(const GeneMap& map) { return Pairs(map.mapGeneOf.begin(), map.mapGeneOf.end()); }

GeneRecord Record(const std::string& name, const std::string& description = "") {
    GeneRecord record;
    record.strName = name;
    record.strDescription = description;
    return record;
}

std::vector<GeneRecord> Records(const std::vector<std::string>& names) {
    std::vector<GeneRecord> records;
    for (const std::string& name : names) records.push_back(Record(name));
    return records;
}

const std::string kTsv =
    "# transcript\tgene\n"
    "T1\tG1\n"
    "\n"
    "  \t \n"
    "T2 \t G1\r\n"
    "T3\tG2\n"
    "T1\tG1\n";  // listed again with the same gene

// Ensembl style: versions in their own attribute; GENCODE style: versions in the ids.
const std::string kGtf =
    "#!genome-build GRCh38.p14\n"
    "1\thavana\tgene\t11869\t14409\t.\t+\t.\tgene_id \"ENSG01\"; gene_version \"5\"; gene_name \"DDX11L2\";\n"
    "1\thavana\ttranscript\t11869\t14409\t.\t+\t.\tgene_id \"ENSG01\"; gene_version \"5\"; transcript_id \"ENST01\"; "
    "transcript_version \"2\"; gene_name \"DDX11L2\";\n"
    "1\thavana\texon\t11869\t12227\t.\t+\t.\tgene_id \"ENSG01\"; transcript_id \"ENST01\"; transcript_version \"2\"; "
    "exon_number \"1\";\n"
    "1\thavana\texon\t12010\t12057\t.\t+\t.\tgene_id \"ENSG01\"; transcript_id \"ENST02\"; note \"a; b\";\n"
    "1\thavana\tCDS\t12010\t12057\t.\t+\t0\tgene_id \"ENSG09\"; transcript_id \"ENST09\";\n"
    "chr2\tHAVANA\ttranscript\t1\t9\t.\t-\t.\tgene_id \"ENSG03.1\"; transcript_id \"ENST03.4\";\n";

const std::string kGff3 =
    "##gff-version 3\n"
    "##sequence-region   1 1 248956422\n"
    "1\tensembl_havana\tgene\t11869\t14409\t.\t+\t.\tID=gene:ENSG01;Name=DDX11L2;version=5\n"
    "1\thavana\tlnc_RNA\t11869\t14409\t.\t+\t.\tID=transcript:ENST01;Parent=gene:ENSG01;version=2\n"
    "1\thavana\texon\t11869\t12227\t.\t+\t.\tParent=transcript:ENST01;Name=ENSE01\n"
    "1\thavana\tmRNA\t11869\t14409\t.\t+\t.\tID=transcript:ENST02;Parent=gene:ENSG01\n"
    "1\thavana\tCDS\t12010\t12057\t.\t+\t0\tID=CDS:ENSP02;Parent=transcript:ENST02\n"
    "1\tRefSeq\tprimary_transcript\t1\t90\t.\t+\t.\tID=rna-NR_1;Parent=gene-MIR1\n"
    "1\tRefSeq\tmiRNA\t10\t30\t.\t+\t.\tID=rna-MIR1-5p;Parent=rna-NR_1\n"
    "1\t.\tV_gene_segment\t1\t9\t.\t+\t.\tID=transcript:ENST05;Parent=gene:ENSG05\n"
    "1\t.\tmRNA\t1\t9\t.\t+\t.\tID=tx%3B1;Parent=g%2C1\n"
    "1\t.\tmRNA\t1\t9\t.\t+\t.\tID=orphan\n"
    "##FASTA\n"
    ">ENST01\n"
    "ACGT\n";

// GFF3 recognised by its attributes alone, without the version line.
const std::string kGff3Bare = "c\t.\ttranscript\t1\t9\t.\t+\t.\tID=t1;Parent=g1\nc\t.\tgene\t1\t9\t.\t+\t.\tID=g1\n";

TEST(GeneMap, ReadsEachFormatPlainAndCompressed) {
    const Pairs tsv = {{"T1", "G1"}, {"T2", "G1"}, {"T3", "G2"}};
    const Pairs gtf = {{"ENST01", "ENSG01"}, {"ENST01.2", "ENSG01"}, {"ENST02", "ENSG01"}, {"ENST03.4", "ENSG03.1"}};
    const Pairs gff3 = {{"ENST01", "ENSG01"}, {"ENST01.2", "ENSG01"},     {"ENST02", "ENSG01"},
                        {"rna-NR_1", "gene-MIR1"}, {"rna-MIR1-5p", "gene-MIR1"}, {"ENST05", "ENSG05"},
                        {"tx;1", "g,1"}};
    const struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        Pairs expected;
    } cases[] = {
        {"TSV", kTsv, "TSV", tsv},
        {"TSV, gzip", Gzip(kTsv), "TSV", tsv},
        {"TSV, bgzip-style members", Gzip(kTsv.substr(0, 20)) + Gzip(kTsv.substr(20)) + Gzip(""), "TSV", tsv},
        {"TSV without a final line end", "T1\tG1\nT2\tG2", "TSV", {{"T1", "G1"}, {"T2", "G2"}}},
        {"GTF", kGtf, "GTF", gtf},
        {"GTF, gzip", Gzip(kGtf), "GTF", gtf},
        {"GFF3", kGff3, "GFF3", gff3},
        {"GFF3 without its version line", kGff3Bare, "GFF3", {{"t1", "g1"}}},
    };
    test::CScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("map");
        test::WriteText(path, c.bytes);
        const GeneMapRead read = LoadGeneMap(path);
        ASSERT_TRUE(read.bOk) << read.strError;
        EXPECT_EQ(read.strError, "");
        EXPECT_EQ(read.strFormat, c.format);
        EXPECT_EQ(Sorted(read.map), c.expected);
    }
}

TEST(GeneMap, RefusesUnusableFilesNamingThemAndTheReason) {
    test::CScratchDir dir;
    const std::string folder = dir.File("folder");
    test::WriteText(dir.File("placeholder"), "");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string gz = Gzip(kTsv);
    const struct Case {
        const char* name;
        std::string bytes;  // the file's content; unused for the missing file and the folder
        std::string path;   // "" for a file holding bytes
        std::string error;  // after the path
    } cases[] = {
        {"missing", "", dir.File("missing.tsv"), ": No such file or directory"},
        {"a folder", "", folder, " is a directory"},
        {"empty", "", "", " is empty"},
        {"comments only", "# nothing\n\n", "", " holds only comments and blank lines"},
        {"a FASTA file", ">T1 desc\nACGT\n", "",
         ": line 1 is not a gene map line: it has 1 column, where a gene map has 2 (transcript, gene) or 9 (GTF or GFF3)"},
        {"words separated by blanks", "T1 G1\n", "", ": line 1 is not a gene map line: it has 1 column, where a gene "
                                                   "map has 2 (transcript, gene) or 9 (GTF or GFF3)"},
        {"a TSV line with three columns", "T1\tG1\nT2\tG2\tx\n", "", ": line 2 has 3 tab-separated columns, not 2 (transcript, gene)"},
        {"a TSV line without a gene", "T1\tG1\nT2\t \n", "", ": line 2 has no gene name"},
        {"a short GTF line", kGtf + "1\t.\texon\t1\n", "", ": line 8 has 4 tab-separated columns, not 9 (GTF)"},
        {"a GTF exon without gene_id", "1\t.\texon\t1\t9\t.\t+\t.\ttranscript_id \"T1\";\n", "",
         ": line 1 is a GTF exon line without a gene_id"},
        {"a GTF of genes only", "1\t.\tgene\t1\t9\t.\t+\t.\tgene_id \"G1\";\n", "", " (GTF) has no transcript or exon line"},
        {"a GFF3 of genes only", "##gff-version 3\n1\t.\tgene\t1\t9\t.\t+\t.\tID=G1\n", "",
         " (GFF3) has no mRNA or other transcript line with an ID and a Parent"},
        {"a GFF3 whose Parent is a bare prefix", "##gff-version 3\n1\t.\tmRNA\t1\t9\t.\t+\t.\tID=t1;Parent=gene:\n", "",
         " (GFF3) has no mRNA or other transcript line with an ID and a Parent"},
        {"a GFF3 with a two-column line", "##gff-version 3\nT1\tG1\n", "", ": line 2 has 2 tab-separated columns, not 9 (GFF3)"},
        {"a GFF3 whose Parents loop", "##gff-version 3\n1\t.\tmRNA\t1\t9\t.\t+\t.\tID=a;Parent=b\n"
                                      "1\t.\tmRNA\t1\t9\t.\t+\t.\tID=b;Parent=a\n", "",
         ": the Parents of transcript a lead back to it"},
        {"binary", "T1\tG1\nT2\tG\0\n"s, "", " holds binary data at line 2"},
        {"gzip cut short", gz.substr(0, gz.size() / 2), "", " is compressed but damaged (unexpected end of file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        if (path.empty()) {
            path = dir.File("map.txt");
            test::WriteText(path, c.bytes);
        }
        const GeneMapRead read = LoadGeneMap(path);
        EXPECT_FALSE(read.bOk);
        EXPECT_EQ(read.strError, path + c.error);
    }
}

TEST(GeneMap, RefusesATranscriptMappedToTwoGenes) {
    const struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"TSV", "T1\tG1\nT2\tG1\nT1\tG2\n", "transcript T1 is mapped to two genes, G1 and G2"},
        {"GTF, by the versioned name",
         "1\t.\texon\t1\t9\t.\t+\t.\tgene_id \"G1\"; transcript_id \"T1\"; transcript_version \"3\";\n"
         "1\t.\texon\t1\t9\t.\t+\t.\tgene_id \"G2\"; transcript_id \"T1.3\";\n",
         "transcript T1.3 is mapped to two genes, G1 and G2"},
        {"GFF3, two Parents", "##gff-version 3\n1\t.\tmRNA\t1\t9\t.\t+\t.\tID=transcript:T1;Parent=gene:G1,gene:G2\n",
         "transcript T1 is mapped to two genes, G1 and G2"},
        {"GFF3, one ID on two lines",
         "1\t.\tmRNA\t1\t9\t.\t+\t.\tID=T1;Parent=G1\n1\t.\tmRNA\t20\t29\t.\t+\t.\tID=T1;Parent=G2\n",
         "transcript T1 is mapped to two genes, G1 and G2"},
    };
    test::CScratchDir dir;
    const std::string path = dir.File("map");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteText(path, c.text);
        const GeneMapRead read = LoadGeneMap(path);
        EXPECT_FALSE(read.bOk);
        EXPECT_EQ(read.strError, path + ": " + c.error);
    }
}

TEST(GeneMap, MatchesNamesExactlyThenWithoutVersions) {
    GeneMap map;
    map.mapGeneOf = {{"T1", "G1"},        {"T2", "G1"},        {"ENST5", "E5"},  {"ENST6.3", "E6"},
                     {"ENST7.1", "E7a"},  {"ENST7.2", "E7b"},  {"ENST8.1", "E8"}, {"ENST8.2", "E8"},
                     {"ENST9.2", "E9v"},  {"ENST9", "E9"},     {"AT1.1", "AT1"}};
    const std::vector<GeneRecord> records = Records({"T1", "T3", "T2", "ENST5.2", "ENST6", "ENST6.4", "ENST7", "ENST8.5",
                                                     "ENST9.2", "ENST9.7", "AT1.x", "T4", "T1"});
    const TranscriptGeneNames names = NameGenesByMap(map, records);
    EXPECT_EQ(names.strError, "");
    EXPECT_EQ(names.vGeneOf, (std::vector<std::string>{"G1", "T3", "G1", "E5", "E6", "E6", "ENST7", "E8", "E9v", "E9",
                                                       "AT1.x", "T4", "G1"}));
    EXPECT_EQ(names.nUnmapped, 4u);  // T3, ENST7 (two genes without its version), AT1.x (no version), T4
    EXPECT_EQ(names.strFirstUnmapped, "T3");
    EXPECT_EQ(UnmappedWarning(names), "4 transcripts are not in the gene map and are genes of their own (the first: T3)");

    const TranscriptGeneNames all = NameGenesByMap(map, Records({"T1", "ENST6.1"}));
    EXPECT_EQ(all.nUnmapped, 0u);
    EXPECT_EQ(all.strFirstUnmapped, "");
    EXPECT_EQ(UnmappedWarning(all), "");
    EXPECT_EQ(UnmappedWarning(NameGenesByMap(map, Records({"T1", "X"}))),
              "1 transcript is not in the gene map and is a gene of its own: X");
}

// An Ensembl GTF names transcripts without their version; the cDNA file's names carry it.
TEST(GeneMap, EnsemblGtfMeetsVersionedFastaNames) {
    test::CScratchDir dir;
    const std::string path = dir.File("genes.gtf.gz");
    test::WriteText(path, Gzip(kGtf));
    const GeneMapRead read = LoadGeneMap(path);
    ASSERT_TRUE(read.bOk) << read.strError;
    const TranscriptGeneNames names =
        NameGenesByMap(read.map, Records({"ENST01.2", "ENST02.1", "ENST03", "ENST03.5", "ENST09.1"}));
    EXPECT_EQ(names.vGeneOf, (std::vector<std::string>{"ENSG01", "ENSG01", "ENSG03.1", "ENSG03.1", "ENST09.1"}));
    EXPECT_EQ(names.nUnmapped, 1u);
}

const std::string kEnsemblHeader =
    ">ENST00000632684.1 cdna chromosome:GRCh38:7:142786213:142786624:1 gene:ENSG00000282431.1 "
    "gene_biotype:TR_D_gene transcript_biotype:TR_D_gene gene_symbol:TRBD1 description:T cell receptor beta "
    "diversity 1 [Source:HGNC Symbol;Acc:HGNC:12158]\nGGGACAGGGGGC\n";
const std::string kGencodeHeader = ">ENST00000456328.2|ENSG00000290825.1|-|-|DDX11L2-202|DDX11L2|1657|lncRNA|\nACGT\n";
const std::string kUniprotHeader = ">sp|P69905|HBA_HUMAN Hemoglobin subunit alpha OS=Homo sapiens OX=9606 GN=HBA1 PE=1\nA\n";

TEST(GeneMap, TakesTheGeneFromHeaders) {
    const struct Case {
        const char* header;  // a FASTA entry, read as gene files are
        const char* rule;
        const char* gene;
    } cases[] = {
        {kEnsemblHeader.c_str(), "gene", "ENSG00000282431.1"},
        {kEnsemblHeader.c_str(), "gene_symbol", "TRBD1"},
        {kEnsemblHeader.c_str(), "chromosome", "GRCh38:7:142786213:142786624:1"},  // later colons kept
        {kEnsemblHeader.c_str(), "description", "T"},                               // one word
        {kEnsemblHeader.c_str(), "Source", ""},                                     // "[Source:HGNC": key "[Source"
        {kEnsemblHeader.c_str(), "GENE", ""},                                       // keys match exactly
        {kEnsemblHeader.c_str(), "gene_name", ""},
        {kEnsemblHeader.c_str(), "field:1", "ENST00000632684.1"},
        {kEnsemblHeader.c_str(), "field:2", ""},
        {kGencodeHeader.c_str(), "field:1", "ENST00000456328.2"},
        {kGencodeHeader.c_str(), "field:2", "ENSG00000290825.1"},
        {kGencodeHeader.c_str(), "field:6", "DDX11L2"},
        {kGencodeHeader.c_str(), "field:8", "lncRNA"},
        {kGencodeHeader.c_str(), "field:9", ""},  // empty after the last '|'
        {kGencodeHeader.c_str(), "field:10", ""},
        {kGencodeHeader.c_str(), "gene", ""},
        {kUniprotHeader.c_str(), "GN", "HBA1"},
        {kUniprotHeader.c_str(), "OS", "Homo"},
        {kUniprotHeader.c_str(), "field:3", "HBA_HUMAN"},
        {">t1 gene: gene= gene=G7 gene:G8\nA\n", "gene", "G7"},  // empty values are absent
        {">t1 gene:\nA\n", "gene", ""},
        {">gene=G9 gene=G10\nA\n", "gene", "G9"},  // the name counts, first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " / " + c.rule);
        HeaderGeneRule rule;
        std::string error;
        ASSERT_TRUE(ParseHeaderGeneRule(c.rule, rule, error)) << error;
        const std::vector<GeneRecord> records = test::GenesFromText(c.header);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(GeneFromHeader(rule, records[0]), c.gene);
    }
}

TEST(GeneMap, ParsesHeaderRules) {
    HeaderGeneRule rule;
    std::string error;
    ASSERT_TRUE(ParseHeaderGeneRule("field:12", rule, error));
    EXPECT_EQ(rule.iField, 12);
    EXPECT_EQ(rule.strKey, "");
    ASSERT_TRUE(ParseHeaderGeneRule("field", rule, error));  // a key, not a field rule
    EXPECT_EQ(rule.iField, 0);
    EXPECT_EQ(rule.strKey, "field");

    const struct Case {
        const char* value;
        const char* error;
    } refusals[] = {
        {"", "--gene-from-header: the value is empty; give a header key (such as gene) or field:N"},
        {"field:0", "--gene-from-header: field:0 is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"field:x", "--gene-from-header: field:x is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"field:", "--gene-from-header: field: is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"field:-1", "--gene-from-header: field:-1 is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"field:2x", "--gene-from-header: field:2x is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"field:99999999999", "--gene-from-header: field:99999999999 is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)"},
        {"gene id", "--gene-from-header: the key \"gene id\" holds ':', '=', a blank or a control byte; give the key of "
                    "KEY:VALUE or KEY=VALUE header words, or field:N"},
        {"gene:x", "--gene-from-header: the key \"gene:x\" holds ':', '=', a blank or a control byte; give the key of "
                   "KEY:VALUE or KEY=VALUE header words, or field:N"},
        {"GN=", "--gene-from-header: the key \"GN=\" holds ':', '=', a blank or a control byte; give the key of "
                "KEY:VALUE or KEY=VALUE header words, or field:N"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.value);
        HeaderGeneRule kept;
        kept.strKey = "kept";
        error.clear();
        EXPECT_FALSE(ParseHeaderGeneRule(c.value, kept, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(kept.strKey, "kept");
    }
}

TEST(GeneMap, NamesGenesByAHeaderRule) {
    HeaderGeneRule rule;
    std::string error;
    ASSERT_TRUE(ParseHeaderGeneRule("gene", rule, error));
    const std::vector<GeneRecord> records = {Record("t1", "gene:A"), Record("t2", "cdna"), Record("t3", "gene=A"),
                                             Record("t1", "gene:A x"), Record("t4", "gene:"), Record("t5", "gene:B")};
    const TranscriptGeneNames names = NameGenesByHeader(rule, records);
    EXPECT_EQ(names.strError, "");
    EXPECT_EQ(names.vGeneOf, (std::vector<std::string>{"A", "t2", "A", "A", "t4", "B"}));
    EXPECT_EQ(names.nUnmapped, 2u);
    EXPECT_EQ(names.strFirstUnmapped, "t2");
    EXPECT_EQ(UnmappedWarning(names), "2 transcripts have no gene in their header and are genes of their own (the first: t2)");
    EXPECT_EQ(UnmappedWarning(NameGenesByHeader(rule, {Record("t1", "gene:A"), Record("t9")})),
              "1 transcript has no gene in its header and is a gene of its own: t9");

    // A name listed twice with two different genes is refused.
    const TranscriptGeneNames twice =
        NameGenesByHeader(rule, {Record("t1", "gene:A"), Record("t2", "gene:B"), Record("t1", "gene:C")});
    EXPECT_EQ(twice.strError, "transcript t1 is mapped to two genes, A and C");
}

// Each record keeps the rest of its header line; names, bases and warnings read as before.
TEST(GeneMap, GeneRecordsKeepTheirDescription) {
    const std::string text = ">g1  desc with\ttab \t\r\nAC\n>g2\nA\n>g3 \t \nA\n> g4 x\x01y\n>g5\x02 z\n>g6  last line ";
    CGeneTextParser parser;
    parser.Feed(text.data(), text.size());
    parser.Finish();
    const std::vector<GeneRecord>& genes = parser.Genes();
    ASSERT_EQ(genes.size(), 6u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"g1", "desc with\ttab"}, {"g2", ""}, {"g3", ""}, {"", "g4 x?y"}, {"g5?", "z"}, {"g6", "last line"}};
    for (std::size_t i = 0; i < genes.size(); ++i) {
        EXPECT_EQ(genes[i].strName, expected[i].first);
        EXPECT_EQ(genes[i].strDescription, expected[i].second);
    }
    EXPECT_EQ(test::CodesToText(genes[0].vSequence), "AC");
    EXPECT_EQ(parser.FirstControlByte(), 46u);  // the \x01 of g4's description, as before
}

}  // namespace
}  // namespace mirovel
