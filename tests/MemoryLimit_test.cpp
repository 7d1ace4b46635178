// A design that cannot get its memory ends with a message and exit status 1, the previous report
// left as it was; it never aborts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>

#include "TestSupport.h"

// AddressSanitizer, as gcc (__SANITIZE_ADDRESS__) and clang (__has_feature) tell it.
#if defined(__SANITIZE_ADDRESS__)
#define MIROVEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIROVEL_TEST_ASAN 1
#endif
#endif

namespace mirovel {
namespace {

TEST(MemoryLimitTest, OutOfMemoryEndsWithAMessageAndKeepsTheReport) {
#if defined(MIROVEL_TEST_ASAN)
    GTEST_SKIP() << "an address-space limit cannot hold a sanitizer build";
#else
    test::CScratchDir dir;
    std::mt19937 rng(3);
    std::string text = ">long\n";
    for (int i = 0; i < 3000000; ++i) text += "ACGT"[rng() % 4];
    text += "\n>short\n";
    for (int i = 0; i < 3000; ++i) text += "ACGT"[rng() % 4];
    text += "\n";
    test::WriteText(dir.File("genes.fa"), text);
    test::WriteText(dir.File("genes.out"), "previous report\n");
    // 60 MB of address space: enough to read the file, not to index and design it.
    const std::string command = "ulimit -v 60000; '" + std::string(MIROVEL_CLI_PATH) + "' design '" +
                                dir.File("genes.fa") + "' -o '" + dir.File("genes.out") + "' --quiet --threads 2 2>'" +
                                dir.File("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(test::ReadText(dir.File("stderr.txt")).find("Not enough memory"), std::string::npos);
    EXPECT_EQ(test::ReadText(dir.File("genes.out")), "previous report\n");
    EXPECT_EQ(test::FolderEntries(dir.Path()).size(), 3u);  // no temporary report left behind
#endif
}

}  // namespace
}  // namespace mirovel
