#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/ConsolePlatform.h"

namespace mirovel {
namespace {

// The plain progress lines (stderr not a terminal) of a run as the document reports it: each pass
// is named as it is, the group pass too, with the elapsed time; nothing when quiet.
TEST(ConsoleProgressTest, PlainLinesNameEachPass) {
    const int N = 10;
    std::vector<int> counters;
    for (int g = 0; g < N; ++g) counters.push_back(g);
    counters.push_back(N);
    for (int g : {2, 5, 7}) counters.push_back(g);  // the group pass: genes without unique probes
    counters.push_back(N + 1);

    for (const bool bQuiet : {false, true}) {
        testing::internal::CaptureStderr();
        {
            CConsolePlatform platform(bQuiet, false);  // made after the capture: stderr is a file
            platform.SetGeneCount(N);
            platform.RunStarting(std::vector<std::uint64_t>(N, 1000));
            for (int k : counters) platform.RefreshViews(k);
            platform.FinishProgress();
        }
        const std::string output = testing::internal::GetCapturedStderr();
        if (bQuiet) {
            EXPECT_EQ(output, "");
            continue;
        }
        std::vector<std::string> stages;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find(" elapsed "), std::string::npos) << line;
            const std::string stage = line.substr(0, line.find(':'));
            if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        }
        EXPECT_EQ(stages, (std::vector<std::string>{"unique pass", "design probes for groups", "group pass",
                                                   "design complete"}))
            << output;
        EXPECT_NE(output.find("group pass: gene 2/10 (20%)"), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace mirovel
