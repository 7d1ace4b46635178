#include "groups/GroupCandidates.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

#include "compare/ContiguousMatch.h"
#include "core/TranscriptLayout.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {

bool MayJoinGroup(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t j) {
    if (IsBackground(ctx, j)) return false;
    if (vbyProbeFlags[static_cast<std::size_t>(j)] == 0) return true;
    return ctx.pLayout != nullptr && ctx.pLayout->TargetTranscripts(j) >= 2;
}

bool IsGroupSearchedWithProbes(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t g) {
    return vbyProbeFlags[static_cast<std::size_t>(g)] != 0 && MayJoinGroup(ctx, vbyProbeFlags, g);
}

namespace {

// Bits of CGroupSearch::vGeneFlags.
constexpr std::uint8_t kTouched = 1;   // listed in vTouched
constexpr std::uint8_t kLimitRun = 2;  // shares a run of iContMatchLimit bases with the probe

// Returned by the screened ranking when it would read a rank that is not known to be exact.
constexpr int kNeedWholeRow = -1;

// Edit distance of the probe to a stretch, worked out once per distinct stretch of a position.
std::int32_t StretchDistance(CGroupSearch& work, const BaseCode* pProbe, int L, const BaseCode* pStretch, int n) {
    n = std::max(n, 0);
    if (const std::int32_t* known = work.pMemos->distance.Find(pStretch, n)) return *known;
    const std::int32_t d = work.aligner.AlignDistance(pProbe, L, pStretch, n);
    work.pMemos->distance.Add(pStretch, n, d);
    return d;
}

// Points work.pMemos at the memos of the probe's sequence, new ones when the sequence is new. The
// memos point into the gene table: another table (another run) forgets them all.
void UseProbeMemos(const DesignContext& ctx, const BaseCode* pProbe, int L, CGroupSearch& work) {
    const bool bOtherTable = work.pMemoGenes != ctx.vGenes.data() || work.nMemoGenes != ctx.vGenes.size();
    if (bOtherTable || work.nProbeMemos == CGroupSearch::kMaxMemoProbes) {
        for (std::size_t i = 0; i < work.nProbeMemos; ++i) {
            work.vProbeMemos[i].distance.Clear();
            work.vProbeMemos[i].energy.Clear();
        }
        work.nProbeMemos = 0;
        work.probeMemoIndex.Clear();
        work.pMemoGenes = ctx.vGenes.data();
        work.nMemoGenes = ctx.vGenes.size();
    }
    if (const std::int32_t* known = work.probeMemoIndex.Find(pProbe, L)) {
        work.pMemos = &work.vProbeMemos[static_cast<std::size_t>(*known)];
        return;
    }
    if (work.nProbeMemos == work.vProbeMemos.size()) work.vProbeMemos.emplace_back();
    work.probeMemoIndex.Add(pProbe, L, static_cast<std::int32_t>(work.nProbeMemos));
    work.pMemos = &work.vProbeMemos[work.nProbeMemos++];
}

// Whether ranks first .. end - 1 of the ranking are all members: close enough to the probe, without
// unique probes and not background.
bool AllMembers(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int first, int end,
                const std::vector<HitRecord>& R) {
    for (int r = first; r < end; ++r) {
        const int j = R[r].iOtherGene;
        if (R[r].iDistance > ctx.limits.iMinGroupDistance || !MayJoinGroup(ctx, vbyProbeFlags, j)) return false;
    }
    return true;
}

// Screened ranking: genes by word-hit score, the gene itself first; the top genes are aligned
// against the stretch around their best word-hit start until five ranks after the last one close
// enough to be a member (a target without unique probes). Returns the number of ranks the check
// may use (0: none), or kNeedWholeRow when a rank it reads lies beyond the first nExact.
// N is the gene count; vRanked may hold only its first ranks (at least nExact of them).
int RankScreened(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s, const BaseCode* pProbe, int N, int nExact, CGroupSearch& work) {
    std::vector<HitRecord>& R = work.vRanked;
    const int L = ctx.params.iProbeLength;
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
        if (r >= nExact) {
            work.nRanksRead = r + 1;
            return kNeedWholeRow;
        }
        const int j = R[r].iOtherGene;
        const GeneRecord& gene = ctx.vGenes[j];
        const int len = static_cast<int>(gene.vSequence.size());
        const int p = R[r].iPosition;
        const int from = std::max(0, p - 5);
        const int to = std::min(len, p + L + 5);
        R[r].iDistance = StretchDistance(work, pProbe, L, gene.vSequence.data() + from, to - from);
        if (R[r].iDistance <= ctx.limits.iMinGroupDistance && MayJoinGroup(ctx, vbyProbeFlags, j)) m = r;
    }
    work.nRanksRead = r;
    auto byDistance = [](const HitRecord& a, const HitRecord& b) { return a.iDistance < b.iDistance; };
    if (r == N - 1 && m == N - 2 && N >= 2 && AllMembers(ctx, vbyProbeFlags, 1, N - 1, R)) {
        // Every other gene so far is a member: when the last one is too, the whole file is one
        // family and the group has no outsider.
        if (nExact < N) {
            work.nRanksRead = N;
            return kNeedWholeRow;
        }
        const int j = R[N - 1].iOtherGene;
        const GeneRecord& gene = ctx.vGenes[j];
        const int len = static_cast<int>(gene.vSequence.size());
        const int p = R[N - 1].iPosition;
        const int from = std::max(0, p - 5);
        const int to = std::min(len, p + L + 5);
        R[N - 1].iDistance = StretchDistance(work, pProbe, L, gene.vSequence.data() + from, to - from);
        if (AllMembers(ctx, vbyProbeFlags, N - 1, N, R)) {
            std::stable_sort(R.begin() + 1, R.end(), byDistance);
            return N;
        }
        R[N - 1].iDistance = 0;
    }
    if (m == 0) return 0;
    // The walk reached the last rank, which the check reads unwalked (as the first outsider or
    // for its free energy).
    if (r == N - 1 && nExact < N) {
        work.nRanksRead = N;
        return kNeedWholeRow;
    }
    std::stable_sort(R.begin() + 1, R.begin() + r, byDistance);
    return m + 1;
}

