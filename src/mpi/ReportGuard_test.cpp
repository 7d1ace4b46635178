// The guard's signal handler, in a forked child: a stop signal removes the open temporary report
// (and nothing else), says why on stderr and ends the process with status 1.
#include "mpi/ReportGuard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace mirovel {
namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Opens the temporary report and a file of another report, then raises the signal under a guard.
void StopWithTemporaryOpen(const std::string& folder, int iSignal) {
    const int temp = open((folder + "/run.out.a1B2c3").c_str(), O_CREAT | O_WRONLY, 0644);
    const int other = open((folder + "/other.out.a1B2c3").c_str(), O_CREAT | O_WRONLY, 0644);
    if (temp < 0 || other < 0) std::_Exit(3);
    BlockStopSignals();
    CReportGuard guard(folder + "/run.out");
    raise(iSignal);
    std::_Exit(4);  // not reached: the handler ends the process
}

TEST(ReportGuardDeathTest, StopSignalRemovesTheTemporaryReportAndSaysWhy) {
    // Forked, not re-run: the child must see the files this test made.
    GTEST_FLAG_SET(death_test_style, "fast");
    char pattern[] = "/tmp/mirovel-guard-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Through a symbolic link to the folder: the guard compares resolved paths.
    const std::string link = folder + "-link";
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    struct Case {
        int iSignal;
        const char* pattern;
    };
    for (const Case& c : {Case{SIGTERM, "stopped from outside \\(signal 15\\): a rank ended"},
                          Case{SIGINT, "\\(signal 2\\): a rank ended"}, Case{SIGHUP, "\\(signal 1\\):"}}) {
        SCOPED_TRACE(c.iSignal);
        EXPECT_EXIT(StopWithTemporaryOpen(link, c.iSignal), testing::ExitedWithCode(1), c.pattern);
        EXPECT_FALSE(Exists(folder + "/run.out.a1B2c3"));
        EXPECT_TRUE(Exists(folder + "/other.out.a1B2c3"));
        std::remove((folder + "/other.out.a1B2c3").c_str());
    }
    // After the guard, a stop signal ends the process as it would unguarded.
    EXPECT_EXIT(
        {
            { CReportGuard guard(folder + "/run.out"); }
            UnblockStopSignals();
            raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
    std::remove(link.c_str());
    rmdir(folder.c_str());
}

}  // namespace
}  // namespace mirovel
