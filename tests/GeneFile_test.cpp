#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "doc/MirovelDoc.h"
#include "input/GeneFile.h"

namespace mirovel {
namespace {

using test::CodesToText;
using test::GenesFromText;

// (name, bases as letters) of every gene, in table order.
using GeneList = std::vector<std::pair<std::string, std::string>>;

GeneList Summarise(const std::vector<GeneRecord>& genes) {
    GeneList list;
    for (const GeneRecord& g : genes) list.emplace_back(g.strName, CodesToText(g.vSequence));
    return list;
}

TEST(GeneFileTest, FirstWordOfEachLineCounts) {
    auto genes = GenesFromText("junk before\n>gene1 a description\nACGT ACGT\n  acgt\n>\tx\nAC\n");
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].strName, "gene1");
    EXPECT_EQ(test::CodesToText(genes[0].vSequence), "ACGTACGT");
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
        {"only the first word of a sequence line", ">g\nACGT ACGT\n  acgt\n\tTT\tGG\n", {{"g", "ACGTACGTTT"}}},
        {"case does not matter", ">g\nacgtACGTaCgT\n", {{"g", "ACGTACGTACGT"}}},
        {"U, hyphen, digits, asterisk and other letters are N", ">g\nAUG-0123456789*cXn.\n",
         {{"g", "ANG" + std::string(12, 'N') + "CNNN"}}},
        {"CR LF reads like LF", ">g1 some text\r\nACGT\r\n\r\nTT\r\n>g2\r\n\r\nGG\r\n",
         {{"g1", "ACGTTT"}, {"g2", "GG"}}},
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
        {"vertical tab and form feed end a word", ">a\vb\nAC\fGT\n", {{"a", "AC"}}},
        {"bytes outside ASCII are N, and none of them is whitespace",
         std::string(">n\xC3\xA9\nA\x85\xA0\xFF\x01G\n"), {{"n\xC3\xA9", "ANNNNG"}}},
        {"a NUL byte is a character like any other", std::string(">a\nA\0C\n", 7), {{"a", "ANC"}}},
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
    for (const std::string& path : {dir.File("missing.fa"), folder, dir.File("missing/inside.fa")}) {
        SCOPED_TRACE(path);
        platform.vEvents.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(platform.Messages(), std::vector<std::string>{"File Open Failed"});
        EXPECT_EQ(Summarise(doc.vGenes), before);
        // The path is taken before anything can fail.
        EXPECT_EQ(doc.strInputPath, path);
    }
}

TEST_F(GeneFileOpenTest, BinaryFileOpensWithoutMessage) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string path = dir.File("binary.bin");
    test::WriteText(path, bytes + "\n>g\n" + bytes + "\n");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(platform.Messages().empty());
    // Before the header both lines (bytes 0..9, then bytes 11..255) are sequence without a gene and
    // are dropped; byte 62 ('>') is not at the start of a line. After it, the line of bytes 0..9 gives its first word, bytes 0..8 (byte 9 is
    // a tab), and the line of bytes 11..255 gives bytes 14..31 (11..13 are leading whitespace, 32 is
    // a blank): 27 bases, all N.
    ASSERT_EQ(doc.vGenes.size(), 1u);
    EXPECT_EQ(doc.vGenes[0].strName, "g");
    EXPECT_EQ(CodesToText(doc.vGenes[0].vSequence), std::string(27, 'N'));
}

}  // namespace
}  // namespace mirovel
