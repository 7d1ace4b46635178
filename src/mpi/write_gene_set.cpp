// Writes a generated gene file: mirovel-mpi-geneset FILE GENES [SEED].
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "GeneSet.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mirovel-mpi-geneset FILE GENES [SEED]\n");
        return 2;
    }
    mirovel::bench::GeneSetShape setup;
    setup.nGenes = std::atoi(argv[2]);
    if (argc == 4) setup.iSeed = std::strtoull(argv[3], nullptr, 10);
    if (setup.nGenes <= 0) {
        std::fprintf(stderr, "mirovel-mpi-geneset: GENES must be a positive number\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << mirovel::bench::MakeGeneSet(setup);
    out.close();
    if (!out) {
        std::fprintf(stderr, "mirovel-mpi-geneset: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
