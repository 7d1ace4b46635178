#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "doc/MirovelDoc.h"
#include "input/GeneFile.h"
#include "input/GeneText.h"

namespace mirovel {
namespace {

using namespace std::string_literals;
using test::CodesToText;
using test::GenesFromText;

// (name, bases as letters) of every gene, in table order.
using GeneList = std::vector<std::pair<std::string, std::string>>;

GeneList Summarise(const std::vector<GeneRecord>& genes) {
    GeneList list;
    for (const GeneRecord& g : genes) list.emplace_back(g.strName, CodesToText(g.vSequence));
    return list;
}

std::string ExampleGeneText() { return test::ReadText(std::string(MIROVEL_SOURCE_DIR) + "/examples/genes.fa"); }

// The text with every LF replaced by ending.
std::string WithLineEnds(const std::string& text, const std::string& ending) {
    std::string out;
    for (char c : text) out += c == '\n' ? ending : std::string(1, c);
    return out;
}

// The reader as it was before every word of a sequence line counted and a lone CR ended a line:
// only the first word of a line counted, and CR was a blank.
std::vector<GeneRecord> PreviousParse(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<GeneRecord> genes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t i = 0;
        const std::size_t n = line.size();
        while (i < n && blank(line[i])) ++i;
        if (i == n) continue;
        if (line[i] == '>') {
            std::size_t end = ++i;
            while (end < n && !blank(line[end])) ++end;
            genes.emplace_back();
            genes.back().strName = line.substr(i, end - i);
            continue;
        }
        if (genes.empty()) continue;
        for (; i < n && !blank(line[i]); ++i) genes.back().vSequence.push_back(EncodeBase(line[i]));
    }
    return genes;
}

// One gzip member holding text, written in memory with deflate.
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

// A gzip file written through zlib's gzip file interface.
void WriteGzipFile(const std::string& path, const std::string& text) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!text.empty()) {
        EXPECT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    }
    EXPECT_EQ(gzclose(file), Z_OK);
}

void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// text as bgzip writes it: gzip members of at most blockSize bytes of text each, with the "BC"
// extra field giving the member's size, then the empty member that marks the end.
std::string Bgzip(const std::string& text, std::size_t blockSize) {
    auto block = [](const std::string& data) {
        z_stream zs{};
        EXPECT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string body(deflateBound(&zs, data.size()) + 16, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(&body[0]);
        zs.avail_out = static_cast<uInt>(body.size());
        EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
        body.resize(zs.total_out);
        deflateEnd(&zs);
        std::string member("\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0"s);
        AppendLittleEndian(member, static_cast<std::uint32_t>(member.size() + 2 + body.size() + 8 - 1), 2);
        member += body;
        const uLong crc = crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                static_cast<uInt>(data.size()));
        AppendLittleEndian(member, static_cast<std::uint32_t>(crc), 4);
        AppendLittleEndian(member, static_cast<std::uint32_t>(data.size()), 4);
        return member;
    };
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += blockSize) out += block(text.substr(at, blockSize));
    return out + block("");
}

// The notes, counts and first places of warnings (their texts name the file).
using WarningList = std::vector<std::tuple<GeneFileNote, std::size_t, std::size_t, std::string, std::size_t, bool>>;

WarningList Facts(const std::vector<GeneFileWarning>& warnings) {
    WarningList list;
    for (const GeneFileWarning& w : warnings)
        list.emplace_back(w.note, w.nCount, w.nGenes, w.strFirstGene, w.iFirstLine, w.bAlways);
    return list;
}

// ---- The text rules ----

TEST(GeneFileTest, HeaderNameIsTheFirstWordAndEverySequenceWordCounts) {
    // Changed with the reader: every word of a sequence line counts (it was the first one only).
    auto genes = GenesFromText("junk before\n>gene1 a description\nACGT ACGT\n  acgt\n>\tx\nAC\n");
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].strName, "gene1");
    EXPECT_EQ(test::CodesToText(genes[0].vSequence), "ACGTACGTACGT");
    EXPECT_EQ(genes[1].strName, "");
    EXPECT_EQ(test::CodesToText(genes[1].vSequence), "AC");
}

struct ParseCase {
    const char* label;
    std::string text;
    GeneList expected;
};

