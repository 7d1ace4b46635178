#include "design/GeneCopies.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace mirovel {

GeneCopies FindGeneCopies(const std::vector<GeneRecord>& vGenes) {
    GeneCopies copies;
    const std::size_t nGenes = vGenes.size();
    copies.vClassOf.assign(nGenes, -1);
    copies.vPlaceInClass.assign(nGenes, 0);
    auto bases = [&vGenes](std::size_t i) {
        const std::vector<BaseCode>& seq = vGenes[i].vSequence;
        return std::string_view(reinterpret_cast<const char*>(seq.data()), seq.size());
    };
    // Per hash of the bases, the first gene of each distinct sequence met with that hash.
    std::unordered_map<std::size_t, std::vector<std::int32_t>> firstOf;
    firstOf.reserve(nGenes);
    std::vector<std::int32_t> vFirst(nGenes);  // per gene: the first gene with its bases
    for (std::size_t i = 0; i < nGenes; ++i) {
        const std::string_view seq = bases(i);
        std::vector<std::int32_t>& vSeen = firstOf[std::hash<std::string_view>{}(seq)];
        std::int32_t first = static_cast<std::int32_t>(i);
        for (const std::int32_t j : vSeen) {
            if (bases(static_cast<std::size_t>(j)) == seq) {
                first = j;
                break;
            }
        }
        if (first == static_cast<std::int32_t>(i)) vSeen.push_back(first);
        vFirst[i] = first;
    }
    // Classes in order of their first gene, members in gene order.
    std::vector<std::int32_t> vCount(nGenes, 0);
    for (std::size_t i = 0; i < nGenes; ++i) ++vCount[static_cast<std::size_t>(vFirst[i])];
    for (std::size_t i = 0; i < nGenes; ++i) {
        const std::size_t first = static_cast<std::size_t>(vFirst[i]);
        if (vCount[first] < 2) continue;
        if (first == i) {
            copies.vClassOf[i] = static_cast<std::int32_t>(copies.vClasses.size());
            copies.vClasses.emplace_back();
            copies.vClasses.back().reserve(static_cast<std::size_t>(vCount[first]));
        }
        const std::int32_t c = copies.vClassOf[first];
        std::vector<std::int32_t>& vClass = copies.vClasses[static_cast<std::size_t>(c)];
        copies.vClassOf[i] = c;
        copies.vPlaceInClass[i] = static_cast<std::int32_t>(vClass.size());
        vClass.push_back(static_cast<std::int32_t>(i));
    }
    return copies;
}

}  // namespace mirovel