// Exhaustive ranking: genes by whole-gene distance (the gene itself holds INT_MIN), members
// reaching down to the first gene that has unique probes or is background; every rank when the
// whole file is one family (each other gene close to the probe and free to be a member).
int RankExhaustive(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, CGroupSearch& work) {
    std::vector<HitRecord>& R = work.vRanked;
    const int N = static_cast<int>(R.size());
    std::stable_sort(R.begin(), R.end(),
                     [](const HitRecord& a, const HitRecord& b) { return a.iDistance < b.iDistance; });
    int m = N - 1;
    for (int r = 1; r < N - 1; ++r) {
        const std::int32_t j = R[r].iOtherGene;
        if (!MayJoinGroup(ctx, vbyProbeFlags, j)) {
            m = r;
            break;
        }
    }
    if (m == N - 1 && N >= 2 && AllMembers(ctx, vbyProbeFlags, 1, N, R)) return N;
    return m;
}

// Contiguous matches of the probe at s of gene g with every other gene, walked once over the
// ten-base index: per gene the longest run that starts at a hit (a hit inside a longer run counts
// as no run), and whether it shares a run of iContMatchLimit bases starting within the probe.
void MeasureRuns(const DesignContext& ctx, int g, int s, CGroupSearch& work) {
    const std::size_t nGenes = ctx.vGenes.size();
    if (work.vGeneRun.size() != nGenes || work.vGeneFlags.size() != nGenes) {
        work.vGeneRun.assign(nGenes, 0);
        work.vGeneFlags.assign(nGenes, 0);
    } else {
        for (const std::int32_t j : work.vTouched) {
            work.vGeneRun[static_cast<std::size_t>(j)] = 0;
            work.vGeneFlags[static_cast<std::size_t>(j)] = 0;
        }
    }
    work.vTouched.clear();
    const int L = ctx.params.iProbeLength;
    const GeneRecord& gene = ctx.vGenes[g];
    const TenmerSeq probe = TenmerSeq::Of(gene);
    const int end = s + L;
    const int lastLimitStart = s + L - ctx.params.iContMatchLimit;
    for (int i = s; i < end; ++i) {
        const std::int32_t code = i + 10 <= probe.n ? WordCodeOf(probe.pBases + i, 10) : -1;
        if (code == -1) continue;
        for (const WordHit& hit : JoinedHits(HitsBesides(ctx.index.tenmerIndex.Bucket(code), g))) {
            const int j = hit.iGene;
            const GeneRecord& other = ctx.vGenes[j];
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
            // Once a gene shares such a run, further hits of it cannot change the flag (copies of
            // the gene hit at every base of the probe).
            if (i <= lastLimitStart && !(work.vGeneFlags[j] & kLimitRun) &&
                TenmerRunExists(probe, i, target, p, ctx.params.iContMatchLimit))
                work.vGeneFlags[j] |= kLimitRun;
        }
    }
}