TEST(GeneFileTest, ParsesLayoutCases) {
    const std::vector<ParseCase> cases = {
        {"every word of a sequence line", ">g\nACGT ACGT\n  acgt\n\tTT\tGG\n", {{"g", "ACGTACGTACGTTTGG"}}},
        {"blocks of ten bases", ">g\n acgtacgtac gttgcaaaaa cc\n TTTTT\n", {{"g", "ACGTACGTACGTTGCAAAAACCTTTTT"}}},
        {"digits between blocks are N", ">g\n1 acgt 5 gg\n", {{"g", "NACGTNGG"}}},
        {"case does not matter", ">g\nacgtACGTaCgT\n", {{"g", "ACGTACGTACGT"}}},
        {"U, hyphen, digits, asterisk and other letters are N", ">g\nAUG-0123456789*cXn.\n",
         {{"g", "ANG" + std::string(12, 'N') + "CNNN"}}},
        {"CR LF reads like LF", ">g1 some text\r\nACGT\r\n\r\nTT\r\n>g2\r\n\r\nGG\r\n",
         {{"g1", "ACGTTT"}, {"g2", "GG"}}},
        {"a lone CR ends a line", ">g1 some text\rACGT\r\rTT\r>g2\rGG", {{"g1", "ACGTTT"}, {"g2", "GG"}}},
        {"LF CR is two line ends", ">g1\n\rAC\n\r>g2\n\rGG\n\r", {{"g1", "AC"}, {"g2", "GG"}}},
        {"mixed line ends", ">a\rAC\r\nGT\n>b\r\n\rTT", {{"a", "ACGT"}, {"b", "TT"}}},
        {"blank and whitespace-only lines are ignored anywhere", "\n \t\n>g\n\n   \nAC\n\v\f\r\nGT\n\n",
         {{"g", "ACGT"}}},
        {"sequence before the first header is dropped", "ACGT\nTTTT foo\n>g\nCC\n", {{"g", "CC"}}},
        {"a file without headers gives no gene", "ACGT\nGGGG\n  \n", {}},
        {"empty input", "", {}},
        {"empty names are kept", "> described\nAC\n>\nGG\n>\r\nTT\n", {{"", "AC"}, {"", "GG"}, {"", "TT"}}},
        {"the name is the first word after '>', description ignored", ">gene1 ACGT more\nA\n",
         {{"gene1", "A"}}},
        {"duplicate names are both kept in file order", ">x\nAA\n>x\nCC\n", {{"x", "AA"}, {"x", "CC"}}},
        {"two headers in a row give an empty gene", ">a\n>b\nAC\n", {{"a", ""}, {"b", "AC"}}},
        {"a header at the end gives an empty gene", ">a\nAC\n>b", {{"a", "AC"}, {"b", ""}}},
        {"leading blanks before '>' are allowed", "  \t>a\nAC\n\t>b x\n GG\n", {{"a", "AC"}, {"b", "GG"}}},
        {"a '>' inside a sequence line is a base", ">a\nA>C\n", {{"a", "ANC"}}},
        {"a sequence split over many lines is joined", ">a\nAC\nGT\nTT\n", {{"a", "ACGTTT"}}},
        {"last line without a line end", ">a\nACG", {{"a", "ACG"}}},
        {"vertical tab and form feed separate words", ">a\vb\nAC\fGT\n", {{"a", "ACGT"}}},
        {"bytes outside ASCII are N, and none of them is whitespace",
         std::string(">n\xC3\xA9\nA\x85\xA0\xFF\x01G\n"), {{"n\xC3\xA9", "ANNNNG"}}},
        {"a NUL byte is a character like any other", ">a\nA\0C\n"s, {{"a", "ANC"}}},
        {"control bytes in a name become '?'", ">a\0b\x01" "c\x7f d\nAC\n"s, {{"a?b?c?", "AC"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Summarise(GenesFromText(c.text)), c.expected);
    }
}

TEST(GeneFileTest, EveryCodeIsOneOfTheFiveAndLettersMapFixed) {
    // Codes themselves, not only their letters: A 0, T 1, G 2, C 3, anything else 4.
    auto genes = GenesFromText(">g\nATGCatgcU\n");
    ASSERT_EQ(genes.size(), 1u);
    EXPECT_EQ(genes[0].vSequence, (std::vector<BaseCode>{0, 1, 2, 3, 0, 1, 2, 3, 4}));
}

TEST(GeneFileTest, EveryByteValueOnASequenceLine) {
    // Tab, vertical tab, form feed and space separate words; LF and CR end lines (the line after
    // the CR starts with byte 14, not '>'); every other byte is a base.
    std::string bytes;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
        if ((b >= '\t' && b <= '\r') || b == ' ') continue;
        const char upper = static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
        expected += std::string("ACGT").find(upper) != std::string::npos ? upper : 'N';
    }
    EXPECT_EQ(Summarise(GenesFromText(">g\n" + bytes)), (GeneList{{"g", expected}}));
}

TEST(GeneFileTest, LongLinesAreReadWhole) {
    // A header far beyond 65,535 characters: its name is whole and nothing of its tail becomes sequence.
    const std::string longName(70000, 'n');
    const std::string header = ">" + longName + " " + std::string(70000, 'A') + "\n";
    const std::string bases = test::CodesToText(test::RandomBases(100000, 7));
    auto genes = GenesFromText(header + "CC\n>second\n" + bases + "\r\n" + bases.substr(0, 3) + "\n");
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].strName, longName);
    EXPECT_EQ(CodesToText(genes[0].vSequence), "CC");
    EXPECT_EQ(genes[1].strName, "second");
    EXPECT_EQ(CodesToText(genes[1].vSequence), bases + bases.substr(0, 3));

    // A description tail that is itself a run of bases, starting right at the 65,535 boundary.
    const std::string name(65534, 'x');  // '>' + name fills the first 65,535 characters
    genes = GenesFromText(">" + name + "ACGT tail\nGG\n");
    ASSERT_EQ(genes.size(), 1u);
    EXPECT_EQ(genes[0].strName, name + "ACGT");
    EXPECT_EQ(CodesToText(genes[0].vSequence), "GG");
}

