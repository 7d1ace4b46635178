// Whole-gene comparison of the exhaustive design: the 50-base probes starting at consecutive
// positions of one gene, each aligned against every other gene in full (2,000 bases each), giving
// the distance and whether a single best end exists. One item = one probe against one gene.
//
//   ScalarEnds       CEditAligner Align + EndColumns per probe (the per-probe path with ends)
//   ScalarDistance   CEditAligner AlignDistance per probe (the per-probe path without ends)
//   Batch/<kernel>/<ends>  CBatchAligner, probes loaded Lanes() at a time, ends = 1 with the best
//                    ends, 0 distance only
//
// Ratios of interest: Batch/portable/1 over Batch/avx2/1 and Batch/avx512/1 (the vector kernels
// against the portable kernel), and ScalarEnds over Batch/<kernel>/1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "compare/BatchAligner.h"
#include "compare/EditAligner.h"

namespace {

using mirovel::BaseCode;
using Codes = std::vector<BaseCode>;

constexpr std::int32_t kProbeLength = 50;
constexpr std::size_t kGeneLength = 2000;
constexpr int kOtherGenes = 8;
constexpr int kProbes = 96;  // consecutive start positions of the designed gene

struct Workload {
    Codes gene;                // the gene the probes come from
    std::vector<Codes> vOthers;  // the genes they are compared with
};

// The designed gene is random; half of the other genes are relatives of it (one base in ten
// substituted, inserted or deleted), so that distances span small to large values as in a gene
// family, and the rest are unrelated.
Workload MakeWorkload() {
    std::mt19937 rng(4242);
    auto random = [&](std::size_t n) {
        Codes codes(n);
        for (auto& c : codes) c = static_cast<BaseCode>(rng() % 4);
        return codes;
    };
    Workload w;
    w.gene = random(kGeneLength);
    for (int g = 0; g < kOtherGenes; ++g) {
        if (g % 2 == 1) {
            w.vOthers.push_back(random(kGeneLength));
            continue;
        }
        Codes relative;
        for (BaseCode c : w.gene) {
            const unsigned roll = rng() % 30;
            if (roll == 0) continue;
            if (roll == 1) relative.push_back(static_cast<BaseCode>(rng() % 4));
            relative.push_back(roll == 2 ? static_cast<BaseCode>(rng() % 4) : c);
        }
        relative.resize(kGeneLength, mirovel::kBaseA);
        w.vOthers.push_back(relative);
    }
    return w;
}

void Finish(benchmark::State& state, std::int64_t checksum) {
    state.SetItemsProcessed(state.iterations() * kProbes * kOtherGenes);
    state.counters["columns"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kProbes * kOtherGenes * static_cast<double>(kGeneLength),
        benchmark::Counter::kIsRate);
    // The same per pass for every variant: sum of distance plus single end column (or -1).
    state.counters["checksum"] = static_cast<double>(checksum) / static_cast<double>(state.iterations());
}

void BM_ScalarEnds(benchmark::State& state) {
    const Workload w = MakeWorkload();
    mirovel::CEditAligner aligner;
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int p = 0; p < kProbes; ++p) {
            for (const Codes& other : w.vOthers) {
                const std::int32_t d = aligner.Align(w.gene.data() + p, kProbeLength, other.data(),
                                                     static_cast<std::int32_t>(other.size()));
                const std::vector<std::int32_t>& ends = aligner.EndColumns();
                sum += d + (ends.size() == 1 ? ends[0] : -1);
            }
        }
        benchmark::ClobberMemory();
    }
    Finish(state, sum);
}

void BM_ScalarDistance(benchmark::State& state) {
    const Workload w = MakeWorkload();
    mirovel::CEditAligner aligner;
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int p = 0; p < kProbes; ++p) {
            for (const Codes& other : w.vOthers)
                sum += aligner.AlignDistance(w.gene.data() + p, kProbeLength, other.data(),
                                             static_cast<std::int32_t>(other.size()));
        }
        benchmark::ClobberMemory();
    }
    Finish(state, sum);
}

// range(0): kernel (SimdKernel value); range(1): 1 with best ends, 0 distance only.
void BM_Batch(benchmark::State& state) {
    const auto requested = static_cast<mirovel::SimdKernel>(state.range(0));
    if (!mirovel::SimdKernelSupported(requested)) {
        state.SkipWithError("kernel not supported by this CPU");
        return;
    }
    const bool bEnds = state.range(1) != 0;
    const Workload w = MakeWorkload();
    mirovel::CBatchAligner batch(requested);
    const std::size_t lanes = batch.Lanes();
    std::vector<const BaseCode*> probes;
    for (int p = 0; p < kProbes; ++p) probes.push_back(w.gene.data() + p);
    mirovel::BatchEnds ends[mirovel::CBatchAligner::kMaxProbes];
    std::int32_t distances[mirovel::CBatchAligner::kMaxProbes];
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (std::size_t first = 0; first < probes.size(); first += lanes) {
            const std::size_t count = std::min(lanes, probes.size() - first);
            batch.Load(probes.data() + first, count, kProbeLength);
            for (const Codes& other : w.vOthers) {
                const std::int32_t n = static_cast<std::int32_t>(other.size());
                if (bEnds) {
                    batch.Ends(other.data(), n, ends);
                    for (std::size_t l = 0; l < count; ++l) sum += ends[l].iDistance + ends[l].SingleEnd();
                } else {
                    batch.Distances(other.data(), n, distances);
                    for (std::size_t l = 0; l < count; ++l) sum += distances[l];
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(mirovel::SimdKernelName(batch.Kernel()));
    Finish(state, sum);
}

BENCHMARK(BM_ScalarEnds);
BENCHMARK(BM_ScalarDistance);
BENCHMARK(BM_Batch)
    ->ArgNames({"kernel", "ends"})
    ->Args({static_cast<int>(mirovel::SimdKernel::Portable), 1})
    ->Args({static_cast<int>(mirovel::SimdKernel::Avx2), 1})
    ->Args({static_cast<int>(mirovel::SimdKernel::Avx512), 1})
    ->Args({static_cast<int>(mirovel::SimdKernel::Portable), 0})
    ->Args({static_cast<int>(mirovel::SimdKernel::Avx2), 0})
    ->Args({static_cast<int>(mirovel::SimdKernel::Avx512), 0});

}  // namespace

BENCHMARK_MAIN();
