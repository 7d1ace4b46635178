// Small gene tables for the word-hit tests: random genes with N bases, repeats, planted copies
// (whole, with substitutions, overlapping) and genes too short for a probe start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "input/GeneRecord.h"

namespace mirovel::test {

// n random bases (RandomBases(n, seed)) with about one N in every nEvery (none when 0).
std::vector<BaseCode> RandomWithNs(std::size_t n, unsigned seed, int nEvery = 0);

// unit repeated up to n bases.
std::vector<BaseCode> RepeatUnit(const std::string& unit, std::size_t n);

// Copies src[from, from + len) over dst at at, changing every nth base of the copy (0: none).
void PlantCopy(std::vector<BaseCode>& dst, std::size_t at, const std::vector<BaseCode>& src, std::size_t from,
               std::size_t len, int nth = 0);

// The stage set-up of these sequences at word length W and probe length L.
void BuildStageSetup(StageSetup& setup, const std::vector<std::vector<BaseCode>>& seqs, int W, int L);

// Ten genes with shared stretches (exact, with substitutions, and a tandem copy), runs of N,
// repeats, and genes too short for a scanned start at probe length L.
std::vector<std::vector<BaseCode>> MixedGenes(unsigned seed, int L);

}  // namespace mirovel::test