TEST(GeneFileTest, LayoutsOfTheSameGenesReadAlike) {
    // Three genes written with each line end, as plain lines of 60 or as blocks of ten (six to a
    // line, indented as GenBank writes them).
    GeneList genes;
    for (unsigned i = 0; i < 3; ++i)
        genes.emplace_back("gene" + std::to_string(i), CodesToText(test::RandomBases(100 + 77 * i, i + 1)));
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        for (bool bBlocks : {false, true}) {
            SCOPED_TRACE(std::string(bBlocks ? "blocks, " : "lines, ") + (ending[0] == '\r' ? "CR" : "LF") +
                         (ending[1] == '\n' ? " LF" : ""));
            std::string text;
            for (const auto& [name, bases] : genes) {
                text += ">" + name + " described" + ending;
                for (std::size_t at = 0; at < bases.size(); at += 60) {
                    if (!bBlocks) {
                        text += bases.substr(at, 60) + ending;
                        continue;
                    }
                    text += std::string(9, ' ');  // where GenBank gives the position, which would read as N
                    for (std::size_t b = at; b < std::min(at + 60, bases.size()); b += 10)
                        text += " " + bases.substr(b, 10);
                    text += ending;
                }
            }
            EXPECT_EQ(Summarise(GenesFromText(text)), genes);
        }
    }
}

