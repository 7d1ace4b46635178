#include "core/MirovelDoc.h"

#include "core/TimeText.h"
#include "input/GeneFile.h"
#include "input/MeltingTemp.h"

namespace mirovel {

CMirovelDoc::CMirovelDoc() = default;
CMirovelDoc::~CMirovelDoc() = default;

void CMirovelDoc::SetPlatform(CPlatform* platform) {
    pPlatform = platform != nullptr ? platform : &silentPlatform;
}

bool CMirovelDoc::OnOpenDocument(const std::string& strPath) {
    strInputPath = strPath;
    if (!ReadGeneFile(strPath, vGenes)) {
        Platform().MessageBox("File Open Failed");
        return false;
    }
    return true;
}

void CMirovelDoc::SetCurrentGene(int iGene) {
    iCurrentGene = iGene;
    Platform().RefreshViews(iCurrentGene);
}

std::string CMirovelDoc::OutputPath() const {
    return strOutputOverride.empty() ? strInputPath + ".out" : strOutputOverride;
}

double CMirovelDoc::ProbeTm(int iGene, int iStart) const {
    return mirovel::ProbeTm(vGenes[iGene].vSequence, static_cast<std::size_t>(iStart),
                            static_cast<std::size_t>(iProbeLength));
}

void CMirovelDoc::DeriveFilterLimits() {
    const int L = iProbeLength;
    iMaxBaseCount = static_cast<std::int32_t>(L * dMaxSingleBase);
    iMaxGCCount = static_cast<std::int32_t>(L * dMaxGC);
    iMinGCCount = static_cast<std::int32_t>(L * dMinGC);
    // 4^k - 1 and the homopolymer words, in wrapping 32-bit arithmetic. After 16 steps every value
    // has all 32 bits shifted through and no longer changes, so larger k stop there.
    std::uint32_t mask = 1;
    std::uint32_t polyA = 0, polyC = 0, polyG = 0, polyT = 0;
    const int steps = iSelfContMatch < 16 ? iSelfContMatch : 16;
    for (int i = 0; i < steps; ++i) {
        mask *= 4u;
        polyA = polyA * 4u + kBaseA;
        polyC = polyC * 4u + kBaseC;
        polyG = polyG * 4u + kBaseG;
        polyT = polyT * 4u + kBaseT;
    }
    iSelfWordMask = static_cast<std::int32_t>(mask - 1u);
    iPolyAWord = static_cast<std::int32_t>(polyA);
    iPolyCWord = static_cast<std::int32_t>(polyC);
    iPolyGWord = static_cast<std::int32_t>(polyG);
    iPolyTWord = static_cast<std::int32_t>(polyT);
}

void CMirovelDoc::ComputeSummary() {
    const int N = static_cast<int>(vGenes.size());
    nGenesWithUnique = nGenesWithGroup = nGenesWithoutProbes = 0;
    for (const GeneRecord& gene : vGenes) {
        if (gene.byProbeFlags & kHasUniqueProbe)
            ++nGenesWithUnique;
        else if (gene.byProbeFlags & kHasGroupProbe)
            ++nGenesWithGroup;
        else
            ++nGenesWithoutProbes;
    }
    nGenesWithProbes = nGenesWithUnique + nGenesWithGroup;
    iAvgGeneLength = N > 0 ? static_cast<std::int32_t>(iTotalLength / static_cast<std::uint32_t>(N)) : 0;
    nGenes = N;
    nUniqueProbes = 0;
    for (const ProbeRecord& probe : vProbes)
        if (probe.bKept) ++nUniqueProbes;
    nGroupProbes = 0;
    for (int i = 0; i < nGroupCandidates; ++i)
        if (vGroupCandidates[i].bSelected) ++nGroupProbes;
    nProbes = nGroupProbes + nUniqueProbes;
    std::uint32_t sum = 0;
    iMaxGroupSize = 0;
    iMinGroupSize = 2147483647;
    for (std::int32_t first : vGroups) {
        const int size = static_cast<int>(vGroupCandidates[first].vMembers.size());
        sum += static_cast<std::uint32_t>(size);
        if (size > iMaxGroupSize) iMaxGroupSize = size;
        if (size < iMinGroupSize) iMinGroupSize = size;
    }
    if (!vGroups.empty()) {
        iAvgGroupSize = static_cast<std::int32_t>(sum / static_cast<std::uint32_t>(vGroups.size()));
    } else {
        iAvgGroupSize = 0;
        iMinGroupSize = 0;
    }
    nGroups = static_cast<std::int32_t>(vGroups.size());
    strTimeFinished = TimeTextNow();
}

}  // namespace mirovel
