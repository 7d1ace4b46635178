// One gene of the gene table: its name and bases from the gene file, and the per-run data that
// each Design run derives from them (word codes, filter bits, probe flags, offset in the table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/BaseCode.h"

namespace mirovel {

// Values of GeneRecord::byProbeFlags.
constexpr std::uint8_t kHasUniqueProbe = 1;
constexpr std::uint8_t kHasGroupProbe = 2;

struct GeneRecord {
    std::string strName;                  // first word of the header line after '>'
    std::vector<BaseCode> vSequence;      // one code per base
    std::vector<std::int32_t> vWordCode;  // code of the word of iWordLength bases starting here, -1 if none
    std::vector<std::int32_t> vTenmerCode;  // code of the ten-base word starting here, -1 if none
    std::vector<bool> vbLocalPass;        // the probe starting here passes the own-sequence filters
    std::vector<bool> vbCrossPass;        // the probe starting here has no over-limit match with another gene
    std::uint8_t byProbeFlags = 0;        // kHasUniqueProbe | kHasGroupProbe
    std::int32_t iSeqOffset = 0;          // bases of all genes before this one
};

}  // namespace mirovel
