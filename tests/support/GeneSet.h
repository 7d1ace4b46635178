// Deterministic generator of realistic benchmark gene files: transcript-like lengths (500 to
// 5,000 bases, mean near 1,500), GC between 41 and 59 %, paralog families of 2 to 6 genes at 85-99 %
// identity with substitutions and small insertions and deletions, shared repeat elements,
// low-complexity stretches and a few runs of N. The same size and seed give the same file on every
// platform (own random generator, no standard-library distributions).
#pragma once

#include <cstdint>
#include <string>

namespace mirovel::bench {

struct GeneSetShape {
    int nGenes = 200;
    std::uint64_t iSeed = 20261212;
    double dFamilyShare = 0.3;  // share of genes that belong to paralog families
    // Members of a family (2 .. iMaxMembers) and their identity (dMinIdentity .. dMinIdentity +
    // dIdentitySpan). dFamilyStart is the chance that the next gene starts a family; 0 gives
    // dFamilyShare / 3, about that share with families of 2 to 6.
    int iMaxMembers = 6;
    double dMinIdentity = 0.85;
    double dIdentitySpan = 0.14;
    double dFamilyStart = 0;
    // Lengths of a whole transcriptome (300 bases to 12 kb, median 1,700, mean near 2,100) in place
    // of the default spread (500 to 5,000, mean near 1,500).
    bool bTranscriptomeLengths = false;
};

// The family-heavy shape: about half the genes in families of 2 to 20 near-identical members
// (97.0-99.9 % identity), the rest single-copy genes.
GeneSetShape FamilyHeavyShape(int nGenes, std::uint64_t iSeed);

// The gene file text (">name description" headers, 60 bases per line).
std::string MakeGeneSet(const GeneSetShape& setup);

}  // namespace mirovel::bench
