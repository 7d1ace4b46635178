// Base codes: one byte per base, 0 = A, 1 = T, 2 = G, 3 = C, 4 = N (any other character).
// Codes turn back into letters through "ATGCN"; the Watson-Crick partner of codes 0..3 is the
// code with its lowest bit flipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirovel {

using BaseCode = std::uint8_t;

constexpr BaseCode kBaseA = 0;
constexpr BaseCode kBaseT = 1;
constexpr BaseCode kBaseG = 2;
constexpr BaseCode kBaseC = 3;
constexpr BaseCode kBaseN = 4;

// The letters of the codes, in code order.
constexpr const char* kBaseLetters = "ATGCN";

// Code of one character of a gene file (either case); every other character is N.
inline BaseCode EncodeBase(char c) {
    switch (c) {
        case 'A': case 'a': return kBaseA;
        case 'T': case 't': return kBaseT;
        case 'G': case 'g': return kBaseG;
        case 'C': case 'c': return kBaseC;
        default: return kBaseN;
    }
}

inline char BaseLetter(BaseCode code) { return kBaseLetters[code <= kBaseN ? code : kBaseN]; }

// Watson-Crick partner of a code 0..3.
inline BaseCode BasePartner(BaseCode code) { return static_cast<BaseCode>(code ^ 1u); }

// Letters of the codes [first, first + length) of a sequence.
inline std::string BasesToText(const std::vector<BaseCode>& seq, std::size_t first, std::size_t length) {
    std::string text(length, 'N');
    for (std::size_t i = 0; i < length; ++i) text[i] = BaseLetter(seq[first + i]);
    return text;
}

}  // namespace mirovel
