// Designs probes for the genes of a FASTA file through the engine's API and prints a few figures.
//   mirovel-library-example genes.fa [probe length]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "core/Platform.h"
#include "core/Version.h"
#include "input/GeneFile.h"
#include "input/GeneRecord.h"
#include "run/DesignRun.h"

int main(int argc, char** argv) {
    using namespace mirovel;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GENEFILE [PROBE_LENGTH]\n", argv[0]);
        return 2;
    }
    std::vector<GeneRecord> genes;
    if (!ReadGeneFile(argv[1], genes) || genes.empty()) {
        std::fprintf(stderr, "%s: no genes read\n", argv[1]);
        return 1;
    }

    DesignParams params;  // the defaults
    if (argc > 2) params.iProbeLength = std::atoi(argv[2]);
    RunOptions options;
    options.iThreads = 2;
    CSilentPlatform platform;  // no messages, no progress
    const DesignResult result = RunDesign(genes, params, options, platform);

    const DesignSummary& summary = result.summary;
    std::printf("Mirovel engine %s\n", MirovelVersion());
    std::printf("genes: %d, with unique probes: %d, with group probes: %d, without probes: %d\n", summary.nGenes,
                summary.nGenesWithUnique, summary.nGenesWithGroup, summary.nGenesWithoutProbes);
    std::printf("unique probes: %d, groups: %d, group probes: %d\n", summary.nUniqueProbes, summary.nGroups,
                summary.nGroupProbes);
    int shown = 0;
    for (const ProbeRecord& probe : result.vProbes) {
        if (!probe.bKept || shown == 3) continue;
        const GeneRecord& gene = genes[static_cast<std::size_t>(probe.iGene)];
        std::string text;
        for (int i = 0; i < params.iProbeLength; ++i)
            text += kBaseLetters[gene.vSequence[static_cast<std::size_t>(probe.iStart + i)]];
        std::printf("%s\t%d\tTm %.1f\t%s\n", gene.strName.c_str(), probe.iStart + 1, probe.dTm, text.c_str());
        ++shown;
    }
    return 0;
}
