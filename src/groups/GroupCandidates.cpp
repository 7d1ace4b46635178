#include "groups/GroupCandidates.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <utility>

#include "compare/ContiguousMatch.h"
#include "core/MirovelDoc.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {
namespace {

// Bits of CGroupSearch::vGeneFlags.
constexpr std::uint8_t kTouched = 1;   // listed in vTouched
constexpr std::uint8_t kLimitRun = 2;  // shares a run of iContMatchLimit bases with the probe

// Returned by the screened ranking when it would read a rank that is not known to be exact.
constexpr int kNeedWholeRow = -1;

// Screened ranking: genes by word-hit score, the gene itself first; the top genes are aligned
// against the stretch around their best word-hit start until five ranks after the last one close
// enough to be a member. Returns the number of ranks the check may use (0: none), or
// kNeedWholeRow when a rank it reads lies beyond the first nExact.
int RankScreened(const CMirovelDoc& doc, int g, int s, const BaseCode* pProbe, int nExact, CGroupSearch& work) {
    std::vector<HitRecord>& R = work.vRanked;
    const int N = static_cast<int>(R.size());
    const int L = doc.iProbeLength;
    // Only aligned ranks get a distance; the others read 0.
    for (HitRecord& hit : R) hit.iDistance = 0;
    std::stable_sort(R.begin(), R.end(),
                     [](const HitRecord& a, const HitRecord& b) { return a.iWordScore > b.iWordScore; });
    R[0].iDistance = 0;
    R[0].iOtherGene = g;
    R[0].iPosition = s;

    int m = 0;
    int r = 1;
    for (; r < N - 1 && r <= m + 5; ++r) {
        if (r >= nExact) return kNeedWholeRow;
        const int j = R[r].iOtherGene;
        const GeneRecord& gene = doc.vGenes[j];
        const int len = static_cast<int>(gene.vSequence.size());
        const int p = R[r].iPosition;
        const int from = std::max(0, p - 5);
        const int to = std::min(len, p + L + 5);
        R[r].iDistance = work.aligner.AlignDistance(pProbe, L, gene.vSequence.data() + from, std::max(0, to - from));
        if (R[r].iDistance <= doc.iMinGroupDistance && gene.byProbeFlags == 0) m = r;
    }
    if (m == 0) return 0;
    // The walk reached the last rank, which the check reads unwalked (as the first outsider or
    // for its free energy).
    if (r == N - 1 && nExact < N) return kNeedWholeRow;
    std::stable_sort(R.begin() + 1, R.begin() + r,
                     [](const HitRecord& a, const HitRecord& b) { return a.iDistance < b.iDistance; });
    return m + 1;
}

// Exhaustive ranking: genes by whole-gene distance (the gene itself holds INT_MIN), members
// reaching down to the first gene that has unique probes.
int RankExhaustive(const CMirovelDoc& doc, CGroupSearch& work) {
    std::vector<HitRecord>& R = work.vRanked;
    const int N = static_cast<int>(R.size());
    std::stable_sort(R.begin(), R.end(),
                     [](const HitRecord& a, const HitRecord& b) { return a.iDistance < b.iDistance; });
    int m = N - 1;
    for (int r = 1; r < N - 1; ++r) {
        if (doc.vGenes[R[r].iOtherGene].byProbeFlags != 0) {
            m = r;
            break;
        }
    }
    return m;
}

// Contiguous matches of the probe at s of gene g with every other gene, walked once over the
// ten-base index: per gene the longest run that starts at a hit (a hit inside a longer run counts
// as no run), and whether it shares a run of iContMatchLimit bases starting within the probe.
void MeasureRuns(const CMirovelDoc& doc, int g, int s, CGroupSearch& work) {
    const int L = doc.iProbeLength;
    const GeneRecord& gene = doc.vGenes[g];
    const TenmerSeq probe = TenmerSeq::Of(gene);
    const int end = s + L;
    const int lastLimitStart = s + L - doc.iContMatchLimit;
    for (int i = s; i < end; ++i) {
        const std::int32_t code = gene.vTenmerCode[i];
        if (code == -1) continue;
        for (const WordHit& hit : doc.vTenmerIndex.Bucket(code)) {
            const int j = hit.iGene;
            if (j == g) continue;
            const GeneRecord& other = doc.vGenes[j];
            const int p = hit.iPosition;
            const TenmerSeq target = TenmerSeq::Of(other);
            bool bStartsRun = p == 0 || i == s;
            if (!bStartsRun) {
                const BaseCode a = other.vSequence[p - 1];
                const BaseCode b = gene.vSequence[i - 1];
                bStartsRun = a != b || a == kBaseN || b == kBaseN;
            }
            const std::int32_t run = bStartsRun ? TenmerRunLength(probe, i, end, target, p) : -1;
            if (!(work.vGeneFlags[j] & kTouched)) {
                work.vGeneFlags[j] |= kTouched;
                work.vTouched.push_back(j);
            }
            work.vGeneRun[j] = std::max(work.vGeneRun[j], run);
            if (i <= lastLimitStart && TenmerRunExists(probe, i, target, p, doc.iContMatchLimit)) work.vGeneFlags[j] |= kLimitRun;
        }
    }
}

// Free energy of the probe with the stretch of rank r: L bases from the rank's position (fewer
// at the end of the gene), or the whole gene when no position is known.
double RankFreeEnergy(const CMirovelDoc& doc, const BaseCode* pProbe, int r, CGroupSearch& work) {
    if (work.vRankEnergyDone[r]) return work.vRankEnergy[r];
    const int L = doc.iProbeLength;
    const HitRecord& hit = work.vRanked[r];
    const GeneRecord& gene = doc.vGenes[hit.iOtherGene];
    const int len = static_cast<int>(gene.vSequence.size());
    const BaseCode* pTarget = gene.vSequence.data();
    int n = len;
    if (hit.iPosition >= 0) {
        pTarget += std::min(hit.iPosition, len);
        n = std::max(0, std::min(L, len - hit.iPosition));
    }
    work.aligner.Align(pProbe, L, pTarget, n);
    double dEnergy = 0.0, dDev = 0.0;
    PathFreeEnergy(pProbe, L, pTarget, n, work.aligner.Paths(), work.aligner.iScore,
                   work.pPlatform ? *work.pPlatform : doc.Platform(), dEnergy, dDev);
    work.vRankEnergy[r] = dEnergy;
    work.vRankEnergyDone[r] = 1;
    return dEnergy;
}

}  // namespace

