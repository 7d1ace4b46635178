// The second stage of a screened design per candidate probe: the probe aligned against its closest
// stretch (probe length + 10 bases) with its co-optimal paths, and the duplex free energy along
// them. Stretches of unrelated sequence (distances near half the probe; most reach the 50 paths)
// and edited copies of the probe (few edits, few paths), as a design run meets them. One item = one
// probe aligned and evaluated.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "compare/EditAligner.h"
#include "core/Platform.h"
#include "thermo/FreeEnergy.h"

namespace {

using mirovel::BaseCode;
using Codes = std::vector<BaseCode>;

struct Workload {
    std::vector<Codes> vProbes;
    std::vector<Codes> vStretches;  // one per probe
};

// 2,048 probes of m bases with stretches of m + 10: unrelated ones, or copies with about one edit
// in 12 bases between random flanks.
Workload MakeWorkload(std::int32_t m, bool bCopies) {
    std::mt19937 rng(static_cast<unsigned>(m * 31 + (bCopies ? 1 : 0)));
    auto random = [&](std::int32_t len) {
        Codes codes(static_cast<std::size_t>(len));
        for (auto& c : codes) c = static_cast<BaseCode>(rng() % 4);
        return codes;
    };
    Workload w;
    for (int i = 0; i < 2048; ++i) {
        w.vProbes.push_back(random(m));
        Codes stretch = random(m + 10);
        if (bCopies) {
            Codes copy;
            for (BaseCode c : w.vProbes.back()) {
                const unsigned roll = rng() % 36;
                if (roll == 0) continue;
                if (roll == 1) copy.push_back(static_cast<BaseCode>(rng() % 4));
                copy.push_back(roll == 2 ? static_cast<BaseCode>(rng() % 4) : c);
            }
            if (copy.size() <= stretch.size())
                std::copy(copy.begin(), copy.end(), stretch.begin() + static_cast<std::ptrdiff_t>(5));
        }
        w.vStretches.push_back(std::move(stretch));
    }
    return w;
}

class CQuietPlatform : public mirovel::CPlatform {
public:
    void MessageBox(const std::string&) override {}
    void RefreshViews(int) override {}
    void Trace(const std::string&) override {}
};

// Args: probe length, copies (1) or unrelated stretches (0).
void BM_PathsAndEnergy(benchmark::State& state) {
    const auto m = static_cast<std::int32_t>(state.range(0));
    const Workload w = MakeWorkload(m, state.range(1) != 0);
    mirovel::CEditAligner aligner(false);
    mirovel::PathEnergyWork work;
    CQuietPlatform platform;
    std::size_t i = 0, nPaths = 0, nItems = 0;
    for (auto _ : state) {
        const Codes& probe = w.vProbes[i];
        const Codes& stretch = w.vStretches[i];
        aligner.Align(probe.data(), m, stretch.data(), static_cast<std::int32_t>(stretch.size()));
        double dEnergy = 0.0, dDev = 0.0;
        mirovel::AlignedFreeEnergy(aligner, probe.data(), m, stretch.data(), static_cast<std::int32_t>(stretch.size()),
                                   platform, dEnergy, dDev, work);
        benchmark::DoNotOptimize(dEnergy);
        benchmark::DoNotOptimize(dDev);
        nPaths += aligner.Paths().size();
        ++nItems;
        i = (i + 1) % w.vProbes.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(nItems));
    state.counters["paths_per_item"] = static_cast<double>(nPaths) / static_cast<double>(nItems ? nItems : 1);
}
BENCHMARK(BM_PathsAndEnergy)->ArgNames({"m", "copies"})->Args({50, 0})->Args({50, 1})->Args({25, 0})->Args({60, 0});

}  // namespace

BENCHMARK_MAIN();
