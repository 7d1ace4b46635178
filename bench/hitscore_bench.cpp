// Word-hit best starts, dense scan against the sparse method, on a generated file of 1,000 genes
// (paralog families, repeats, low-complexity stretches). One iteration designs a sample of the
// genes (every 25th, 40 genes): the table of each is walked over every probe start and the row is
// read as the unique pass reads it (screened stage 1) at one start in `stride` (1: every start, as
// when every position is examined). The counters report the time per sampled gene and the whole-file estimate (per-gene
// time x number of genes).
//
//   HitScore/<method>/<W>/<stride>   method 0 = dense, 1 = sparse; L = 50
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "GeneSet.h"
#include "compare/WordHitScore.h"
#include "core/DesignParams.h"
#include "design/DesignContext.h"
#include "design/Specificity.h"
#include "input/GeneFile.h"

namespace {

using namespace mirovel;

constexpr int kGenes = 1000;
constexpr int kSampleEvery = 25;
constexpr int kProbeLength = 50;

const std::vector<GeneRecord>& Genes() {
    static const std::vector<GeneRecord> genes = [] {
        bench::GeneSetShape setup;
        setup.nGenes = kGenes;
        std::istringstream in(bench::MakeGeneSet(setup));
        return ParseGeneStream(in);
    }();
    return genes;
}

void HitScore(benchmark::State& state) {
    const HitScoreMethod method = state.range(0) == 0 ? HitScoreMethod::kDense : HitScoreMethod::kSparse;
    const int W = static_cast<int>(state.range(1));
    const int stride = static_cast<int>(state.range(2));
    const std::vector<GeneRecord>& vGenes = Genes();
    DesignParams params;
    params.iWordLength = W;
    params.iProbeLength = kProbeLength;
    const DesignTables tables = BuildDesignTables(vGenes, params);
    const int nGenes = static_cast<int>(vGenes.size());
    std::vector<HitRecord> row(static_cast<std::size_t>(nGenes));
    std::int64_t reads = 0, sampled = 0;
    for (auto _ : state) {
        for (int g = 0; g < nGenes; g += kSampleEvery) {
            const int n = static_cast<int>(vGenes[static_cast<std::size_t>(g)].vSequence.size());
            CWordHitScores table(vGenes, tables.index, kProbeLength, g, method);
            for (int s = 0; s < n - kProbeLength; s += stride) {
                table.AdvanceTo(s);
                // What the unique pass reads: the row as far as the screen needs it.
                benchmark::DoNotOptimize(ScreenedStage1(table, g, s, row));
                benchmark::DoNotOptimize(row.data());
                ++reads;
            }
            ++sampled;
        }
    }
    // Rates inverted: elapsed time per sampled gene, and per whole file of nGenes genes.
    const double genes = static_cast<double>(sampled);
    state.counters["gene_s"] = benchmark::Counter(genes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_s"] =
        benchmark::Counter(genes / nGenes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reads"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
}

BENCHMARK(HitScore)
    ->ArgNames({"method", "W", "stride"})
    ->ArgsProduct({{0, 1}, {5, 8, 11}, {1, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