void SearchGroupCandidates(const CMirovelDoc& doc, int g, int s, const std::vector<HitRecord>& row, CGroupSearch& work) {
    SearchGroupCandidates(doc, g, s, row, static_cast<int>(row.size()), work);
}

bool SearchGroupCandidates(const CMirovelDoc& doc, int g, int s, const std::vector<HitRecord>& row, int nExactRanks,
                           CGroupSearch& work) {
    const int N = static_cast<int>(row.size());
    const int L = doc.iProbeLength;
    const BaseCode* pProbe = doc.vGenes[g].vSequence.data() + s;

    work.vRanked.assign(row.begin(), row.end());
    const int a = doc.bOptimal ? RankExhaustive(doc, work) : RankScreened(doc, g, s, pProbe, nExactRanks, work);
    if (a == kNeedWholeRow) return false;
    if (a < 2) return true;
    const std::vector<HitRecord>& R = work.vRanked;

    work.vRankOf.assign(doc.vGenes.size(), N);
    for (int r = 0; r < N; ++r) work.vRankOf[R[r].iOtherGene] = r;
    work.vRankEnergyDone.assign(N, 0);
    work.vRankEnergy.assign(N, 0.0);
    bool bRunsMeasured = false;
    double dTm = 0.0;
    bool bTmKnown = false;

    for (int k = 1; k < a; ++k) {
        // Distance test: the last member close, the first outsider far.
        const std::int32_t iOutDistance = R[k + 1].iDistance;
        if (!(iOutDistance >= doc.dMinNonTargetDistance && R[k].iDistance <= doc.iMinGroupDistance)) continue;

        // Contiguous matches: members need a long run, outsiders must not share iContMatchLimit bases.
        if (!bRunsMeasured) {
            work.vGeneRun.assign(doc.vGenes.size(), 0);
            work.vGeneFlags.assign(doc.vGenes.size(), 0);
            work.vTouched.clear();
            MeasureRuns(doc, g, s, work);
            bRunsMeasured = true;
        }
        bool bRejected = false;
        std::int32_t maxO = 0;
        for (std::int32_t j : work.vTouched) {
            if (work.vRankOf[j] <= k) continue;
            if (work.vGeneFlags[j] & kLimitRun) {
                bRejected = true;
                break;
            }
            maxO = std::max(maxO, work.vGeneRun[j]);
        }
        if (bRejected) continue;
        work.vContMatch.assign(k + 1, 0);
        work.vContMatch[0] = L;
        std::int32_t minI = L;
        for (int r = 1; r <= k; ++r) {
            work.vContMatch[r] = std::max(0, work.vGeneRun[R[r].iOtherGene]);
            minI = std::min(minI, work.vContMatch[r]);
        }
        if (minI < doc.iGroupMinMaxContMatch) continue;

        // Free energies: the members must all bind strongly enough, and none of the next four
        // ranks (the closest outsiders) too strongly. Each test stops at its first failure.
        double maxI = -DBL_MAX;
        for (int r = 0; r <= k && maxI <= doc.dGroupMaxMinFreeEnergy; ++r)
            maxI = std::max(maxI, RankFreeEnergy(doc, pProbe, r, work));
        if (maxI > doc.dGroupMaxMinFreeEnergy) continue;
        double minO = DBL_MAX;
        for (int r = k + 1; r <= k + 4 && r < N && minO >= doc.dMinFreeEnergy; ++r)
            minO = std::min(minO, RankFreeEnergy(doc, pProbe, r, work));
        if (minO < doc.dMinFreeEnergy) continue;

        if (!bTmKnown) {
            dTm = doc.ProbeTm(g, s);
            bTmKnown = true;
        }
        GroupOligo candidate;
        candidate.i1stO = k + 1;
        candidate.iY1 = s;
        candidate.sMinODistance = static_cast<std::int16_t>(iOutDistance);
        candidate.sDistanceGap = static_cast<std::int16_t>(iOutDistance - R[k].iDistance);
        candidate.iGene1 = g;
        candidate.bSelected = 1;
        candidate.iGroup = 0;
        candidate.dTm = dTm;
        candidate.fMaxOFreeEnergy = static_cast<float>(minO);
        candidate.fFreeEnergyGap = static_cast<float>(minO - maxI);
        candidate.sMaxOContMatch = static_cast<std::int16_t>(maxO);
        candidate.sContMatchGap = static_cast<std::int16_t>(minI - maxO);
        candidate.vMembers.resize(k + 1);
        for (int r = 0; r <= k; ++r) {
            GroupMember& member = candidate.vMembers[r];
            member.iGene = R[r].iOtherGene;
            member.sDistance = static_cast<std::int16_t>(R[r].iDistance);
            member.sPosition = static_cast<std::int16_t>(R[r].iPosition);
            member.sContMatch = static_cast<std::int16_t>(work.vContMatch[r]);
            member.fFreeEnergy = static_cast<float>(work.vRankEnergy[r]);
        }
        work.vCandidates.push_back(std::move(candidate));
    }
    return true;
}

void AppendGroupCandidates(CMirovelDoc& doc, std::vector<GroupOligo>&& vCandidates) {
    doc.vGroupCandidates.reserve(doc.vGroupCandidates.size() + vCandidates.size());
    for (GroupOligo& candidate : vCandidates) doc.vGroupCandidates.push_back(std::move(candidate));
    vCandidates.clear();
    doc.nGroupCandidates = static_cast<std::int32_t>(doc.vGroupCandidates.size());
}

void NoteGroupCandidateOverflow(CMirovelDoc& doc) {
    if (doc.nGroupCandidates <= doc.nGroupCandidateCapacity) return;
    char szText[160];
    std::snprintf(szText, sizeof szText, "Too many (%d group candidates beyond the capacity of %d)",
                  doc.nGroupCandidates - doc.nGroupCandidateCapacity, doc.nGroupCandidateCapacity);
    doc.Platform().MessageBox(szText);
}

}  // namespace mirovel
