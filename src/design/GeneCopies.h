// Genes with the same bases: copies of one sequence. The group pass of a gene with copies finds,
// at every position, what a copy finds with the genes of the class relabelled (every value it
// works out is a function of the bases), so a worker hands one copy's candidates to the others.
#pragma once

#include <cstdint>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

struct GeneCopies {
    // Per gene: its class in vClasses, or -1 for a gene whose bases no other gene has.
    std::vector<std::int32_t> vClassOf;
    // Per gene of a class: its place in the class (0 for the class's first gene).
    std::vector<std::int32_t> vPlaceInClass;
    // The genes of each class (two or more), in gene order; classes in order of their first gene.
    std::vector<std::vector<std::int32_t>> vClasses;
};

// The classes of genes with equal sequences; the work follows the total length of the genes.
GeneCopies FindGeneCopies(const std::vector<GeneRecord>& vGenes);

}  // namespace mirovel
