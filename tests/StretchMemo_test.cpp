// The per-position memo of stretch values against a plain map of the stretches' bases, through
// growth and clearing, with many equal and near-equal stretches.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "compare/StretchMemo.h"

namespace mirovel {
namespace {

TEST(StretchMemoTest, FindsWhatWasAddedByTheBasesAlone) {
    std::mt19937 rng(5);
    // A pool of sequences where many stretches repeat: four bases, short alphabet runs.
    std::vector<BaseCode> pool(5000);
    for (BaseCode& b : pool) b = static_cast<BaseCode>(rng() % 2);
    CStretchMemo<int> memo;
    for (int round = 0; round < 3; ++round) {
        std::map<std::vector<BaseCode>, int> reference;
        for (int i = 0; i < 2000; ++i) {
            // Short stretches repeat often; longer ones (read eight bases at a time) less so.
            const int n = static_cast<int>(i % 2 == 0 ? rng() % 6 : rng() % 24);
            const int at = static_cast<int>(rng() % (pool.size() - 24));
            const std::vector<BaseCode> key(pool.begin() + at, pool.begin() + at + n);
            const int* found = memo.Find(pool.data() + at, n);
            const auto want = reference.find(key);
            ASSERT_EQ(found != nullptr, want != reference.end()) << "round " << round << " i " << i;
            if (found) {
                ASSERT_EQ(*found, want->second);
            } else {
                const int value = static_cast<int>(rng());
                memo.Add(pool.data() + at, n, value);
                reference.emplace(key, value);
            }
        }
        memo.Clear();
        EXPECT_EQ(memo.Find(pool.data(), 3), nullptr);
    }
}

}  // namespace
}  // namespace mirovel
