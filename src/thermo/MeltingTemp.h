// Melting temperature of a probe from nearest-neighbour enthalpy and entropy (unified parameters,
// Allawi and SantaLucia 1997), with end terms for the first and last letter, a strand-concentration
// term, the salt correction of Owczarzy et al. 2008 (monovalent cations and Mg2+; their 2004
// correction for monovalent cations alone when there is no Mg2+) and 0.65 degrees C less per percent
// formamide. The default conditions (1 M Na+, no Mg2+, no formamide, 500 nM of each strand) need no
// correction and give the values of earlier versions bit for bit.
//
// The value agrees with Biopython's Bio.SeqUtils.MeltingTemp.Tm_NN(seq, nn_table=DNA_NN3,
// dnac1=P, dnac2=T, Na=, Mg=, saltcorr=7) followed by chem_correction(tm, fmd=F) to within
// 0.01 degrees C (tests/MeltingTemp_test.cpp); the strand term is (P - T/2) with P the higher of the
// two concentrations and T the lower, which is Biopython's with dnac1 the higher (as it asks).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "input/BaseCode.h"

namespace mirovel {

// The conditions of a hybridisation.
struct HybConditions {
    double dSodium = 1000.0;    // monovalent cations, mM
    double dMagnesium = 0.0;    // Mg2+, mM
    double dFormamide = 0.0;    // percent
    double dProbeConc = 500.0;  // nM
    double dTargetConc = 500.0; // nM
};

// The conditions the parameters name.
HybConditions ConditionsOf(const DesignParams& params);

// Tm in degrees C of a text of one or more letters (either case; letters other than ACGT add no terms).
double SequenceTm(const std::string& strText, const HybConditions& conditions = HybConditions());

// Tm of the iLength bases of seq starting at iStart.
double ProbeTm(const std::vector<BaseCode>& seq, std::size_t iStart, std::size_t iLength,
               const HybConditions& conditions = HybConditions());

// The salt-correction term of Owczarzy 2008 (1/K, added to 1/Tm) for a duplex of nBases bases of
// which the fraction dGC is G or C; 0 at the defaults. Needs a sodium or a magnesium concentration
// above 0.
double SaltCorrection(const HybConditions& conditions, double dGC, std::size_t nBases);

// The probe length above which nearest-neighbour values are extrapolated (they are measured on
// shorter duplexes), and the note the programs print for such probes.
constexpr int kLongestMeasuredDuplex = 60;
std::string LongProbeNote(int iLength);

}  // namespace mirovel
