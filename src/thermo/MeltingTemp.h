// Melting temperature of a probe from nearest-neighbour enthalpy and entropy (unified parameters),
// with end terms for the first and last letter and a fixed strand-concentration term.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "input/BaseCode.h"

namespace mirovel {

// Tm in degrees C of a text of one or more letters (either case; letters other than ACGT add no terms).
double SequenceTm(const std::string& strText);

// Tm of the iLength bases of seq starting at iStart.
double ProbeTm(const std::vector<BaseCode>& seq, std::size_t iStart, std::size_t iLength);

}  // namespace mirovel