TEST(GeneFileTest, FilesWithOneWordSequenceLinesAndNoLoneCRReadAsBefore) {
    const std::string example = ExampleGeneText();
    ASSERT_GT(example.size(), 10000u);
    const std::vector<std::string> texts = {
        example,
        WithLineEnds(example, "\r\n"),
        "lead\n  >a one\r\n  ACGT  \t\r\n\n>b\n\v\f\n GG\t\n>c\n>\n\x01x\n" + std::string(">n\xC3\xA9\nA\x85\xFF\n"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_EQ(Summarise(GenesFromText(text)), Summarise(PreviousParse(text)));
    }
    EXPECT_EQ(GenesFromText(example).size(), 30u);
}

TEST(GeneFileTest, TextFedInPiecesOfAnySizeParsesAlike) {
    // Pieces end between CR and LF, inside names and inside words.
    const std::string text = "AC\r\n>a\0b x\r\nACGU uu\r\n\r>b\r\nRY\n\r>a\0b\r\n>c\rACGT RN\r\n"s;
    auto parse = [&text](std::size_t piece) {
        CGeneTextParser parser;
        for (std::size_t at = 0; at < text.size(); at += piece)
            parser.Feed(text.data() + at, std::min(piece, text.size() - at));
        parser.Finish();
        std::vector<std::string> texts;
        for (const GeneFileWarning& w : parser.Warnings("t.fa")) texts.push_back(w.strText);
        return std::make_pair(Summarise(parser.Genes()), texts);
    };
    const auto whole = parse(text.size());
    EXPECT_EQ(whole.first, (GeneList{{"a?b", "ACGNNN"}, {"b", "NN"}, {"a?b", ""}, {"c", "ACGTNN"}}));
    EXPECT_EQ(whole.second.size(), 6u);
    for (std::size_t piece = 1; piece < 8; ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(parse(piece), whole);
    }
}

// ---- Warnings ----

struct WarningCase {
    const char* label;
    std::string text;
    std::vector<std::string> expected;  // the texts, the file named "f.fa"
    WarningList facts;                  // checked when not empty
};

TEST(GeneFileWarningTest, EachNoteOnceWithItsCountAndFirstCase) {
    using N = GeneFileNote;
    const std::string twoHundred(198, 'A');
    const std::vector<WarningCase> cases = {
        {"A C G T N in either case need no warning", ">a\nACGTN acgtn\n>b\nT\n", {}, {}},
        {"other characters read as N, counted over genes",
         ">a\nACGT\n>b\nAxC\n>c\nNNNN\n>d\nA.A-\n",
         {"f.fa: 3 bases of 2 genes were read as N (first: b at line 3)"},
         {{N::OtherBases, 3, 2, "b", 3, true}}},
        {"exactly 1 % of a gene is shown only when verbose", ">a\n" + twoHundred + "RY\n",
         {"f.fa: 2 bases of 1 gene were read as N (first: a at line 1)"},
         {{N::OtherBases, 2, 1, "a", 1, false}}},
        {"more than 1 % of any gene is always shown", ">a\n" + twoHundred + "RY\n>b\n" + twoHundred.substr(1) + "RYK\n",
         {"f.fa: 5 bases of 2 genes were read as N (first: a at line 1)"},
         {{N::OtherBases, 5, 2, "a", 1, true}}},
        {"one base, unnamed gene", ">\nACR\n",
         {"f.fa: 1 base of 1 gene was read as N (first: unnamed gene at line 1)"}, {}},
        {"U without T is RNA; U beside T is another character",
         ">r1\nACGU\n>d\nACGTU\n>r2 x\nuuuu\n",
         {"f.fa looks like RNA: 5 U bases of 2 genes were read as N (first: r1 at line 1); convert U to T to "
          "read them as bases",
          "f.fa: 1 base of 1 gene was read as N (first: d at line 3)"},
         {{N::RnaBases, 5, 2, "r1", 1, true}, {N::OtherBases, 1, 1, "d", 3, true}}},
        {"genes without bases", ">a\n>b\nAC\n>c\n",
         {"f.fa: 2 genes have no bases (first: a at line 1)"}, {{N::EmptySequences, 2, 2, "a", 1, true}}},
        {"names of earlier genes", ">x\nA\n>y\nC\n>x\nG\n>x\nT\n",
         {"f.fa: 2 genes have the name of an earlier gene (first: x at line 5)"},
         {{N::DuplicateNames, 2, 2, "x", 5, true}}},
        {"control bytes in names", ">ok\nA\n>a\x01" "b desc\nAC\n>c\x7f\nGG\n"s,
         {"f.fa: 2 gene names hold NUL or other control bytes, written as '?' (first: a?b at line 3)"},
         {{N::ControlBytesInNames, 2, 2, "a?b", 3, true}}},
        {"sequence lines before the first header", "\nACGT\n\n  TT x\n>g\nA\n",
         {"f.fa: 2 sequence lines before the first header were ignored (first: line 2)"},
         {{N::SequenceBeforeHeader, 2, 0, "", 2, true}}},
        {"one sequence line before the first header", "AC\n>g\nA\n",
         {"f.fa: 1 sequence line before the first header was ignored (first: line 1)"}, {}},
        {"lines are counted with CR, LF and CR LF each ending one", ">a\r\nAC\r>b\n\r\n>c\rR\n>d\n",
         {"f.fa: 1 base of 1 gene was read as N (first: c at line 5)",
          "f.fa: 2 genes have no bases (first: b at line 3)"},
         {}},
        {"all notes, in a fixed order", "x\n>a\x02\nU\n>a\x02\n>b\nR\n",
         {"f.fa looks like RNA: 1 U base of 1 gene was read as N (first: a? at line 2); convert U to T to read "
          "them as bases",
          "f.fa: 1 base of 1 gene was read as N (first: b at line 5)",
          "f.fa: 1 gene has no bases (first: a? at line 4)",
          "f.fa: 1 gene has the name of an earlier gene (first: a? at line 4)",
          "f.fa: 2 gene names hold NUL or other control bytes, written as '?' (first: a? at line 2)",
          "f.fa: 1 sequence line before the first header was ignored (first: line 1)"},
         {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.label);
        CGeneTextParser parser;
        parser.Feed(c.text.data(), c.text.size());
        parser.Finish();
        const std::vector<GeneFileWarning> warnings = parser.Warnings("f.fa");
        std::vector<std::string> texts;
        for (const GeneFileWarning& w : warnings) texts.push_back(w.strText);
        EXPECT_EQ(texts, c.expected);
        if (!c.facts.empty()) {
            EXPECT_EQ(Facts(warnings), c.facts);
        }
    }
}

// ---- Files ----

class GeneFileReadTest : public ::testing::Test {
protected:
    // Reads path into a table that holds one gene beforehand, so that it shows whether it changed.
    GeneFileRead Load(const std::string& path) {
        genes = {GeneRecord{"before", {kBaseA}, ""}};
        return LoadGeneFile(path, genes);
    }
    test::CScratchDir dir;
    std::vector<GeneRecord> genes;
};

struct RefusalCase {
    const char* label;
    enum { kFile, kMissing, kDirectory } make;
    std::string bytes;           // contents of the file
    GeneFileFault fault;
    std::string reason;          // strError after the path
};

TEST_F(GeneFileReadTest, RefusalsSayWhy) {
    using F = GeneFileFault;
    const std::string gene = ">g desc\nACGT\n";
    const std::string gz = Gzip(gene);
    std::string badCheck = gz;
    badCheck[badCheck.size() - 8] = static_cast<char>(badCheck[badCheck.size() - 8] ^ 1);
    const std::vector<RefusalCase> cases = {
        {"missing", RefusalCase::kMissing, "", F::Unreadable, ": No such file or directory"},
        {"directory", RefusalCase::kDirectory, "", F::Directory, " is a directory"},
        {"empty", RefusalCase::kFile, "", F::Empty, " is empty"},
        {"empty once decompressed", RefusalCase::kFile, Gzip(""), F::Empty, " is empty"},
        {"blanks only", RefusalCase::kFile, " \n\t\r\n", F::NoHeader, " has no line starting with '>' (is it FASTA?)"},
        {"no header", RefusalCase::kFile, "ACGT\nACGT\n", F::NoHeader, " has no line starting with '>' (is it FASTA?)"},
        {"NUL in a sequence", RefusalCase::kFile, ">g\nA\0C\n"s, F::Binary, " holds binary data at byte 5"},
        {"control byte in a description", RefusalCase::kFile, ">g desc\x01ription\nAC\n", F::Binary,
         " holds binary data at byte 8"},
        {"control byte before the first header", RefusalCase::kFile, "\x1b[0m\n>g\nAC\n", F::Binary,
         " holds binary data at byte 1"},
        {"an executable", RefusalCase::kFile, "\x7f" "ELF\x02\x01\x01\0\0\0"s, F::Binary,
         " holds binary data at byte 1"},
        {"binary once decompressed", RefusalCase::kFile, Gzip(">g\nAC\0\n"s), F::Binary,
         " holds binary data at byte 6 (after decompression)"},
        {"gzip cut in its check", RefusalCase::kFile, gz.substr(0, gz.size() - 5), F::Damaged,
         " is compressed but damaged (unexpected end of file)"},
        {"gzip cut in its data", RefusalCase::kFile, gz.substr(0, gz.size() / 2), F::Damaged,
         " is compressed but damaged (unexpected end of file)"},
        {"gzip with a wrong check", RefusalCase::kFile, badCheck, F::Damaged,
         " is compressed but damaged (incorrect data check)"},
        {"gzip followed by other bytes", RefusalCase::kFile, gz + "more text", F::Damaged,
         " is compressed but damaged (incorrect header check)"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.File(std::string(c.label) + (c.make == RefusalCase::kMissing ? "/in.fa" : ""));
        if (c.make == RefusalCase::kFile) test::WriteText(path, c.bytes);
        if (c.make == RefusalCase::kDirectory) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }

        const GeneFileRead read = Load(path);
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.strError, path + c.reason);
        EXPECT_TRUE(read.vWarnings.empty());
        // Read to the end but without genes: the table is emptied; not read: the table stays.
        const bool bRead = c.fault == F::Empty || c.fault == F::NoHeader;
        EXPECT_EQ(read.bOpened, bRead);
        EXPECT_EQ(genes.size(), bRead ? 0u : 1u);
        EXPECT_EQ(EstablishedMessage(c.fault), std::string(bRead ? "No Valid Gene File Loaded." : "File Open Failed"));
        EXPECT_EQ(ReadGeneFile(path, genes), bRead);
    }
    EXPECT_EQ(EstablishedMessage(F::None), std::string());
}

TEST_F(GeneFileReadTest, ControlBytesBeyondTheFirstPartOrInNamesAreNotBinary) {
    const std::string path = dir.File("late.fa");
    // A NUL in a name, and one on the first byte past the part that is checked.
    std::string text = ">a\0b\n"s;
    text += std::string(kBinaryCheckBytes - text.size(), 'A');
    test::WriteText(path, text + "\0\n"s);
    const GeneFileRead read = Load(path);
    EXPECT_TRUE(read.bOpened);
    EXPECT_EQ(read.fault, GeneFileFault::None);
    ASSERT_EQ(genes.size(), 1u);
    EXPECT_EQ(genes[0].strName, "a?b");
    EXPECT_EQ(genes[0].vSequence.size(), kBinaryCheckBytes - 5 + 1);
    EXPECT_EQ(Facts(read.vWarnings), (WarningList{{GeneFileNote::OtherBases, 1, 1, "a?b", 1, false},
                                                  {GeneFileNote::ControlBytesInNames, 1, 1, "a?b", 1, true}}));

    // One byte earlier it is binary.
    text.back() = '\0';
    test::WriteText(path, text);
    EXPECT_EQ(Load(path).strError, path + " holds binary data at byte " + std::to_string(kBinaryCheckBytes));
}

TEST_F(GeneFileReadTest, CompressedFilesGiveThePlainFilesGenes) {
    // The example and a tail with a warning, with CR LF so that members also end between CR and LF.
    const std::string text = WithLineEnds(ExampleGeneText() + ">extra\nACGTRYACGT\n", "\r\n");
    const std::string plainPath = dir.File("genes.fa");
    test::WriteText(plainPath, text);
    const GeneFileRead plain = Load(plainPath);
    ASSERT_EQ(plain.fault, GeneFileFault::None);
    EXPECT_FALSE(plain.bCompressed);
    const GeneList expected = Summarise(genes);
    ASSERT_EQ(expected.size(), 31u);
    EXPECT_EQ(Summarise(genes), Summarise(PreviousParse(text)));

    std::vector<std::pair<std::string, std::string>> files;  // (label, path)
    files.emplace_back("gzip", dir.File("genes.fa.gz"));
    WriteGzipFile(files.back().second, text);
    for (std::size_t block : {std::size_t{7}, std::size_t{1000}, std::size_t{65280}}) {
        files.emplace_back("bgzip " + std::to_string(block), dir.File("genes." + std::to_string(block) + ".bgz"));
        test::WriteText(files.back().second, Bgzip(text, block));
    }
    for (const auto& [label, path] : files) {
        SCOPED_TRACE(label);
        const GeneFileRead read = Load(path);
        EXPECT_TRUE(read.bOpened);
        EXPECT_TRUE(read.bCompressed);
        EXPECT_EQ(read.fault, GeneFileFault::None) << read.strError;
        EXPECT_EQ(Summarise(genes), expected);
        EXPECT_EQ(Facts(read.vWarnings), Facts(plain.vWarnings));
        ASSERT_EQ(read.vWarnings.size(), 1u);
        EXPECT_EQ(read.vWarnings[0].strText, path + ": 2 bases of 1 gene were read as N (first: extra at line 692)");
    }
}

// Makes descriptor fd the standard input for the lifetime of the object.
class CStandardInputFrom {
public:
    explicit CStandardInputFrom(int fd) : saved(dup(STDIN_FILENO)) { EXPECT_GE(dup2(fd, STDIN_FILENO), 0); }
    ~CStandardInputFrom() {
        if (saved >= 0) {
            dup2(saved, STDIN_FILENO);
            close(saved);
        } else {
            close(STDIN_FILENO);
        }
    }
    CStandardInputFrom(const CStandardInputFrom&) = delete;
    CStandardInputFrom& operator=(const CStandardInputFrom&) = delete;

private:
    int saved;
};

TEST_F(GeneFileReadTest, DashReadsStandardInput) {
    const std::string text = ">a x\nACGT\n>b\nGG TT\n";
    const GeneList expected{{"a", "ACGT"}, {"b", "GGTT"}};
    test::WriteText(dir.File("plain.fa"), text);
    WriteGzipFile(dir.File("genes.fa.gz"), text);
    test::WriteText(dir.File("empty.fa"), "");

    for (const char* name : {"plain.fa", "genes.fa.gz"}) {
        SCOPED_TRACE(name);
        const int fd = open(dir.File(name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        {
            CStandardInputFrom redirect(fd);
            const GeneFileRead read = Load("-");
            EXPECT_EQ(read.fault, GeneFileFault::None) << read.strError;
            EXPECT_EQ(read.strShownName, "standard input");
            EXPECT_EQ(Summarise(genes), expected);
        }
        close(fd);
    }

    // A pipe, fed while it is read, in bgzip members: the first byte alone, then pieces of 777.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string bytes = Bgzip(text + std::string(200000, '\n') + ">c\nAC\n", 5000);
    std::thread writer([&] {
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(bytes.size() - at, at == 0 ? 1 : 777);
            const ssize_t put = write(pipeFds[1], bytes.data() + at, piece);
            if (put <= 0) break;
            if (at == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            at += static_cast<std::size_t>(put);
        }
        close(pipeFds[1]);
    });
    {
        CStandardInputFrom redirect(pipeFds[0]);
        const GeneFileRead read = Load("-");
        EXPECT_TRUE(read.bCompressed);
        EXPECT_EQ(read.fault, GeneFileFault::None) << read.strError;
        GeneList withC = expected;
        withC.emplace_back("c", "AC");
        EXPECT_EQ(Summarise(genes), withC);
    }
    writer.join();
    close(pipeFds[0]);

    // Binary data ends the reading at once: the pipe is still open when the refusal comes.
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], ">g\nA\0C\n", 7), 7);
    {
        CStandardInputFrom redirect(pipeFds[0]);
        EXPECT_EQ(Load("-").strError, "standard input holds binary data at byte 5");
    }
    close(pipeFds[1]);
    close(pipeFds[0]);

    const int fd = open(dir.File("empty.fa").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        CStandardInputFrom redirect(fd);
        EXPECT_EQ(Load("-").strError, "standard input is empty");
    }
    close(fd);
}

