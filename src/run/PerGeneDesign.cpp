#include "run/PerGeneDesign.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "compare/SparseHitScore.h"
#include "compare/WordHitScore.h"
#include "design/CandidateFilter.h"
#include "design/DesignResult.h"
#include "design/GeneCopies.h"
#include "design/TranscriptStarts.h"
#include "groups/MemberRuns.h"

namespace mirovel {

namespace {

// The most ranks the group pass sweeps; a search reading deeper takes the whole row from the table.
constexpr std::int32_t kMostGroupRanks = 64;

// The record's small fields hold values of at most the probe length; a value beyond 16 bits would
// be a fault upstream, kept at the nearest bound rather than wrapped.
std::int16_t Narrow16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

ProbeRecord MakeProbeRecord(const DesignContext& ctx, std::int32_t iGene, std::int32_t s,
                            const SpecificityOutcome& outcome, CContMatchMemo& contMatch) {
    ProbeRecord record;
    record.iStart = s;
    record.iGene = iGene;
    record.iMinDistance = Narrow16(outcome.iMinDistance);
    record.dFreeEnergy = outcome.dFreeEnergy;
    record.iMaxContMatch = Narrow16(contMatch.Of(ctx, iGene, s, ctx.params.iProbeLength));
    record.iMismatchDev = Narrow16(outcome.iMismatchDev);
    record.bKept = 1;
    record.dTm = ProbeTm(ctx, iGene, s);
    return record;
}

// The audit's count of a position that stage 1 or 2 rejected, and the gene that rejected it.
void NoteRejected(AuditStage stage, std::int32_t iLimitingGene, GeneDesignWork& work, GeneDesignResult& result) {
    ++result.audit.Removed(stage);
    if (iLimitingGene >= 0) work.vLimitingGenes.push_back(iLimitingGene);
}

// The gene named most often among the audit's limiting genes (the lower one on ties).
void SetClosestGene(std::vector<std::int32_t>& vGenes, GeneAudit& audit) {
    std::sort(vGenes.begin(), vGenes.end());
    for (std::size_t i = 0; i < vGenes.size();) {
        std::size_t j = i;
        while (j < vGenes.size() && vGenes[j] == vGenes[i]) ++j;
        const std::int32_t count = static_cast<std::int32_t>(j - i);
        if (count > audit.nClosestGeneCount) {
            audit.nClosestGeneCount = count;
            audit.iClosestGene = vGenes[i];
        }
        i = j;
    }
}

// The exhaustive variant of DesignGene's position loop. Stage 1 aligns a block of examined
// positions (as many as the batch aligner's lanes) against every other gene at once; stage 2 and
// the group search then take the block's positions one by one in position order, so the records
// and messages come out as if each position went through all steps before the next.
// pvbMayGroup, when given, names the only starts the group pass searches.
void DesignExhaustive(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t iGene,
                      std::int32_t nPositions, bool bGroupPass, const std::vector<std::uint8_t>* pvbMayGroup,
                      GeneDesignWork& work, CPlatform& platform, GeneDesignResult& result) {
    SpecificityWork& specificity = work.specificity;
    if (specificity.batch.Kernel() != ResolveSimdKernel(ctx.kernels.eSimdKernel))
        specificity.batch = CBatchAligner(ctx.kernels.eSimdKernel);
    const std::size_t nLanes = std::max<std::size_t>(1, std::min(specificity.batch.Lanes(), CBatchAligner::kMaxProbes));
    if (specificity.vRows.size() < nLanes) specificity.vRows.resize(nLanes);
    std::int32_t vStarts[CBatchAligner::kMaxProbes];
    CandidateHit vHits[CBatchAligner::kMaxProbes];
    bool vbCandidates[CBatchAligner::kMaxProbes];
    SpecificityOutcome outcome;

    std::int32_t s = 0;
    while (s < nPositions) {
        std::size_t count = 0;
        for (; s < nPositions && count < nLanes; ++s) {
            if (!result.vbLocalPass[static_cast<std::size_t>(s)]) continue;
            if (!bGroupPass && !result.vbCrossPass[static_cast<std::size_t>(s)]) continue;
            if (pvbMayGroup != nullptr && !(*pvbMayGroup)[static_cast<std::size_t>(s)]) continue;
            specificity.vRows[count].assign(ctx.vGenes.size(), HitRecord{});
            vStarts[count++] = s;
        }
        if (count == 0) break;
        ThrowIfStopped(ctx.pStop);
        ExhaustiveStage1Batch(ctx, iGene, vStarts, count, specificity.vRows.data(), !bGroupPass, bGroupPass, specificity, vHits,
                              vbCandidates);
        for (std::size_t i = 0; i < count; ++i) {
            if (bGroupPass) {
                SearchGroupCandidates(ctx, vbyProbeFlags, iGene, vStarts[i], specificity.vRows[i], work.groupSearch, platform);
            } else if (!vbCandidates[i]) {
                if (ctx.bAudit) NoteRejected(AuditStage::kSimilarity, vHits[i].iGene, work, result);
            } else if (ExhaustiveStage2(ctx, iGene, vHits[i], specificity, platform, outcome)) {
                result.vProbes.push_back(MakeProbeRecord(ctx, iGene, vStarts[i], outcome, work.contMatch));
            } else if (ctx.bAudit) {
                NoteRejected(outcome.eRejectedAt, outcome.iLimitingGene, work, result);
            }
        }
    }
}

// The worker's word-hit table serving gene iGene: built at its first gene, reused after. When the
// memory cannot be had, the failure names the gene and what a worker's table needs.
CWordHitScores& ScoreTable(const DesignContext& ctx, std::int32_t iGene, GeneDesignWork& work) {
    if (work.scores && work.pScoresIndex == &ctx.index && work.scores->Method() == ctx.kernels.eHitScoreMethod) {
        work.scores->SetQuery(iGene);
        return *work.scores;
    }
    work.scores.reset();
    work.pScoresIndex = nullptr;
    try {
        work.scores.emplace(ctx.vGenes, ctx.index, ctx.params.iProbeLength, iGene, ctx.kernels.eHitScoreMethod);
    } catch (const std::bad_alloc&) {
        const std::uint64_t iBytes = ScoreTableBytes(ctx, iGene);
        throw DesignMemoryError("Not enough memory to design gene " + std::to_string(iGene + 1) + " (" +
                                 ctx.vGenes[static_cast<std::size_t>(iGene)].strName + "): its word-hit table needs " +
                                 std::to_string((iBytes + (1u << 20) - 1) >> 20) + " MiB");
    }
    work.pScoresIndex = &ctx.index;
    return *work.scores;
}

// A copy's candidates as a worker keeps them: member lists of their own (the found ones go to the
// merging thread), in gene order.
void KeepCopyCandidates(const std::vector<GroupOligo>& vFound, std::vector<GroupOligo>& vKept) {
    vKept.clear();
    vKept.reserve(vFound.size());
    for (const GroupOligo& candidate : vFound) {
        GroupOligo kept = candidate;
        kept.vMembers = CMemberList(std::vector<GroupMember>(candidate.vMembers.begin(), candidate.vMembers.end()));
        SortMembersByGene(kept);
        vKept.push_back(std::move(kept));
    }
}

bool SameMember(const GroupMember& a, const GroupMember& b) {
    return a.iGene == b.iGene && a.sDistance == b.sDistance && a.sPosition == b.sPosition && a.sContMatch == b.sContMatch &&
           a.fFreeEnergy == b.fFreeEnergy;
}

// The kept candidates of copy iFrom relabelled for copy iTo of class c: iFrom becomes iTo, the k-th
// other gene of the class as seen from iFrom the k-th as seen from iTo; every value stays. This is
// what the search of iTo finds when its rankings tie no outside gene with the class, with the
// members in gene order. A list that comes out equal to the kept one is shared with it (copies
// whose template and other copies bind alike find the very same members).
void RelabelCopyCandidates(const GeneCopies& copies, std::int32_t c, std::int32_t iFrom, std::int32_t iTo,
                           const std::vector<GroupOligo>& vKept, std::vector<GroupMember>& vScratch,
                           std::vector<GroupOligo>& vTo) {
    const std::vector<std::int32_t>& vClass = copies.vClasses[static_cast<std::size_t>(c)];
    const std::int32_t iPlaceFrom = copies.vPlaceInClass[static_cast<std::size_t>(iFrom)];
    const std::int32_t iPlaceTo = copies.vPlaceInClass[static_cast<std::size_t>(iTo)];
    auto relabel = [&](std::int32_t x) {
        if (x == iFrom) return iTo;
        if (copies.vClassOf[static_cast<std::size_t>(x)] != c) return x;
        const std::int32_t place = copies.vPlaceInClass[static_cast<std::size_t>(x)];
        const std::int32_t k = place - (place > iPlaceFrom ? 1 : 0);
        return vClass[static_cast<std::size_t>(k + (k >= iPlaceTo ? 1 : 0))];
    };
    auto byGene = [](const GroupMember& a, const GroupMember& b) { return a.iGene < b.iGene; };
    vTo.clear();
    vTo.reserve(vKept.size());
    for (const GroupOligo& candidate : vKept) {
        GroupOligo relabelled = candidate;
        relabelled.iGene1 = relabel(candidate.iGene1);
        vScratch.assign(candidate.vMembers.begin(), candidate.vMembers.end());
        for (GroupMember& member : vScratch) member.iGene = relabel(member.iGene);
        std::stable_sort(vScratch.begin(), vScratch.end(), byGene);
        if (!std::equal(vScratch.begin(), vScratch.end(), candidate.vMembers.begin(), SameMember))
            relabelled.vMembers = CMemberList(vScratch);
        vTo.push_back(std::move(relabelled));
    }
}

// The kept candidates of gene iGene's class of copies, made ready for the worker's context;
// null when the gene has no copy.
GeneDesignWork::CopyCandidates* CopyEntry(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags,
                                          std::int32_t iGene, GeneDesignWork& work) {
    if (ctx.pCopies == nullptr || ctx.params.bOptimal) return nullptr;
    const std::int32_t c = ctx.pCopies->vClassOf[static_cast<std::size_t>(iGene)];
    if (c < 0) return nullptr;
    if (work.pCopyContext != &ctx || work.pCopyFlags != &vbyProbeFlags ||
        work.vCopyCandidates.size() != ctx.pCopies->vClasses.size()) {
        work.vCopyCandidates.assign(ctx.pCopies->vClasses.size(), GeneDesignWork::CopyCandidates());
        work.pCopyContext = &ctx;
        work.pCopyFlags = &vbyProbeFlags;
    }
    GeneDesignWork::CopyCandidates& entry = work.vCopyCandidates[static_cast<std::size_t>(c)];
    if (entry.iGene == -1) {
        // Copies are alike only when every gene of the class has the same flags and is a target.
        for (const std::int32_t j : ctx.pCopies->vClasses[static_cast<std::size_t>(c)]) {
            if (IsBackground(ctx, j) || vbyProbeFlags[static_cast<std::size_t>(j)] != vbyProbeFlags[static_cast<std::size_t>(iGene)]) {
                entry.iGene = -2;
                break;
            }
        }
    }
    return &entry;
}

// The starts whose screen one shared sweep takes at most: enough that the sweep's walk over the
// file costs little beside the matches (a few per cent at 5-base words), while the query's tables
// stay in the cache.
std::int64_t StartsPerSharedSweep(std::int32_t iWordLength) {
    return std::max<std::int64_t>(8192, std::int64_t{1} << (2 * std::min(iWordLength, 8)));
}

// Unique pass: whether gene iGene's rows come from a sweep it shares with the genes after it in
// work.vUpcoming (run here unless the last one took it already).
bool SharedSweepRows(const DesignContext& ctx, std::int32_t iGene, GeneDesignWork& work) {
    const std::int32_t L = ctx.params.iProbeLength;
    if (work.batchSweep && work.pBatchIndex == &ctx.index && work.iBatchLength == L &&
        work.batchSweep->StartOf(iGene) >= 0)
        return true;
    const auto it = std::find(work.vUpcoming.begin(), work.vUpcoming.end(), iGene);
    if (it == work.vUpcoming.end()) return false;
    const std::int32_t W = ctx.index.wordIndex.iWordLength;
    work.vBatchGenes.clear();
    std::int64_t nStarts = 0;
    for (auto next = it; next != work.vUpcoming.end(); ++next) {
        if (!SharesSweep(ctx, *next)) continue;
        const std::int64_t n = static_cast<std::int64_t>(ctx.vGenes[static_cast<std::size_t>(*next)].vSequence.size()) - L;
        if (nStarts > 0 && nStarts + n > StartsPerSharedSweep(W)) break;
        work.vBatchGenes.push_back(*next);
        nStarts += n;
    }
    if (!CScreenSweep::Pays(nStarts, W)) return false;
    // Every start of the genes is swept (their filter passes have not run yet): a start's row does
    // not depend on which others are wanted.
    work.vBatchWanted.resize(work.vBatchGenes.size());
    for (std::size_t k = 0; k < work.vBatchGenes.size(); ++k)
        work.vBatchWanted[k].assign(ctx.vGenes[static_cast<std::size_t>(work.vBatchGenes[k])].vSequence.size() -
                                        static_cast<std::size_t>(L),
                                    true);
    if (!work.batchSweep || work.pBatchIndex != &ctx.index || work.iBatchLength != L) {
        work.batchSweep.emplace(ctx.vGenes, ctx.index, L);
        work.pBatchIndex = &ctx.index;
        work.iBatchLength = L;
    }
    work.batchSweep->RunBatch(work.vBatchGenes, work.vBatchWanted, ctx.pStop);
    return true;
}

// Group pass: sweeps the top ranks of gene iGene again at its swept starts after s, with the ranks
// raised after the search at s read deeper than the sweep's. Only where a few such starts remain and
// the sweep keeps that many ranks for the gene (returns whether it swept); otherwise they read
// whole rows as s did.
bool ResweepLaterStarts(std::int32_t iGene, std::int32_t s, GeneDesignWork& work, const StopFlag* pStop) {
    constexpr std::int64_t kLeastResweptStarts = 4;
    std::vector<bool>& vbSwept = work.vbSwept;
    std::int64_t nLater = 0;
    for (std::size_t i = static_cast<std::size_t>(s) + 1; i < vbSwept.size(); ++i) nLater += vbSwept[i] ? 1 : 0;
    if (nLater < kLeastResweptStarts ||
        !CScreenSweep::KeepsRanks(static_cast<std::int64_t>(vbSwept.size()), work.nGroupRanks))
        return false;
    std::fill(vbSwept.begin(), vbSwept.begin() + s + 1, false);
    work.sweep->RunTop(iGene, vbSwept, work.nGroupRanks, pStop);
    return true;
}

// Neighbouring genes swept together in the unique pass: their walk over the file is one, while
// the matches a target position lists (about one per gene) stay within the eight listed at once.
constexpr std::size_t kGenesPerJointSweep = 4;

// Clears the filter bits of the starts a gene of several transcripts does not examine.
void KeepExaminedStarts(const TranscriptStarts& starts, std::int32_t nPositions, std::vector<bool>& vbLocalPass,
                        std::vector<bool>& vbCrossPass) {
    if (!starts.bLaidOut) return;
    for (std::int32_t s = 0; s < nPositions; ++s) {
        if (starts.vbExamined[static_cast<std::size_t>(s)]) continue;
        vbLocalPass[static_cast<std::size_t>(s)] = false;
        vbCrossPass[static_cast<std::size_t>(s)] = false;
    }
}

// The starts of gene iGene a pass sweeps into vbSwept (those passing the local filter, and the
// cross filter in the unique pass or vbMayGroup in the group pass), and whether sweeping them pays.
// The table's work follows the windows' words rather than the starts: about two word visits per
// query position some swept start's window holds, as the sweep's matches do. Starts scattered over
// the gene (a family member's few that pass the filters) cover many positions each, so the sweep
// is weighed on the positions covered, less the M that a run of starts adds once.
// The unique pass weighs the file's size too: past the caches the table's touches cost more than
// the sweep's. Not for a gene that shares a sweep with its neighbours (it shares the walk over the
// file), nor in the group pass: its table reads ranks, and sweeping its few starts did not pay (the
// bench's XL, genes 1 to 800).
bool SweptStarts(const DesignContext& ctx, std::int32_t iGene, bool bGroupPass, const std::vector<bool>& vbLocalPass,
                 const std::vector<bool>& vbCrossPass, const std::vector<std::uint8_t>& vbMayGroup, std::int32_t nGroupRanks,
                 std::int32_t nPositions, std::vector<bool>& vbSwept) {
    vbSwept.assign(static_cast<std::size_t>(nPositions), false);
    const std::int32_t M = ctx.params.iProbeLength - ctx.index.wordIndex.iWordLength;
    std::int64_t nSwept = 0;
    std::int64_t nCovered = 0;
    std::int32_t iCoveredTo = -1;  // last query position covered so far
    for (std::int32_t s = 0; s < nPositions; ++s) {
        const std::size_t is = static_cast<std::size_t>(s);
        const bool b = vbLocalPass[is] && (bGroupPass ? vbMayGroup[is] != 0 : vbCrossPass[is]);
        vbSwept[is] = b;
        if (!b) continue;
        ++nSwept;
        nCovered += s + M - std::max(iCoveredTo, s - 1);
        iCoveredTo = s + M;
    }
    const std::int64_t nWeighed = std::max(nSwept, nCovered - M);
    return nSwept > 0 && (bGroupPass || SharesSweep(ctx, iGene)
                              ? CScreenSweep::Pays(nWeighed, ctx.index.wordIndex.iWordLength, bGroupPass ? nGroupRanks : 0)
                              : CScreenSweep::PaysInFile(nWeighed, ctx.index.wordIndex.iWordLength, ctx.index.iTotalLength));
}

// Unique pass: gene iGene's entry among the genes swept together. When the last run of them does
// not hold it, the genes from it on in work.vUpcoming that sweep jointly (up to
// kGenesPerJointSweep) get their filter bits now, and those whose starts the sweep pays for are
// swept at once, where there are at least two. Null when the gene goes alone.
GeneDesignWork::JointGene* JointEntry(const DesignContext& ctx, std::int32_t iGene, GeneDesignWork& work) {
    const std::int32_t L = ctx.params.iProbeLength;
    if (work.pJointIndex == &ctx.index && work.iJointLength == L)
        for (GeneDesignWork::JointGene& joint : work.vJoint)
            if (joint.iGene == iGene && !joint.bTaken) return &joint;
    work.vJoint.clear();
    work.pJointIndex = &ctx.index;
    work.iJointLength = L;
    const auto it = std::find(work.vUpcoming.begin(), work.vUpcoming.end(), iGene);
    if (it == work.vUpcoming.end()) return nullptr;
    std::size_t n = 0;
    for (auto next = it; next != work.vUpcoming.end() && n < kGenesPerJointSweep && SweepsJointly(ctx, *next); ++next) ++n;
    if (n < 2) return nullptr;
    work.vJoint.resize(n);
    work.vBatchGenes.clear();
    work.vBatchWanted.clear();
    std::vector<bool> vbLocal, vbCross;
    for (std::size_t k = 0; k < n; ++k) {
        GeneDesignWork::JointGene& joint = work.vJoint[k];
        joint.iGene = *(it + static_cast<std::ptrdiff_t>(k));
        joint.bTaken = false;
        joint.bSwept = false;
        RunFilterPass(ctx, joint.iGene, joint.vbLocalPass, joint.vbCrossPass, ctx.bAudit ? &joint.stages : nullptr);
        const std::int32_t nPositions =
            static_cast<std::int32_t>(ctx.vGenes[static_cast<std::size_t>(joint.iGene)].vSequence.size()) - L;
        vbLocal = joint.vbLocalPass;
        vbCross = joint.vbCrossPass;
        FindTranscriptStarts(ctx, joint.iGene, work.transcriptStarts);
        KeepExaminedStarts(work.transcriptStarts, nPositions, vbLocal, vbCross);
        work.vBatchWanted.emplace_back();
        if (SweptStarts(ctx, joint.iGene, false, vbLocal, vbCross, work.vbMayGroup, 0, nPositions, work.vBatchWanted.back())) {
            joint.bSwept = true;
            work.vBatchGenes.push_back(joint.iGene);
        } else {
            work.vBatchWanted.pop_back();
        }
    }
    if (work.vBatchGenes.size() >= 2) {
        if (!work.jointSweep || work.pJointSweepIndex != &ctx.index || work.iJointSweepLength != L) {
            work.jointSweep.emplace(ctx.vGenes, ctx.index, L);
            work.pJointSweepIndex = &ctx.index;
            work.iJointSweepLength = L;
        }
        try {
            work.jointSweep->RunBatch(work.vBatchGenes, work.vBatchWanted, ctx.pStop);
        } catch (...) {
            work.vJoint.clear();
            throw;
        }
    } else {
        for (GeneDesignWork::JointGene& joint : work.vJoint) joint.bSwept = false;  // one alone sweeps as before
    }
    return &work.vJoint.front();
}

}  // namespace

bool SweepsJointly(const DesignContext& ctx, std::int32_t iGene) {
    const std::int32_t L = ctx.params.iProbeLength;
    const std::int32_t W = ctx.index.wordIndex.iWordLength;
    const std::int64_t nStarts = static_cast<std::int64_t>(ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence.size()) - L;
    return ctx.params.bOptimal == 0 && ctx.kernels.bScreenSweep && CScreenSweep::Serves(W, L) && nStarts > 0 &&
           CScreenSweep::Pays(nStarts, W);
}

bool SharesSweep(const DesignContext& ctx, std::int32_t iGene) {
    const std::int32_t L = ctx.params.iProbeLength;
    const std::int32_t W = ctx.index.wordIndex.iWordLength;
    const std::int64_t nStarts = static_cast<std::int64_t>(ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence.size()) - L;
    return ctx.params.bOptimal == 0 && ctx.kernels.bScreenSweep && CScreenSweep::Serves(W, L) && nStarts > 0 &&
           !CScreenSweep::Pays(nStarts, W);
}

std::vector<std::size_t> HandOutRuns(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes) {
    std::vector<std::size_t> vEnds;
    const std::int64_t iMost = StartsPerSharedSweep(ctx.index.wordIndex.iWordLength);
    const std::int32_t L = ctx.params.iProbeLength;
    std::size_t k = 0;
    while (k < vGenes.size()) {
        std::size_t end = k + 1;
        if (pass == GenePass::kUnique && SweepsJointly(ctx, vGenes[k])) {
            while (end < vGenes.size() && end - k < kGenesPerJointSweep && SweepsJointly(ctx, vGenes[end])) ++end;
        } else if (pass == GenePass::kUnique && SharesSweep(ctx, vGenes[k])) {
            std::int64_t nStarts = static_cast<std::int64_t>(ctx.vGenes[static_cast<std::size_t>(vGenes[k])].vSequence.size()) - L;
            while (end < vGenes.size() && SharesSweep(ctx, vGenes[end])) {
                const std::int64_t n = static_cast<std::int64_t>(ctx.vGenes[static_cast<std::size_t>(vGenes[end])].vSequence.size()) - L;
                if (nStarts + n > iMost) break;
                nStarts += n;
                ++end;
            }
        }
        vEnds.push_back(end);
        k = end;
    }
    return vEnds;
}

std::uint64_t ScoreTableBytes(const DesignContext& ctx, std::int32_t iGene) {
    if (ctx.kernels.eHitScoreMethod == HitScoreMethod::kSparse)
        return CSparseHitScores::TableBytes(ctx.vGenes, ctx.index, ctx.params.iProbeLength);
    // The dense reference: four bytes per diagonal, length(j) + n + 1 diagonals per gene j.
    const std::uint64_t n = ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence.size();
    return 4 * (std::uint64_t{ctx.index.iTotalLength} + (n + 1) * ctx.vGenes.size());
}

void DesignGene(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t iGene,
                GenePass pass, GeneDesignWork& work, CPlatform& platform, GeneDesignResult& result) {
    const bool bGroupPass = pass == GenePass::kGroup;
    result.iGene = iGene;
    result.bFiltered = false;
    result.vbLocalPass.clear();
    result.vbCrossPass.clear();
    result.vProbes.clear();
    result.vGroupCandidates.clear();
    result.audit = GeneAudit();
    work.contMatch.Clear();

    const GeneRecord& gene = ctx.vGenes[static_cast<std::size_t>(iGene)];
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t L = ctx.params.iProbeLength;
    const bool bAudit = ctx.bAudit && !bGroupPass;
    if (bAudit) {
        result.audit.nCandidates = std::max(n - L, 0);
        result.audit.bTooShort = n - L <= 0;
        work.vLimitingGenes.clear();
    }
    if (n < L) return;
    ThrowIfStopped(ctx.pStop);
    // A gene with unique probes searched by the group pass (a gene map): only its starts where a
    // gene without probes shares a run; none, and the gene is done.
    const bool bWithProbes = bGroupPass && vbyProbeFlags[static_cast<std::size_t>(iGene)] != 0;
    if (bWithProbes) {
        MarkGroupableStarts(ctx, iGene, work.vbMayGroup, &vbyProbeFlags);
        if (std::find(work.vbMayGroup.begin(), work.vbMayGroup.end(), 1) == work.vbMayGroup.end()) return;
    }

    const GeneFilterBits* pStored =
        bGroupPass && ctx.pFilterBits != nullptr ? &(*ctx.pFilterBits)[static_cast<std::size_t>(iGene)] : nullptr;
    // A gene swept together with its neighbours had its filter bits worked out with theirs.
    GeneDesignWork::JointGene* pJoint = !bGroupPass && pStored == nullptr ? JointEntry(ctx, iGene, work) : nullptr;
    if (pStored != nullptr && pStored->vbLocalPass.size() == static_cast<std::size_t>(n)) {
        result.vbLocalPass = pStored->vbLocalPass;
        result.vbCrossPass = pStored->vbCrossPass;
    } else if (pJoint != nullptr) {
        result.vbLocalPass.swap(pJoint->vbLocalPass);
        result.vbCrossPass.swap(pJoint->vbCrossPass);
        if (bAudit) std::swap(work.filterStages, pJoint->stages);
        pJoint->bTaken = true;
    } else {
        RunFilterPass(ctx, iGene, result.vbLocalPass, result.vbCrossPass, bAudit ? &work.filterStages : nullptr);
    }
    result.bFiltered = true;
    const std::int32_t nPositions = n - L;  // candidate starts 0 .. n - L - 1
    if (nPositions <= 0) return;
    // A gene of several transcripts examines the starts inside its transcripts, each distinct
    // probe sequence once; the others are no candidates (and not counted by the audit).
    TranscriptStarts& starts = work.transcriptStarts;
    FindTranscriptStarts(ctx, iGene, starts);
    if (starts.bLaidOut) {
        KeepExaminedStarts(starts, nPositions, result.vbLocalPass, result.vbCrossPass);
        if (bAudit) {
            result.audit.nCandidates = starts.nExamined;
            result.audit.bTooShort = starts.nExamined == 0;
        }
    }
    if (bAudit) {
        for (std::int32_t s = 0; s < nPositions; ++s) {
            if (starts.bLaidOut && !starts.vbExamined[static_cast<std::size_t>(s)]) continue;
            const std::uint8_t stage = work.filterStages.vStage[static_cast<std::size_t>(s)];
            if (stage == 0) continue;
            ++result.audit.vRemoved[stage];
            const std::int32_t other = work.filterStages.vCrossGene[static_cast<std::size_t>(s)];
            if (stage == static_cast<std::uint8_t>(AuditStage::kContiguousMatch) && other >= 0)
                work.vLimitingGenes.push_back(other);
        }
    }

    const bool bScreened = ctx.params.bOptimal == 0;
    // A copy of a gene this worker searched already takes over its candidates relabelled.
    CGroupSearch& search = work.groupSearch;
    search.iCopyClass = -1;
    GeneDesignWork::CopyCandidates* pCopyEntry = bGroupPass ? CopyEntry(ctx, vbyProbeFlags, iGene, work) : nullptr;
    if (pCopyEntry != nullptr && pCopyEntry->iGene >= 0) {
        RelabelCopyCandidates(*ctx.pCopies, ctx.pCopies->vClassOf[static_cast<std::size_t>(iGene)], pCopyEntry->iGene,
                              iGene, pCopyEntry->vCandidates, work.vCopyMembers, result.vGroupCandidates);
        return;
    }
    if (pCopyEntry != nullptr && pCopyEntry->iGene == -1) {
        search.pCopies = ctx.pCopies;
        search.iCopyClass = ctx.pCopies->vClassOf[static_cast<std::size_t>(iGene)];
        search.bCopiesAlike = true;
    }
    // Messages and traces of the search: a copy taking over the candidates would not repeat them.
    CCountingPlatform counted(platform);
    // A start where no other gene runs far enough along the probe for a member gives no group.
    if (bScreened && bGroupPass && !bWithProbes) MarkGroupableStarts(ctx, iGene, work.vbMayGroup);
    // Both passes screen every start at once where the sweep serves the lengths and pays for the
    // gene (the unique pass the screen's passing genes, the group pass the top ranks), and read the
    // word-hit table (set to this gene at its first use) where it does not, or where the sweep
    // leaves a start undecided or the group search reads deeper than the ranks swept.
    bool bSweep = bScreened && ctx.kernels.bScreenSweep && CScreenSweep::Serves(ctx.index.wordIndex.iWordLength, L);
    if (bSweep)
        bSweep = SweptStarts(ctx, iGene, bGroupPass, result.vbLocalPass, result.vbCrossPass, work.vbMayGroup, work.nGroupRanks,
                             nPositions, work.vbSwept);
    // Swept together with its neighbours: the rows are there already (at the gene's starts in the
    // joint sweep), for the starts worked out the same way.
    const bool bJoint = bSweep && pJoint != nullptr && pJoint->bSwept;
    const std::int32_t iJointBase = bJoint ? work.jointSweep->StartOf(iGene) : 0;
    // A gene the sweep does not pay for alone shares one with the genes after it.
    const bool bShared = !bSweep && !bGroupPass && SharesSweep(ctx, iGene) && SharedSweepRows(ctx, iGene, work);
    const std::int32_t iSharedBase = bShared ? work.batchSweep->StartOf(iGene) : 0;
    CWordHitScores* scores = bScreened && !bSweep && !bShared ? &ScoreTable(ctx, iGene, work) : nullptr;
    if (bSweep && !bJoint) {
        if (!work.sweep || work.pSweepIndex != &ctx.index || work.iSweepLength != L) {
            work.sweep.emplace(ctx.vGenes, ctx.index, L);
            work.pSweepIndex = &ctx.index;
            work.iSweepLength = L;
        }
        if (bGroupPass)
            work.sweep->RunTop(iGene, work.vbSwept, work.nGroupRanks, ctx.pStop);
        else
            work.sweep->Run(iGene, work.vbSwept, ctx.pStop);
    }

    std::vector<HitRecord>& row = work.vRow;
    bool bGroupFromTable = false;  // group pass: the gene's next starts read the table alone
    std::int32_t nDeeperStarts = 0;  // group pass: starts whose search read past the ranks swept
    std::int32_t nRanksSwept = work.nGroupRanks;  // group pass: the ranks the gene's sweep holds
    work.groupSearch.vCandidates.clear();
    SpecificityOutcome outcome;
    // Screened: each examined position is taken through both stages (and the group search) before
    // the next one: stage 2 and the search read only that position's row, so one row is kept at a
    // time and the records still come out in position order.
    if (!bScreened) {
        DesignExhaustive(ctx, vbyProbeFlags, iGene, nPositions, bGroupPass, bWithProbes ? &work.vbMayGroup : nullptr, work,
                         platform, result);
    } else {
        for (std::int32_t s = 0; s < nPositions; ++s) {
            if (!result.vbLocalPass[static_cast<std::size_t>(s)]) continue;
            if (!bGroupPass && !result.vbCrossPass[static_cast<std::size_t>(s)]) continue;
            if (bGroupPass && !work.vbMayGroup[static_cast<std::size_t>(s)]) continue;
            ThrowIfStopped(ctx.pStop);
            if (!bGroupPass) {
                CandidateHit hit;
                if (bJoint && work.jointSweep->Decided(iJointBase + s)) {
                    work.jointSweep->Row(iJointBase + s, row);
                    hit = BestOfRow(iGene, s, row);
                } else if (bSweep && !bJoint && work.sweep->Decided(s)) {
                    work.sweep->Row(s, row);
                    hit = BestOfRow(iGene, s, row);
                } else if (bShared && work.batchSweep->Decided(iSharedBase + s)) {
                    work.batchSweep->Row(iSharedBase + s, row);
                    hit = BestOfRow(iGene, s, row);
                } else {
                    if (scores == nullptr) scores = &ScoreTable(ctx, iGene, work);
                    scores->AdvanceTo(s);  // steps through every start in between
                    hit = ScreenedStage1(*scores, iGene, s, row);
                }
                if (ScreenedStage2(ctx, iGene, hit, row, work.specificity, platform, outcome))
                    result.vProbes.push_back(MakeProbeRecord(ctx, iGene, s, outcome, work.contMatch));
                else if (bAudit)
                    NoteRejected(outcome.eRejectedAt, outcome.iLimitingGene, work, result);
                continue;
            }
            if (bSweep && !bGroupFromTable) {
                // The top ranks swept; the whole row from the table when the search reads deeper,
                // and more ranks swept for the gene's later starts and the next genes. Deeper than
                // the most ranks swept (a family or copies of more genes), this start and the
                // gene's next ones read the table as without the sweep, which keeps as many ranks
                // known as the search reads.
                work.sweep->Row(s, row);
                if (SearchGroupCandidatesKnown(ctx, vbyProbeFlags, iGene, s, row, search, counted)) continue;
                if (work.nGroupRanks < kMostGroupRanks) {
                    work.nGroupRanks =
                        std::min(kMostGroupRanks, std::max(work.nGroupRanks, work.groupSearch.nRanksRead + 1));
                    if (scores == nullptr) scores = &ScoreTable(ctx, iGene, work);
                    scores->AdvanceTo(s);
                    row.resize(ctx.vGenes.size());
                    scores->FillHitRow(row.data());
                    SearchGroupCandidates(ctx, vbyProbeFlags, iGene, s, row, search, counted);
                    // A gene whose starts read deeper more than once (a family's member) likely
                    // does so at many more: a whole row each scans the file, so its later starts
                    // are swept again with the raised ranks, which costs about as much as a few
                    // whole rows.
                    if (++nDeeperStarts >= 2 && work.nGroupRanks > nRanksSwept &&
                        ResweepLaterStarts(iGene, s, work, ctx.pStop))
                        nRanksSwept = work.nGroupRanks;
                    continue;
                }
                bGroupFromTable = true;
            }
            if (scores == nullptr) scores = &ScoreTable(ctx, iGene, work);
            scores->AdvanceTo(s);  // steps through every start in between
            // The group search from the genes the table knows without a scan of the file; the
            // whole row only when the ranking reads further.
            const bool bWhole = scores->FillKnown(row, false) == INT_MIN;
            if (bWhole) {
                SearchGroupCandidates(ctx, vbyProbeFlags, iGene, s, row, search, counted);
            } else if (!SearchGroupCandidatesKnown(ctx, vbyProbeFlags, iGene, s, row, search, counted)) {
                row.resize(ctx.vGenes.size());
                scores->FillHitRow(row.data());
                SearchGroupCandidates(ctx, vbyProbeFlags, iGene, s, row, search, counted);
                // A family deeper than the ranks the table keeps known: keep more of them known
                // from now on, so the next positions decide from partial rows.
                scores->WantRanks(static_cast<std::size_t>(work.groupSearch.nRanksRead) + 1);
            }
        }
    }
    if (bGroupPass) {
        result.vGroupCandidates.swap(search.vCandidates);
        if (search.iCopyClass >= 0) {
            if (search.bCopiesAlike && counted.nMessages == 0 && counted.nTraces == 0) {
                pCopyEntry->iGene = iGene;
                KeepCopyCandidates(result.vGroupCandidates, pCopyEntry->vCandidates);
            } else if (!search.bCopiesAlike) {
                pCopyEntry->iGene = -2;
            }
            search.iCopyClass = -1;
        }
    }
    if (bAudit) SetClosestGene(work.vLimitingGenes, result.audit);
}

}  // namespace mirovel
