#include "thermo/FreeEnergyTables.h"

namespace mirovel {

// constexpr so that the stack table below is built at compile time (clang requires the read of a
// constant to be of a constexpr variable); extern keeps it visible to the tests.
extern constexpr StackParam kStackParams[] = {
    // Watson-Crick stacks.
    {"AA/TT", "TT/AA", -1.2f},
    {"AT/TA", "AT/TA", -0.9f},
    {"TA/AT", "TA/AT", -0.9f},
    {"CA/GT", "TG/AC", -1.7f},
    {"GT/CA", "AC/TG", -1.5f},
    {"CT/GA", "AG/TC", -1.5f},
    {"GA/CT", "TC/AG", -1.5f},
    {"CG/GC", "CG/GC", -2.8f},
    {"GC/CG", "GC/CG", -2.3f},
    {"GG/CC", "CC/GG", -2.1f},
    // One Watson-Crick pair followed by a single mismatch.
    {"AA/TA", "AT/AA", +0.61f},  // A.A
    {"TA/AA", "AA/AT", +0.69f},
    {"GA/CA", "AC/AG", +0.17f},
    {"CA/GA", "AG/AC", +0.43f},
    {"AT/TT", "TT/TA", +0.69f},  // T.T
    {"TT/AT", "TA/TT", +0.68f},
    {"GT/CT", "TC/TG", +0.45f},
    {"CT/GT", "TG/TC", -0.12f},
    {"AG/TG", "GT/GA", -0.13f},  // G.G
    {"TG/AG", "GA/GT", +0.44f},
    {"GG/CG", "GC/GG", -1.11f},
    {"CG/GG", "GG/GC", -0.11f},
    {"AC/TC", "CT/CA", +1.33f},  // C.C
    {"TC/AC", "CA/CT", +1.05f},
    {"GC/CC", "CC/CG", +0.79f},
    {"CC/GC", "CG/CC", +0.70f},
    {"AA/TG", "GT/AA", +0.14f},  // A.G
    {"TA/AG", "GA/AT", +0.42f},
    {"GA/CG", "GC/AG", -0.25f},
    {"CA/GG", "GG/AC", +0.03f},
    {"AG/TA", "AT/GA", +0.02f},  // G.A
    {"TG/AA", "AA/GT", +0.74f},
    {"GG/CA", "AC/GG", -0.52f},
    {"CG/GA", "AG/GC", +0.11f},
    {"AA/TC", "CT/AA", +0.88f},  // A.C
    {"TA/AC", "CA/AT", +0.92f},
    {"GA/CC", "CC/AG", +0.81f},
    {"CA/GC", "CG/AC", +0.75f},
    {"AC/TA", "AT/CA", +0.77f},  // C.A
    {"TC/AA", "AA/CT", +1.33f},
    {"GC/CA", "AC/CG", +0.47f},
    {"CC/GA", "AG/CC", +0.79f},
    {"AT/TG", "GT/TA", +0.07f},  // T.G
    {"TT/AG", "GA/TT", +0.34f},
    {"GT/CG", "GC/TG", -0.59f},
    {"CT/GG", "GG/TC", -0.32f},
    {"AG/TT", "TT/GA", +0.71f},  // G.T
    {"TG/AT", "TA/GT", +0.43f},
    {"GG/CT", "TC/GG", +0.08f},
    {"CG/GT", "TG/GC", -0.47f},
    {"AT/TC", "CT/TA", +0.73f},  // T.C
    {"TT/AC", "CA/TT", +0.75f},
    {"GT/CC", "CC/TG", +0.98f},
    {"CT/GC", "CG/TC", +0.40f},
    {"AC/TT", "TT/CA", +0.64f},  // C.T
    {"TC/AT", "TA/CT", +0.97f},
    {"GC/CT", "TC/CG", +0.62f},
    {"CC/GT", "TG/CC", +0.62f},
};
const std::size_t nStackParams = sizeof kStackParams / sizeof kStackParams[0];

namespace {

constexpr int ModelCode(char c) {
    switch (c) {
        case 'A': return 0;
        case 'T': return 1;
        case 'G': return 2;
        default: return 3;  // 'C'
    }
}

constexpr void SetStack(StackTable& table, const char* sz, float fDG) {
    table[ModelCode(sz[0])][ModelCode(sz[1])][ModelCode(sz[3])][ModelCode(sz[4])] = fDG;
}

// Every stack is stored under both of its readings; the rest stays 0.
constexpr StackTable BuildStackTable() {
    StackTable table{};
    for (std::size_t k = 0; k < sizeof kStackParams / sizeof kStackParams[0]; ++k) {
        SetStack(table, kStackParams[k].szStack, kStackParams[k].fDG);
        SetStack(table, kStackParams[k].szOther, kStackParams[k].fDG);
    }
    return table;
}

}  // namespace

const StackTable fStackDG = BuildStackTable();

const std::array<float, 31> fLoopEqual = {
    0.0f, 0.0f, 4.1f, 5.1f, 4.9f, 5.3f, 5.7f, 5.9f, 6.0f, 6.1f, 6.3f, 6.4f, 6.4f, 6.5f, 6.6f, 6.7f,
    6.8f, 6.8f, 6.9f, 6.9f, 7.0f, 7.1f, 7.1f, 7.1f, 7.2f, 7.2f, 7.3f, 7.3f, 7.4f, 7.4f, 7.4f};
const std::array<float, 31> fLoopUnequal = {
    0.0f, 3.9f, 3.1f, 3.5f, 4.2f, 4.8f, 5.0f, 5.2f, 5.3f, 5.4f, 5.5f, 5.7f, 5.7f, 5.8f, 5.9f, 6.0f,
    6.1f, 6.1f, 6.2f, 6.2f, 6.3f, 6.3f, 6.4f, 6.4f, 6.5f, 6.5f, 6.5f, 6.6f, 6.7f, 6.7f, 6.7f};
const std::array<float, 6> fAsymmetry = {0.0f, 0.7f, 0.6f, 0.4f, 0.1f, 0.0f};

}  // namespace mirovel
