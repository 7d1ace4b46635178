// One gene of the gene table: its name and bases, as the gene file gives them. What a Design run
// derives from a gene lives with the run (word codes in the gene index, filter bits and probe
// flags in the design result).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/BaseCode.h"

namespace mirovel {

// Bits of a gene's probe flags (byProbeFlags) in a design result.
constexpr std::uint8_t kHasUniqueProbe = 1;
constexpr std::uint8_t kHasGroupProbe = 2;

struct GeneRecord {
    std::string strName;              // first word of the header line after '>'
    std::vector<BaseCode> vSequence;  // one code per base
    // The rest of the header line after the name, without the blanks around it; control bytes
    // written as '?'. Last, and with its initialiser, so that {name, bases} initialisations keep
    // their meaning and draw no missing-initialiser warning.
    std::string strDescription{};
};

}  // namespace mirovel