// ---- Opening through the document ----

class GeneFileOpenTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetPlatform(&platform); }
    test::CScratchDir dir;
    test::CRecordingPlatform platform;
    CMirovelDoc doc;
};

TEST_F(GeneFileOpenTest, OpeningReadsTheFileAndReplacesTheTable) {
    const std::string first = dir.File("first.fa");
    const std::string second = dir.File("second.fa");
    test::WriteText(first, ">a\r\nACGT\r\n>b\r\nGG\r\n");
    test::WriteText(second, ">c desc\nTTT\n");

    ASSERT_TRUE(doc.OnOpenDocument(first));
    EXPECT_EQ(Summarise(doc.vGenes), (GeneList{{"a", "ACGT"}, {"b", "GG"}}));
    EXPECT_EQ(doc.strInputPath, first);

    ASSERT_TRUE(doc.OnOpenDocument(second));
    EXPECT_EQ(Summarise(doc.vGenes), (GeneList{{"c", "TTT"}}));
    EXPECT_EQ(doc.strInputPath, second);
    EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(GeneFileOpenTest, EmptyOrHeaderlessFileOpensWithAnEmptyTable) {
    const std::string good = dir.File("good.fa");
    test::WriteText(good, ">a\nAC\n");
    ASSERT_TRUE(doc.OnOpenDocument(good));

    const std::string empty = dir.File("empty.fa");
    test::WriteText(empty, "");
    EXPECT_TRUE(doc.OnOpenDocument(empty));
    EXPECT_TRUE(doc.vGenes.empty());
    // A Design run then says why there is no gene.
    EXPECT_EQ(doc.OnDesign(), DesignOutcome::NoGenes);
    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"No Valid Gene File Loaded.: " + empty + " is empty"});
    platform.vEvents.clear();

    ASSERT_TRUE(doc.OnOpenDocument(good));
    const std::string headerless = dir.File("headerless.fa");
    test::WriteText(headerless, "ACGT\nACGT\n");
    EXPECT_TRUE(doc.OnOpenDocument(headerless));
    EXPECT_TRUE(doc.vGenes.empty());
    EXPECT_TRUE(platform.Messages().empty());
}

