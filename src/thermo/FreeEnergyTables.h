// Nearest-neighbour parameters of the duplex free-energy model (kcal/mol, single precision).
// Base codes inside the model: A = 0, T = 1, G = 2, C = 3, 4 = gap.
#pragma once

#include <array>
#include <cstddef>

namespace mirovel {

// Duplex initiation.
inline constexpr float fInitDG = 3.4f;

// fStackDG[probe base i-1][probe base i][opposite base i-1][opposite base i]; the opposite strand
// is the complement of the target, read 3' to 5'. Entries with a gap or two mismatches are 0.
using StackTable = std::array<std::array<std::array<std::array<float, 5>, 5>, 5>, 5>;
extern const StackTable fStackDG;

// One published stack, 5'-XY-3'/3'-X'Y'-5' written "XY/X'Y'", with its other reading Y'X'/YX.
struct StackParam {
    const char* szStack;
    const char* szOther;
    float fDG;
};
extern const StackParam kStackParams[];
extern const std::size_t nStackParams;

// Loop initiation by total loop size N = 0..30, for loops with equal and unequal sides.
extern const std::array<float, 31> fLoopEqual;
extern const std::array<float, 31> fLoopUnequal;
// Loop asymmetry factor, indexed by min(x, y, 5).
extern const std::array<float, 6> fAsymmetry;

}  // namespace mirovel
