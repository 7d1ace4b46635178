#include "MixedGenes.h"

#include <random>

namespace mirovel::test {

std::vector<BaseCode> RandomWithNs(std::size_t n, unsigned seed, int nEvery) {
    std::vector<BaseCode> codes = RandomBases(n, seed);
    if (nEvery > 0) {
        std::mt19937 rng(seed * 31u + 7u);
        for (BaseCode& b : codes)
            if (static_cast<int>(rng() % static_cast<unsigned>(nEvery)) == 0) b = kBaseN;
    }
    return codes;
}

std::vector<BaseCode> RepeatUnit(const std::string& unit, std::size_t n) {
    std::vector<BaseCode> codes;
    while (codes.size() < n) codes.push_back(EncodeBase(unit[codes.size() % unit.size()]));
    return codes;
}

void PlantCopy(std::vector<BaseCode>& dst, std::size_t at, const std::vector<BaseCode>& src, std::size_t from,
               std::size_t len, int nth) {
    for (std::size_t i = 0; i < len && at + i < dst.size() && from + i < src.size(); ++i) {
        BaseCode b = src[from + i];
        if (nth > 0 && i % static_cast<std::size_t>(nth) == static_cast<std::size_t>(nth / 2)) b = (b + 1) & 3;
        dst[at + i] = b;
    }
}

void BuildStageSetup(StageSetup& setup, const std::vector<std::vector<BaseCode>>& seqs, int W, int L) {
    setup.vGenes.clear();
    for (const std::vector<BaseCode>& s : seqs) {
        GeneRecord gene;
        gene.vSequence = s;
        setup.vGenes.push_back(gene);
    }
    setup.params.iWordLength = W;
    setup.params.iProbeLength = L;
    setup.Prepare();
}

std::vector<std::vector<BaseCode>> MixedGenes(unsigned seed, int L) {
    std::vector<std::vector<BaseCode>> seqs = {
        RandomWithNs(260, seed, 40), RandomWithNs(190, seed + 1), RandomWithNs(230, seed + 2, 25),
        RandomWithNs(140, seed + 3), RepeatUnit("A", 90), RepeatUnit("CA", 120), RepeatUnit("GGC", 100),
        RandomWithNs(static_cast<std::size_t>(L) + 1, seed + 4), RandomWithNs(static_cast<std::size_t>(L), seed + 5),
        RandomWithNs(5, seed + 6)};
    PlantCopy(seqs[1], 20, seqs[0], 30, 90);
    PlantCopy(seqs[1], 120, seqs[0], 30, 60, 7);
    PlantCopy(seqs[2], 0, seqs[0], 100, 80, 11);
    PlantCopy(seqs[2], 150, seqs[0], 100, 60);
    PlantCopy(seqs[3], 40, seqs[2], 10, 30);
    PlantCopy(seqs[3], 43, seqs[2], 10, 30);  // overlapping copy: words recur three bases apart
    PlantCopy(seqs[0], 200, RepeatUnit("A", 40), 0, 40);
    PlantCopy(seqs[3], 100, RepeatUnit("CA", 30), 0, 30);
    PlantCopy(seqs[7], 0, seqs[0], 0, static_cast<std::size_t>(L) + 1);
    return seqs;
}

}  // namespace mirovel::test