TEST_F(GeneFileOpenTest, UnreadablePathFailsAndKeepsTheTable) {
    const std::string good = dir.File("good.fa");
    test::WriteText(good, ">a\nAC\n>b\nGT\n");
    ASSERT_TRUE(doc.OnOpenDocument(good));
    const GeneList before = Summarise(doc.vGenes);

    const std::string folder = dir.File("folder.fa");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("missing.fa"), ": No such file or directory"},
        {folder, " is a directory"},
        {dir.File("missing/inside.fa"), ": No such file or directory"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        platform.vEvents.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path));
        // The established message first, then the file and the reason.
        EXPECT_EQ(platform.Messages(), std::vector<std::string>{"File Open Failed: " + path + reason});
        EXPECT_EQ(Summarise(doc.vGenes), before);
        // The path is taken before anything can fail.
        EXPECT_EQ(doc.strInputPath, path);
    }
}

// Background files: read like the gene file (compressed too), in order; one that cannot be used is
// refused with its reason and leaves the background as it was.
TEST_F(GeneFileOpenTest, BackgroundFilesAreReadInOrderOrRefused) {
    const std::string plain = dir.File("b1.fa"), packed = dir.File("b2.fa.gz");
    test::WriteText(plain, ">x\nAC\n");
    WriteGzipFile(packed, ">y\nGT\n>z\nTT\n");
    ASSERT_TRUE(doc.OpenBackground({plain, packed}));
    EXPECT_EQ(Summarise(doc.vBackground), (GeneList{{"x", "AC"}, {"y", "GT"}, {"z", "TT"}}));
    EXPECT_EQ(doc.vBackgroundPaths, (std::vector<std::string>{plain, packed}));

    const std::string empty = dir.File("empty.fa");
    test::WriteText(empty, "");
    const std::pair<std::string, std::string> refusals[] = {
        {dir.File("missing.fa"), "File Open Failed: " + dir.File("missing.fa") + ": No such file or directory"},
        {empty, "No Valid Gene File Loaded.: " + empty + " is empty"}};
    for (const auto& [path, message] : refusals) {
        platform.vEvents.clear();
        EXPECT_FALSE(doc.OpenBackground({plain, path}));
        EXPECT_EQ(platform.Messages(), std::vector<std::string>{message});
        EXPECT_EQ(doc.vBackground.size(), 3u);
        EXPECT_EQ(doc.vBackgroundPaths, (std::vector<std::string>{plain, packed}));
    }
    EXPECT_TRUE(doc.OpenBackground({}));
    EXPECT_TRUE(doc.vBackground.empty());
}

TEST_F(GeneFileOpenTest, BinaryFileFailsAndKeepsTheTable) {
    // Changed with the reader: a file of every byte value was opened as genes of N; it is now
    // refused as binary.
    const std::string good = dir.File("good.fa");
    test::WriteText(good, ">a\nAC\n");
    ASSERT_TRUE(doc.OnOpenDocument(good));

    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string path = dir.File("binary.bin");
    test::WriteText(path, bytes + "\n>g\n" + bytes + "\n");
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(platform.Messages(), std::vector<std::string>{"File Open Failed: " + path + " holds binary data at byte 1"});
    EXPECT_EQ(Summarise(doc.vGenes), (GeneList{{"a", "AC"}}));
}

}  // namespace
}  // namespace mirovel