// Free energy of the probe with the stretch of rank r: L bases from the rank's position (fewer
// at the end of the gene), or the whole gene when no position is known.
double RankFreeEnergy(const DesignContext& ctx, const BaseCode* pProbe, int r, CGroupSearch& work, CPlatform& platform) {
    if (work.vRankEnergyDone[r]) return work.vRankEnergy[r];
    const int L = ctx.params.iProbeLength;
    const HitRecord& hit = work.vRanked[r];
    const GeneRecord& gene = ctx.vGenes[hit.iOtherGene];
    const int len = static_cast<int>(gene.vSequence.size());
    const BaseCode* pTarget = gene.vSequence.data();
    int n = len;
    if (hit.iPosition >= 0) {
        pTarget += std::min(hit.iPosition, len);
        n = std::max(0, std::min(L, len - hit.iPosition));
    }
    // A stretch met before at this position has its energy already (unless working it out raised
    // a message, which every stretch then raises again).
    double dEnergy = 0.0;
    if (const double* known = work.pMemos->energy.Find(pTarget, n)) {
        dEnergy = *known;
    } else {
        work.aligner.Align(pProbe, L, pTarget, n);
        double dDev = 0.0;
        CCountingPlatform counter(platform);
        AlignedFreeEnergy(work.aligner, pProbe, L, pTarget, n, counter, dEnergy, dDev, work.energy);
        if (counter.nMessages == 0) work.pMemos->energy.Add(pTarget, n, dEnergy);
    }
    work.vRankEnergy[r] = dEnergy;
    work.vRankEnergyDone[r] = 1;
    return dEnergy;
}

}  // namespace

void SearchGroupCandidates(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                           const std::vector<HitRecord>& row, CGroupSearch& work, CPlatform& platform) {
    SearchGroupCandidates(ctx, vbyProbeFlags, g, s, row, static_cast<int>(row.size()), work, platform);
}

