// Writes a generated transcriptome (genes of 1 to 6 transcripts from shared and alternative exons,
// paralog families across genes) as a gene file and a two-column gene map, for timing designs with
// and without the map: mirovel-transcript-set GENES SEED PREFIX writes PREFIX.fa and PREFIX.tsv.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TranscriptSet.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mirovel-transcript-set GENES SEED PREFIX (writes PREFIX.fa and PREFIX.tsv)\n");
        return 2;
    }
    mirovel::bench::TranscriptSetShape shape;
    shape.nGenes = std::atoi(argv[1]);
    shape.iSeed = std::strtoull(argv[2], nullptr, 10);
    if (shape.nGenes <= 0) {
        std::fprintf(stderr, "mirovel-transcript-set: GENES must be a positive number\n");
        return 2;
    }
    const mirovel::bench::TranscriptSet set = mirovel::bench::MakeTranscriptSet(shape);
    const std::string prefix = argv[3];
    for (const auto& [path, text] : {std::pair<std::string, std::string>{prefix + ".fa", mirovel::bench::TranscriptSetFasta(set)},
                                     {prefix + ".tsv", mirovel::bench::TranscriptSetMap(set)}}) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "mirovel-transcript-set: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu transcripts of %d genes: %s.fa, %s.tsv\n", set.vTranscripts.size(), shape.nGenes, prefix.c_str(),
                prefix.c_str());
    return 0;
}
