// The edit-distance aligner against edlib (infix mode) on the same probes and windows: short
// windows (probe length + 10, as in the screened design) and whole genes of 2,000 bases; distance
// only, and distance with alignments. One item = one probe aligned against one window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compare/EditAligner.h"
#include "compare/EditKernel.h"

#ifdef MIROVEL_HAVE_EDLIB
#include <edlib.h>
#endif

namespace {

using mirovel::BaseCode;
using Codes = std::vector<BaseCode>;

// The same probes and windows twice, as base codes for the mirovel kernels and as letters for
// edlib, index for index, so both see identical inputs.
struct Workload {
    std::vector<Codes> vProbes;
    std::vector<Codes> vWindows;
    std::vector<std::string> vProbeText;
    std::vector<std::string> vWindowText;
};

// Converts each code with BaseLetter; an empty vector gives an empty string.
std::string Letters(const Codes& codes) {
    std::string text;
    for (BaseCode c : codes) text.push_back(mirovel::BaseLetter(c));
    return text;
}

// Probes of m bases; windows of n bases, every other one holding a copy of a probe with about one
// edit in ten, so that distances range from small to near m as in a design run.
Workload MakeWorkload(std::int32_t m, std::int32_t n) {
    // Seeded from the shape, so each {m, n} pair always gets the same workload; {50, 60} seeds
    // 396,010.
    std::mt19937 rng(static_cast<unsigned>(m * 7919 + n));
    auto random = [&](std::int32_t len) {
        Codes codes(static_cast<std::size_t>(len));
        for (auto& c : codes) c = static_cast<BaseCode>(rng() % 4);
        return codes;
    };
    Workload w;
    for (int p = 0; p < 16; ++p) w.vProbes.push_back(random(m));
    // 512 and 32 are both multiples of the 16 probes, so in the benchmark loops window i always
    // meets probe i % 16.
    const int nWindows = n <= 200 ? 512 : 32;
    for (int i = 0; i < nWindows; ++i) {
        Codes window = random(n);
        // Only odd windows carry a copy, of probe i % 16, so only the odd-numbered probes are ever
        // copied.
        if (i % 2 == 1) {
            Codes copy;
            for (BaseCode c : w.vProbes[static_cast<std::size_t>(i) % w.vProbes.size()]) {
                // Per probe base, each with odds of 1 in 30: roll 0 drops it, 1 inserts a random
                // base before it, 2 replaces it with a random base that may equal the old one.
                const unsigned roll = rng() % 30;
                if (roll == 0) continue;
                if (roll == 1) copy.push_back(static_cast<BaseCode>(rng() % 4));
                copy.push_back(roll == 2 ? static_cast<BaseCode>(rng() % 4) : c);
            }
            // Insertions can make the copy longer than the window, which then stays random. With m
            // = 100, n = 110 and a copy of 102 bases, the copy starts at 0 to 8.
            if (copy.size() <= window.size()) {
                const std::size_t at = rng() % (window.size() - copy.size() + 1);
                std::copy(copy.begin(), copy.end(), window.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        w.vWindows.push_back(window);
    }
    for (const Codes& p : w.vProbes) w.vProbeText.push_back(Letters(p));
    for (const Codes& x : w.vWindows) w.vWindowText.push_back(Letters(x));
    return w;
}

void Label(benchmark::State& state, std::int64_t checksum) {
    // One item per iteration. The checksum depends on the iteration count, so two benchmarks'
    // checksums agree only when they ran equally many iterations.
    state.SetItemsProcessed(state.iterations());
    state.counters["checksum"] = static_cast<double>(checksum);
}

void BM_Ours_Distance(benchmark::State& state) {
    const Workload w = MakeWorkload(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    mirovel::CEditAligner aligner;
    std::size_t i = 0;
    std::int64_t sum = 0;
    // On odd iterations the window holds an edited copy of the very probe it is aligned with, so
    // small and near-random distances alternate.
    for (auto _ : state) {
        const Codes& p = w.vProbes[i % w.vProbes.size()];
        const Codes& x = w.vWindows[i % w.vWindows.size()];
        const std::int32_t d = aligner.AlignDistance(p.data(), static_cast<std::int32_t>(p.size()), x.data(),
                                                     static_cast<std::int32_t>(x.size()));
        // Keeps the call from being dropped as dead code.
        benchmark::DoNotOptimize(d);
        sum += d;
        ++i;
    }
    Label(state, sum);
}

// One probe against many windows, its match masks built once.
void BM_Ours_DistanceSameProbe(benchmark::State& state) {
    const Workload w = MakeWorkload(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    mirovel::ProbeMasks masks;
    // Built once, outside the timed loop; probe 0 is even and so is copied into no window, which
    // makes every distance here that of an unrelated window.
    masks.Build(w.vProbes[0].data(), static_cast<std::int32_t>(w.vProbes[0].size()));
    std::size_t i = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        const Codes& x = w.vWindows[i % w.vWindows.size()];
        const std::int32_t d = masks.Distance(x.data(), static_cast<std::int32_t>(x.size()));
        benchmark::DoNotOptimize(d);
        sum += d;
        ++i;
    }
    Label(state, sum);
}

// One probe against a batch of windows through the many-windows helper; one item = one window.
void BM_Ours_DistanceBatch(benchmark::State& state) {
    const Workload w = MakeWorkload(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    std::vector<const BaseCode*> pointers;
    std::vector<std::int32_t> lengths;
    for (const Codes& x : w.vWindows) {
        pointers.push_back(x.data());
        lengths.push_back(static_cast<std::int32_t>(x.size()));
    }
    std::vector<std::int32_t> distances(pointers.size());
    std::size_t i = 0;
    std::int64_t sum = 0;
    mirovel::ProbeMasks masks;
    for (auto _ : state) {
        const Codes& p = w.vProbes[i % w.vProbes.size()];
        // Rebuilt for the next probe on every iteration, so each timed pass includes one Build
        // before its batch of windows.
        masks.Build(p.data(), static_cast<std::int32_t>(p.size()));
        masks.Distances(pointers.data(), lengths.data(), pointers.size(), distances.data());
        benchmark::DoNotOptimize(distances.data());
        // Only the first window's distance enters the checksum.
        sum += distances[0];
        ++i;
    }
    // One item per window, so each iteration counts 512 or 32 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointers.size()));
    state.counters["checksum"] = static_cast<double>(sum);
}

void BM_Ours_Paths(benchmark::State& state) {
    const Workload w = MakeWorkload(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    mirovel::CEditAligner aligner;
    std::size_t i = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        const Codes& p = w.vProbes[i % w.vProbes.size()];
        const Codes& x = w.vWindows[i % w.vWindows.size()];
        const std::int32_t d =
            aligner.Align(p.data(), static_cast<std::int32_t>(p.size()), x.data(), static_cast<std::int32_t>(x.size()), 0);
        const auto& paths = aligner.Paths();
        benchmark::DoNotOptimize(paths.data());
        // The checksum adds the number of paths Paths() holds after the alignment to its distance.
        sum += d + static_cast<std::int64_t>(paths.size());
        ++i;
    }
    Label(state, sum);
}

#ifdef MIROVEL_HAVE_EDLIB
void RunEdlib(benchmark::State& state, EdlibAlignTask task) {
    const Workload w = MakeWorkload(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    // k = -1 puts no bound on the distance; EDLIB_MODE_HW is infix mode, where window bases before
    // and after the aligned part cost nothing.
    const EdlibAlignConfig config = edlibNewAlignConfig(-1, EDLIB_MODE_HW, task, nullptr, 0);
    std::size_t i = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        const std::string& p = w.vProbeText[i % w.vProbeText.size()];
        const std::string& x = w.vWindowText[i % w.vWindowText.size()];
        EdlibAlignResult r =
            edlibAlign(p.data(), static_cast<int>(p.size()), x.data(), static_cast<int>(x.size()), config);
        benchmark::DoNotOptimize(r.alignment);
        sum += r.editDistance;
        // The result owns heap memory, so it is freed on every iteration, and that cost is inside
        // the timed loop.
        edlibFreeAlignResult(r);
        ++i;
    }
    Label(state, sum);
}

void BM_Edlib_Distance(benchmark::State& state) { RunEdlib(state, EDLIB_TASK_DISTANCE); }
void BM_Edlib_Path(benchmark::State& state) { RunEdlib(state, EDLIB_TASK_PATH); }
#endif

// {probe length, window length}: screened windows (probe + 10) and whole genes, for both kernels.
void Shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"m", "n"});
    // Windows of 60 and 110 bases fall under the 200-base limit and get 512 windows each; 2,000
    // gets 32.
    b->Args({50, 60})->Args({50, 2000})->Args({100, 110})->Args({100, 2000});
}

// Benchmarks run and are reported in registration order, so each edlib variant follows its mirovel
// counterpart.
BENCHMARK(BM_Ours_Distance)->Apply(Shapes);
BENCHMARK(BM_Ours_DistanceSameProbe)->Apply(Shapes);
BENCHMARK(BM_Ours_DistanceBatch)->Apply(Shapes);
#ifdef MIROVEL_HAVE_EDLIB
BENCHMARK(BM_Edlib_Distance)->Apply(Shapes);
#endif
BENCHMARK(BM_Ours_Paths)->Apply(Shapes);
#ifdef MIROVEL_HAVE_EDLIB
BENCHMARK(BM_Edlib_Path)->Apply(Shapes);
#endif

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