namespace {

// Whether a gene outside the searched gene's class of copies scores in work.vRanked what the
// class's genes score (they score alike, and either all of them are listed or none).
bool TiesWithCopies(const CGroupSearch& work, int g) {
    const std::vector<std::int32_t>& vClassOf = work.pCopies->vClassOf;
    const std::int32_t c = work.iCopyClass;
    const HitRecord* pClassHit = nullptr;
    for (const HitRecord& hit : work.vRanked) {
        if (hit.iOtherGene != g && vClassOf[static_cast<std::size_t>(hit.iOtherGene)] == c) {
            pClassHit = &hit;
            break;
        }
    }
    if (pClassHit == nullptr) return false;
    for (const HitRecord& hit : work.vRanked)
        if (hit.iOtherGene != g && vClassOf[static_cast<std::size_t>(hit.iOtherGene)] != c &&
            hit.iWordScore == pClassHit->iWordScore)
            return true;
    return false;
}

// The search on work.vRanked, filled with the row (or its known first ranks) of a file of N genes.
bool SearchRanked(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s, int N,
                  int nExactRanks, CGroupSearch& work, CPlatform& platform) {
    const int L = ctx.params.iProbeLength;
    const BaseCode* pProbe = ctx.vGenes[g].vSequence.data() + s;

    UseProbeMemos(ctx, pProbe, L, work);
    if (work.iCopyClass >= 0 && !ctx.params.bOptimal && work.bCopiesAlike && TiesWithCopies(work, g))
        work.bCopiesAlike = false;
    int a = ctx.params.bOptimal ? RankExhaustive(ctx, vbyProbeFlags, work)
                                : RankScreened(ctx, vbyProbeFlags, g, s, pProbe, N, nExactRanks, work);
    if (a == kNeedWholeRow) return false;
    const std::vector<HitRecord>& R = work.vRanked;
    const int nRanked = static_cast<int>(R.size());
    // A background gene is never a member: the members end before the first background rank, which
    // is then the first outsider (so one close to the probe prevents the group).
    for (int r = 1; r < a; ++r) {
        if (IsBackground(ctx, R[r].iOtherGene)) {
            a = r;
            break;
        }
    }
    if (a < 2) return true;

    // Ranks of the genes in vRanked; every other gene ranks after all of them.
    if (work.vRankOf.size() != ctx.vGenes.size() || work.iRankStamp == UINT32_MAX) {
        work.vRankOf.assign(ctx.vGenes.size(), 0);
        work.vRankStamp.assign(ctx.vGenes.size(), 0);
        work.iRankStamp = 0;
    }
    const std::uint32_t stamp = ++work.iRankStamp;
    for (int r = 0; r < nRanked; ++r) {
        const std::size_t j = static_cast<std::size_t>(R[r].iOtherGene);
        work.vRankOf[j] = r;
        work.vRankStamp[j] = stamp;
    }
    auto rankOf = [&work, stamp](std::int32_t j) {
        return work.vRankStamp[static_cast<std::size_t>(j)] == stamp ? work.vRankOf[static_cast<std::size_t>(j)] : INT_MAX;
    };
    work.vRankEnergyDone.assign(static_cast<std::size_t>(nRanked), 0);
    work.vRankEnergy.assign(static_cast<std::size_t>(nRanked), 0.0);
    bool bRunsMeasured = false;
    double dTm = 0.0;
    bool bTmKnown = false;

    for (int k = 1; k < a; ++k) {
        // Distance test: the last member close, the first outsider far. With every gene a member
        // there is no outsider: it counts as the farthest possible one, binding nothing.
        const bool bOutsider = k + 1 < N;
        const std::int32_t iOutDistance = bOutsider ? R[k + 1].iDistance : L;
        if (!(iOutDistance >= ctx.limits.dMinNonTargetDistance && R[k].iDistance <= ctx.limits.iMinGroupDistance)) continue;

        // Contiguous matches: members need a long run, outsiders must not share iContMatchLimit bases.
        if (!bRunsMeasured) {
            MeasureRuns(ctx, g, s, work);
            bRunsMeasured = true;
        }
        bool bRejected = false;
        std::int32_t maxO = 0;
        for (std::int32_t j : work.vTouched) {
            if (rankOf(j) <= k) continue;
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
        if (minI < ctx.params.iGroupMinMaxContMatch) continue;

        // Free energies: the members must all bind strongly enough, and none of the next four
        // ranks (the closest outsiders) too strongly. Each test stops at its first failure.
        double maxI = -DBL_MAX;
        for (int r = 0; r <= k && maxI <= ctx.params.dGroupMaxMinFreeEnergy; ++r)
            maxI = std::max(maxI, RankFreeEnergy(ctx, pProbe, r, work, platform));
        if (maxI > ctx.params.dGroupMaxMinFreeEnergy) continue;
        double minO = DBL_MAX;
        for (int r = k + 1; r <= k + 4 && r < N && r < nRanked && minO >= ctx.params.dMinFreeEnergy; ++r)
            minO = std::min(minO, RankFreeEnergy(ctx, pProbe, r, work, platform));
        if (minO < ctx.params.dMinFreeEnergy) continue;
        if (!bOutsider) minO = 0.0;

        if (!bTmKnown) {
            dTm = ProbeTm(ctx, g, s);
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
        std::vector<GroupMember> vMembers(static_cast<std::size_t>(k) + 1);
        for (int r = 0; r <= k; ++r) {
            GroupMember& member = vMembers[static_cast<std::size_t>(r)];
            member.iGene = R[r].iOtherGene;
            member.sDistance = static_cast<std::int16_t>(R[r].iDistance);
            member.sPosition = static_cast<std::int16_t>(R[r].iPosition);
            member.sContMatch = static_cast<std::int16_t>(work.vContMatch[r]);
            member.fFreeEnergy = static_cast<float>(work.vRankEnergy[r]);
        }
        candidate.vMembers = CMemberList(std::move(vMembers));
        work.vCandidates.push_back(std::move(candidate));
    }
    return true;
}

}  // namespace

bool SearchGroupCandidates(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                           const std::vector<HitRecord>& row, int nExactRanks, CGroupSearch& work, CPlatform& platform) {
    work.vRanked.assign(row.begin(), row.end());
    return SearchRanked(ctx, vbyProbeFlags, g, s, static_cast<int>(row.size()), nExactRanks, work, platform);
}

bool SearchGroupCandidatesKnown(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                                const std::vector<HitRecord>& vKnown, CGroupSearch& work, CPlatform& platform) {
    // The first ranks of the whole row: the gene itself (INT_MAX), then the known genes, which
    // score above every other gene, by score and, stably, gene order.
    work.vRanked.clear();
    work.vRanked.push_back(HitRecord{INT_MAX, -1, g, 0});
    work.vRanked.insert(work.vRanked.end(), vKnown.begin(), vKnown.end());
    const int nExact = static_cast<int>(work.vRanked.size());
    return SearchRanked(ctx, vbyProbeFlags, g, s, static_cast<int>(ctx.vGenes.size()), nExact, work, platform);
}

void AppendGroupCandidates(DesignResult& result, std::vector<GroupOligo>&& vCandidates) {
    // No reserve: push_back's geometric growth keeps appending linear over a run, where a reserve
    // of just the size needed would move every candidate so far at each gene.
    for (GroupOligo& candidate : vCandidates) {
        SortMembersByGene(candidate);
        result.groupMemberLists.Share(candidate.vMembers);
        result.vGroupCandidates.push_back(std::move(candidate));
    }
    vCandidates.clear();
}

void SortMembersByGene(GroupOligo& candidate) {
    auto byGene = [](const GroupMember& a, const GroupMember& b) { return a.iGene < b.iGene; };
    if (std::is_sorted(candidate.vMembers.begin(), candidate.vMembers.end(), byGene)) return;
    std::vector<GroupMember>& vMembers = candidate.vMembers.Edit();
    // Most often only the template is out of place (the ranks after it come in gene order, as the
    // copies of a gene do): it moves behind the members of lower genes, as the stable sort puts it.
    if (std::is_sorted(vMembers.begin() + 1, vMembers.end(), byGene)) {
        const auto to = std::lower_bound(vMembers.begin() + 1, vMembers.end(), vMembers.front(), byGene);
        std::rotate(vMembers.begin(), vMembers.begin() + 1, to);
        return;
    }
    std::stable_sort(vMembers.begin(), vMembers.end(), byGene);
}

void NoteGroupCandidateOverflow(const DesignContext& ctx, const DesignResult& result, CPlatform& platform) {
    const std::int32_t nGroupCandidates = static_cast<std::int32_t>(result.vGroupCandidates.size());
    if (nGroupCandidates <= ctx.limits.nGroupCandidateCapacity) return;
    char szText[160];
    std::snprintf(szText, sizeof szText, "Too many (%d group candidates beyond the capacity of %d)",
                  nGroupCandidates - ctx.limits.nGroupCandidateCapacity, ctx.limits.nGroupCandidateCapacity);
    platform.MessageBox(szText);
}

}  // namespace mirovel
