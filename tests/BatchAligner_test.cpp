#include "compare/BatchAligner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "compare/EditAligner.h"

namespace mirovel {

// Test names and failure messages show the kernel by name.
void PrintTo(SimdKernel kernel, std::ostream* os) { *os << SimdKernelName(kernel); }

namespace {

using Codes = std::vector<BaseCode>;

// What a whole-gene comparison reads from the plain aligner: Align, then EndColumns.
BatchEnds PlainEnds(const Codes& probe, const Codes& window) {
    CEditAligner aligner;
    BatchEnds ends;
    ends.iDistance = aligner.Align(probe.data(), static_cast<std::int32_t>(probe.size()), window.data(),
                                   static_cast<std::int32_t>(window.size()));
    const std::vector<std::int32_t>& columns = aligner.EndColumns();
    ends.iFirstEnd = columns.empty() ? 0 : columns.front();
    ends.bSingleEnd = columns.size() == 1;
    return ends;
}

std::string Show(const BatchEnds& e) {
    return "d=" + std::to_string(e.iDistance) + " first=" + std::to_string(e.iFirstEnd) +
           (e.bSingleEnd ? " single" : " tied");
}

// Random bases with about one N in twenty.
Codes RandomCodes(std::mt19937& rng, std::size_t n) {
    Codes codes(n);
    for (auto& c : codes) c = rng() % 20 == 0 ? kBaseN : static_cast<BaseCode>(rng() % 4);
    return codes;
}

// A copy of the probe with about one edit in eight (substitution, insertion or deletion).
Codes Mutated(std::mt19937& rng, const Codes& probe) {
    Codes copy;
    for (BaseCode c : probe) {
        const unsigned roll = rng() % 24;
        if (roll == 0) continue;
        if (roll == 1) copy.push_back(static_cast<BaseCode>(rng() % 5));
        copy.push_back(roll == 2 ? static_cast<BaseCode>(rng() % 5) : c);
    }
    return copy;
}

// Windows of several kinds: random, random with one or two planted copies of a probe of the
// batch (small distances, mostly a single best end, sometimes two), and a tandem repeat of one
// probe (many tied ends).
Codes MakeWindow(std::mt19937& rng, std::size_t n, const std::vector<Codes>& probes, int kind) {
    Codes window = RandomCodes(rng, n);
    if (kind == 0 || n == 0) return window;
    const Codes& source = probes[rng() % probes.size()];
    if (kind == 3) {
        for (std::size_t i = 0; i < n; ++i) window[i] = source[i % source.size()];
        return window;
    }
    for (int copies = kind; copies > 0; --copies) {
        const Codes copy = kind == 1 ? Mutated(rng, source) : source;
        if (copy.size() > n) break;
        const std::size_t at = rng() % (n - copy.size() + 1);
        std::copy(copy.begin(), copy.end(), window.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return window;
}

class BatchKernelTest : public ::testing::TestWithParam<SimdKernel> {
protected:
    void SetUp() override {
        if (!SimdKernelSupported(GetParam()))
            GTEST_SKIP() << "this CPU cannot run the " << SimdKernelName(GetParam()) << " kernel";
    }
};

// Every kernel against the plain aligner (Align + EndColumns, AlignDistance) and against the
// portable batch kernel, lane by lane, over probe lengths at the block boundaries, windows from
// empty to whole-gene length, and every batch size including partial vectors.
TEST_P(BatchKernelTest, MatchesPlainAlignerAndPortableKernel) {
    CBatchAligner batch(GetParam());
    ASSERT_EQ(batch.Kernel(), GetParam());
    CBatchAligner portable(SimdKernel::Portable);
    std::mt19937 rng(20240611);
    int nSingle = 0, nTied = 0;

    struct Case {
        std::int32_t m;
        std::vector<std::size_t> windowLengths;
    };
    const Case cases[] = {
        {1, {0, 1, 2, 40}},        {8, {0, 1, 7, 8, 300}},        {50, {0, 1, 49, 60, 5000}},
        {63, {1, 64, 700}},        {64, {0, 1, 63, 64, 5000}},    {65, {1, 64, 65, 700}},
        {100, {0, 1, 150, 5000}},  {128, {1, 127, 128, 2000}},
    };
    for (const Case& c : cases) {
        for (std::size_t count = 1; count <= CBatchAligner::kMaxProbes; ++count) {
            std::vector<Codes> probes;
            std::vector<const BaseCode*> pointers;
            for (std::size_t i = 0; i < count; ++i) probes.push_back(RandomCodes(rng, static_cast<std::size_t>(c.m)));
            for (const Codes& p : probes) pointers.push_back(p.data());
            ASSERT_TRUE(batch.Load(pointers.data(), count, c.m));
            ASSERT_TRUE(portable.Load(pointers.data(), count, c.m));
            ASSERT_EQ(batch.Count(), count);
            ASSERT_EQ(batch.Length(), c.m);

            for (std::size_t n : c.windowLengths) {
                // The long windows are costly for the plain aligner: a few batch sizes suffice.
                if (n >= 2000 && count % 5 != 1 && count != CBatchAligner::kMaxProbes) continue;
                const Codes window = MakeWindow(rng, n, probes, static_cast<int>((count + n) % 4));
                const std::int32_t iWindow = static_cast<std::int32_t>(n);
                std::vector<BatchEnds> ends(count), reference(count);
                std::vector<std::int32_t> distances(count, -7);
                batch.Ends(window.data(), iWindow, ends.data());
                portable.Ends(window.data(), iWindow, reference.data());
                batch.Distances(window.data(), iWindow, distances.data());
                for (std::size_t l = 0; l < count; ++l) {
                    SCOPED_TRACE("m=" + std::to_string(c.m) + " n=" + std::to_string(n) + " count=" +
                                 std::to_string(count) + " lane=" + std::to_string(l));
                    const BatchEnds plain = PlainEnds(probes[l], window);
                    ASSERT_EQ(Show(ends[l]), Show(plain));
                    ASSERT_EQ(Show(reference[l]), Show(plain));
                    ASSERT_EQ(distances[l], plain.iDistance);
                    CEditAligner aligner;
                    ASSERT_EQ(aligner.AlignDistance(probes[l].data(), c.m, window.data(), iWindow), plain.iDistance);
                    if (n > 0) ++(plain.bSingleEnd ? nSingle : nTied);
                }
            }
        }
    }
    // Both outcomes of the single-end test were exercised.
    EXPECT_GT(nSingle, 100);
    EXPECT_GT(nTied, 100);
}

// A batch is reusable against many windows, and a new Load replaces the whole batch.
TEST_P(BatchKernelTest, BatchIsReusedAcrossWindowsAndReplacedByLoad) {
    CBatchAligner batch(GetParam());
    std::mt19937 rng(77);
    std::vector<Codes> probes;
    std::vector<const BaseCode*> pointers;
    for (int i = 0; i < 16; ++i) probes.push_back(RandomCodes(rng, 50));
    for (const Codes& p : probes) pointers.push_back(p.data());
    ASSERT_TRUE(batch.Load(pointers.data(), 16, 50));
    for (int round = 0; round < 3; ++round) {
        const Codes window = MakeWindow(rng, 400, probes, 2);
        std::vector<BatchEnds> ends(16);
        batch.Ends(window.data(), 400, ends.data());
        for (std::size_t l = 0; l < 16; ++l) EXPECT_EQ(Show(ends[l]), Show(PlainEnds(probes[l], window)));
    }
    // Three probes of another length, loaded over sixteen: only three results, from the new probes.
    std::vector<Codes> shorter;
    std::vector<const BaseCode*> shortPointers;
    for (int i = 0; i < 3; ++i) shorter.push_back(RandomCodes(rng, 20));
    for (const Codes& p : shorter) shortPointers.push_back(p.data());
    ASSERT_TRUE(batch.Load(shortPointers.data(), 3, 20));
    const Codes window = MakeWindow(rng, 300, shorter, 1);
    std::vector<BatchEnds> ends(16, BatchEnds{-5, -5, false});
    batch.Ends(window.data(), 300, ends.data());
    for (std::size_t l = 0; l < 3; ++l) EXPECT_EQ(Show(ends[l]), Show(PlainEnds(shorter[l], window)));
    EXPECT_EQ(ends[3].iDistance, -5);  // lanes past the batch are left alone
}

INSTANTIATE_TEST_SUITE_P(Kernels, BatchKernelTest,
                         ::testing::Values(SimdKernel::Portable, SimdKernel::Avx2, SimdKernel::Avx512),
                         [](const ::testing::TestParamInfo<SimdKernel>& info) {
                             return std::string(SimdKernelName(info.param));
                         });

TEST(BatchAligner, LoadRejectsLengthsAndCountsOutsideTheLimitsAndKeepsTheBatch) {
    const Codes probe(129, kBaseA);
    const std::size_t tooMany = CBatchAligner::kMaxProbes + 1;
    std::vector<const BaseCode*> pointers(tooMany, probe.data());
    CBatchAligner batch(SimdKernel::Auto);
    ASSERT_TRUE(batch.Load(pointers.data(), 2, 10));
    EXPECT_FALSE(batch.Load(pointers.data(), 2, 0));
    EXPECT_FALSE(batch.Load(pointers.data(), 2, 129));
    EXPECT_FALSE(batch.Load(pointers.data(), 0, 10));
    EXPECT_FALSE(batch.Load(pointers.data(), tooMany, 10));
    EXPECT_EQ(batch.Count(), 2u);
    EXPECT_EQ(batch.Length(), 10);
    const Codes window = {kBaseT, kBaseA, kBaseA};  // the probe of ten A's against its best part AA
    std::int32_t distances[2] = {};
    batch.Distances(window.data(), 3, distances);
    EXPECT_EQ(distances[0], 8);
    EXPECT_EQ(distances[1], 8);
}

// The filler rows of the vector layout, run through the portable kernel, give the plain layout's
// results: the layout itself is right independently of any vector instruction set.
TEST(BatchAligner, TopLayoutMatchesPlainLayoutInPortableKernel) {
    std::mt19937 rng(5);
    for (std::int32_t m : {1, 30, 64, 65, 90, 128}) {
        std::vector<Codes> probes;
        std::vector<const BaseCode*> pointers;
        for (int i = 0; i < 5; ++i) probes.push_back(RandomCodes(rng, static_cast<std::size_t>(m)));
        for (const Codes& p : probes) pointers.push_back(p.data());
        BatchMasks plain, top;
        ASSERT_TRUE(plain.Build(pointers.data(), 5, m, false));
        ASSERT_TRUE(top.Build(pointers.data(), 5, m, true));
        for (int kind = 0; kind < 4; ++kind) {
            const Codes window = MakeWindow(rng, 500, probes, kind);
            BatchEnds a[5], b[5];
            BatchKernelPortable(plain, window.data(), 500, true, a);
            BatchKernelPortable(top, window.data(), 500, true, b);
            for (int l = 0; l < 5; ++l) {
                EXPECT_EQ(Show(a[l]), Show(b[l])) << "m=" << m << " kind=" << kind << " lane=" << l;
                EXPECT_EQ(Show(a[l]), Show(PlainEnds(probes[static_cast<std::size_t>(l)], window)));
            }
        }
    }
}

TEST(BatchAligner, KernelChoiceIsParsedAndResolvedFromCpuFeatures) {
    EXPECT_EQ(ParseSimdKernel("portable"), SimdKernel::Portable);
    EXPECT_EQ(ParseSimdKernel("avx2"), SimdKernel::Avx2);
    EXPECT_EQ(ParseSimdKernel("avx512"), SimdKernel::Avx512);
    EXPECT_EQ(ParseSimdKernel("auto"), SimdKernel::Auto);
    EXPECT_EQ(ParseSimdKernel("AVX2"), std::nullopt);
    EXPECT_EQ(ParseSimdKernel(""), std::nullopt);

    EXPECT_EQ(ResolveSimdKernel(SimdKernel::Portable), SimdKernel::Portable);
    const SimdKernel widest = SimdKernelSupported(SimdKernel::Avx512) ? SimdKernel::Avx512
                              : SimdKernelSupported(SimdKernel::Avx2) ? SimdKernel::Avx2
                                                                      : SimdKernel::Portable;
    EXPECT_EQ(ResolveSimdKernel(SimdKernel::Auto), widest);
    EXPECT_EQ(CBatchAligner().Kernel(), widest);
    // An explicit request runs as asked when supported, else on the widest narrower kernel.
    EXPECT_EQ(ResolveSimdKernel(SimdKernel::Avx2),
              SimdKernelSupported(SimdKernel::Avx2) ? SimdKernel::Avx2 : SimdKernel::Portable);
    EXPECT_EQ(ResolveSimdKernel(SimdKernel::Avx512), widest);
}

}  // namespace
}  // namespace mirovel
