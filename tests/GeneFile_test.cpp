#include <gtest/gtest.h>

#include "TestSupport.h"
#include "input/GeneFile.h"

namespace mirovel {
namespace {

using test::GenesFromText;

TEST(GeneFileTest, FirstWordOfEachLineCounts) {
    auto genes = GenesFromText("junk before\n>gene1 a description\nACGT ACGT\n  acgt\n>\tx\nAC\n");
    ASSERT_EQ(genes.size(), 2u);
    EXPECT_EQ(genes[0].strName, "gene1");
    EXPECT_EQ(test::CodesToText(genes[0].vSequence), "ACGTACGT");
    EXPECT_EQ(genes[1].strName, "");
    EXPECT_EQ(test::CodesToText(genes[1].vSequence), "AC");
}
}  // namespace
}  // namespace mirovel
