// The screen of every start of a gene at once (CScreenSweep) on the bench's generated sets: the
// cost per word match as the file grows. One iteration sweeps a sample of 8 genes, evenly spaced,
// at every start (one object, so the floor carries from gene to gene as in a run), on the sets of
// 200, 1,000, 4,000 and 16,000 genes (S, M, L and XL of mirovel-bench: the same generator and
// seed). Counters: the time per match and per sampled gene, and the matches per gene.
//
//   Sweep/<genes>/<kept>/<ranks>   probe length 50, word length 5 (the defaults); kept 1: the other
//                                  genes' word codes read from the index, 0: worked out per gene
//                                  pair; ranks 0: the unique pass's screen, 12: the group pass's
//                                  top ranks
//   Together/<genes>/<run>/<together>  runs of neighbouring genes, every start wanted: together 0
//                                  sweeps each gene alone, 1 the run at once (RunBatch)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <optional>
#include <vector>

#include "GeneSet.h"
#include "compare/ScreenSweep.h"
#include "compare/WordHitScore.h"
#include "core/DesignParams.h"
#include "design/DesignContext.h"
#include "design/Specificity.h"
#include "input/GeneFile.h"

namespace {

using namespace mirovel;

constexpr int kSample = 8;
constexpr int kProbeLength = 50;
constexpr int kWordLength = 5;

struct SweepSet {
    std::vector<GeneRecord> vGenes;
    DesignTables tables;
    GeneIndex withoutCodes;  // the index without the kept word codes
};

const SweepSet& Set(int nGenes) {
    static std::map<int, SweepSet> sets;
    auto it = sets.find(nGenes);
    if (it != sets.end()) return it->second;
    bench::GeneSetShape setup;
    setup.nGenes = nGenes;
    setup.iSeed = 20261212;  // mirovel-bench's sets
    std::istringstream in(bench::MakeGeneSet(setup));
    SweepSet set;
    set.vGenes = ParseGeneStream(in);
    DesignParams params;
    params.iWordLength = kWordLength;
    params.iProbeLength = kProbeLength;
    set.tables = BuildDesignTables(set.vGenes, params);
    set.withoutCodes = set.tables.index;
    set.withoutCodes.vShortWordCodes.clear();
    return sets.emplace(nGenes, std::move(set)).first->second;
}

void Sweep(benchmark::State& state) {
    const SweepSet& set = Set(static_cast<int>(state.range(0)));
    const GeneIndex& index = state.range(1) != 0 ? set.tables.index : set.withoutCodes;
    const int nGenes = static_cast<int>(set.vGenes.size());
    std::uint64_t nMatches = 0, nScored = 0;
    std::int64_t nSampled = 0;
    for (auto _ : state) {
        CScreenSweep sweep(set.vGenes, index, kProbeLength);
        for (int k = 0; k < kSample; ++k) {
            const int g = static_cast<int>((static_cast<std::int64_t>(2 * k + 1) * nGenes) / (2 * kSample));
            const int n = static_cast<int>(set.vGenes[static_cast<std::size_t>(g)].vSequence.size());
            const std::vector<bool> wanted(static_cast<std::size_t>(std::max(n - kProbeLength + 1, 0)), true);
            if (state.range(2) == 0)
                sweep.Run(g, wanted);
            else
                sweep.RunTop(g, wanted, static_cast<std::int32_t>(state.range(2)));
            ++nSampled;
        }
        nMatches += sweep.Counts().nMatches;
        nScored += sweep.Counts().nScored;
    }
    using benchmark::Counter;
    state.counters["per_match"] = Counter(static_cast<double>(nMatches), Counter::kIsRate | Counter::kInvert);
    state.counters["per_gene"] = Counter(static_cast<double>(nSampled), Counter::kIsRate | Counter::kInvert);
    state.counters["matches_per_gene"] = static_cast<double>(nMatches) / static_cast<double>(nSampled);
    state.counters["scored_per_match"] = static_cast<double>(nScored) / static_cast<double>(nMatches);
}

BENCHMARK(Sweep)
    ->ArgNames({"genes", "kept", "ranks"})
    ->ArgsProduct({{200, 1000, 4000, 16000}, {0, 1}, {0, 12}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Runs of nRun neighbouring genes swept together (RunBatch, every start wanted) against each swept
// alone (nRun 1): the walk over the file shared by the genes of a run. 8 runs, evenly spaced.
void Together(benchmark::State& state) {
    const SweepSet& set = Set(static_cast<int>(state.range(0)));
    const int nRun = static_cast<int>(state.range(1));
    const int nGenes = static_cast<int>(set.vGenes.size());
    std::uint64_t nMatches = 0, nScored = 0;
    std::int64_t nSampled = 0;
    for (auto _ : state) {
        CScreenSweep sweep(set.vGenes, set.tables.index, kProbeLength);
        for (int k = 0; k < kSample; ++k) {
            const int g0 = static_cast<int>((static_cast<std::int64_t>(2 * k + 1) * nGenes) / (2 * kSample));
            std::vector<std::int32_t> genes;
            std::vector<std::vector<bool>> wanted;
            for (int i = 0; i < nRun && g0 + i < nGenes; ++i) {
                const int n = static_cast<int>(set.vGenes[static_cast<std::size_t>(g0 + i)].vSequence.size());
                genes.push_back(g0 + i);
                wanted.emplace_back(static_cast<std::size_t>(std::max(n - kProbeLength + 1, 0)), true);
            }
            if (state.range(2) == 0) {
                for (std::size_t i = 0; i < genes.size(); ++i) sweep.Run(genes[i], wanted[i]);
            } else {
                sweep.RunBatch(genes, wanted);
            }
            nSampled += static_cast<std::int64_t>(genes.size());
        }
        nMatches += sweep.Counts().nMatches;
        nScored += sweep.Counts().nScored;
    }
    using benchmark::Counter;
    state.counters["per_gene"] = Counter(static_cast<double>(nSampled), Counter::kIsRate | Counter::kInvert);
    state.counters["matches_per_gene"] = static_cast<double>(nMatches) / static_cast<double>(nSampled);
    state.counters["scored_per_match"] = static_cast<double>(nScored) / static_cast<double>(nMatches);
}

BENCHMARK(Together)
    ->ArgNames({"genes", "run", "together"})
    ->ArgsProduct({{4000, 16000}, {2, 4, 8}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

// A gene with few starts to screen (as where the filters pass a few windows of a family member):
// nWindows starts, 2L apart, so that each covers L - W + 1 query positions of its own. method 0:
// the sweep of those starts; 1: the word-hit table brought to each and its row read as the unique
// pass reads it. Where the sweep starts to pay against the table, as the file grows, decides which
// of the two a gene with few starts takes.
void FewStarts(benchmark::State& state) {
    const SweepSet& set = Set(static_cast<int>(state.range(0)));
    const int nWindows = static_cast<int>(state.range(1));
    const bool bTable = state.range(2) != 0;
    const int nGenes = static_cast<int>(set.vGenes.size());
    std::int64_t nSampled = 0;
    std::vector<HitRecord> row;
    for (auto _ : state) {
        CScreenSweep sweep(set.vGenes, set.tables.index, kProbeLength);
        std::optional<CWordHitScores> table;
        for (int k = 0; k < kSample; ++k) {
            const int g = static_cast<int>((static_cast<std::int64_t>(2 * k + 1) * nGenes) / (2 * kSample));
            const int n = static_cast<int>(set.vGenes[static_cast<std::size_t>(g)].vSequence.size());
            std::vector<bool> wanted(static_cast<std::size_t>(std::max(n - kProbeLength + 1, 0)), false);
            for (int w = 0; w < nWindows && static_cast<std::size_t>(2 * kProbeLength * w) < wanted.size(); ++w)
                wanted[static_cast<std::size_t>(2 * kProbeLength * w)] = true;
            if (!bTable) {
                sweep.Run(g, wanted);
                for (std::size_t s = 0; s < wanted.size(); ++s)
                    if (wanted[s] && sweep.Decided(static_cast<std::int32_t>(s))) sweep.Row(static_cast<std::int32_t>(s), row);
            } else {
                if (!table) table.emplace(set.vGenes, set.tables.index, kProbeLength, g);
                else table->SetQuery(g);
                for (std::size_t s = 0; s < wanted.size(); ++s) {
                    if (!wanted[s]) continue;
                    table->AdvanceTo(static_cast<std::int32_t>(s));
                    benchmark::DoNotOptimize(ScreenedStage1(*table, g, static_cast<std::int32_t>(s), row));
                }
            }
            ++nSampled;
        }
    }
    state.counters["per_gene"] =
        benchmark::Counter(static_cast<double>(nSampled), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FewStarts)
    ->ArgNames({"genes", "windows", "table"})
    ->ArgsProduct({{200, 1000, 4000, 8000, 16000}, {1, 2, 4, 8, 16}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
