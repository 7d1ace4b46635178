// Nearest-neighbour duplex free energy (dG at 37 C, kcal/mol; more negative = more stable) of a
// probe with a target stretch, evaluated along the co-optimal alignments of the edit aligner, and
// the spread of each alignment's mismatches about its centre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/AlignPath.h"
#include "compare/EditAligner.h"
#include "core/Platform.h"
#include "input/BaseCode.h"

namespace mirovel {

// Returned by DuplexFreeEnergy for texts it cannot evaluate: far above any threshold.
inline constexpr float kUnusableFreeEnergy = 100000.0f;

// Evaluates every alignment of vPaths (the aligner's co-optimal paths for pProbe against pTarget,
// alignment columns 1-based, iScore the aligner's best score) and stores the lowest duplex free
// energy in dFreeEnergy and the highest mismatch deviation in dMismatchDev. With no paths they are
// left at the largest double and 0. A path whose mismatch count differs from iScore is reported
// through platform.MessageBox and then evaluated as usual.
// pProbe holds iProbeLength codes and pTarget iTargetLength codes.
void PathFreeEnergy(const BaseCode* pProbe, std::int32_t iProbeLength, const BaseCode* pTarget,
                    std::int32_t iTargetLength, const std::vector<AlignPath>& vPaths, std::int32_t iScore,
                    CPlatform& platform, double& dFreeEnergy, double& dMismatchDev);

// Buffers of PathFreeEnergy kept between calls (capacity only; nothing carries over).
struct PathEnergyWork {
    struct Loop {  // the loop open along a path's columns
        std::int32_t iOpen = 0;
        bool bOpen = false;
    };
    std::vector<std::size_t> vOffset;           // of each path's columns in vCoded and vMismatches
    std::vector<std::uint8_t> vCoded;           // coded columns, path after path
    std::vector<std::uint32_t> vMismatches;     // mismatch columns, path after path
    std::vector<std::size_t> vSaveAt;           // end of the start later paths share (0: none)
    std::vector<std::int32_t> vFrom;            // the path whose start this one takes (-1: none)
    std::vector<std::int32_t> vBranch;          // the path whose end this one takes (-1: none)
    std::vector<std::size_t> vMismatchCount;    // mismatch columns of each path
    std::vector<std::size_t> vSavedMismatches;  // mismatches before vSaveAt
    std::vector<Loop> vLoops;                   // the open loop where the shared start's terms end
    std::vector<std::size_t> vBlockOffset;      // of each block of paths' terms in vTerms
    std::vector<float> vTerms;                  // energy terms, column after column, a lane per path
};

// PathFreeEnergy of the paths of the aligner's last alignment (of pProbe against pTarget, as the
// aligner made them), with the buffers of the caller. What the paths share as the aligner notes it
// is worked out once: the columns of a walk copied from a path at the same cell, and those a path
// kept from the path it branched from.
void AlignedFreeEnergy(CEditAligner& aligner, const BaseCode* pProbe, std::int32_t iProbeLength,
                       const BaseCode* pTarget, std::int32_t iTargetLength, CPlatform& platform, double& dFreeEnergy,
                       double& dMismatchDev, PathEnergyWork& work);

// Free energy of the duplex given by the two rows of one alignment, both in the probe's sense
// ("-" = gap, either case; any other letter is read as the partner of the base opposite it).
// Returns kUnusableFreeEnergy when the rows differ in length or hold a character that is neither
// a letter nor "-". Evaluates the same coded columns as PathFreeEnergy, which never builds the
// texts; the target row is taken by value for existing callers and left unchanged.
float DuplexFreeEnergy(const std::string& strProbeRow, std::string strTargetRow);

// Free energy of the loop between the pair at column iOpen and the pair at column iClose of a
// coded duplex (probe codes and opposite-strand codes per column, 4 = gap); 0 when iOpen >= iClose.
double LoopFreeEnergy(std::int32_t iOpen, std::int32_t iClose, const std::vector<std::uint8_t>& vProbeCodes,
                      const std::vector<std::uint8_t>& vOppositeCodes);

}  // namespace mirovel
