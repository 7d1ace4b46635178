#include "design/Specificity.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "compare/ScreenSweep.h"
#include "compare/WordHitScore.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {

namespace {

// Bases on either side of the best word-hit start that the screened alignment adds.
constexpr std::int32_t kStretchSlack = 5;

const BaseCode* ProbeBases(const DesignContext& ctx, std::int32_t iGene, std::int32_t s) {
    return ctx.vGenes[static_cast<std::size_t>(iGene)].vSequence.data() + s;
}

// Aligns the probe against the target with its paths and evaluates the duplex free energy.
void FreeEnergyWith(const BaseCode* pProbe, std::int32_t L, const BaseCode* pTarget, std::int32_t iTargetLength,
                    SpecificityWork& work, CPlatform& platform, double& dFreeEnergy, double& dMismatchDev) {
    CEditAligner& aligner = work.aligner;
    aligner.Align(pProbe, L, pTarget, iTargetLength);
    AlignedFreeEnergy(aligner, pProbe, L, pTarget, iTargetLength, platform, dFreeEnergy, dMismatchDev, work.energy);
}

std::int32_t RoundDeviation(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }

}  // namespace

CandidateHit BestOfRow(std::int32_t iGene, std::int32_t s, const std::vector<HitRecord>& row) {
    CandidateHit hit;
    hit.iScore = INT_MIN;
    hit.iPosition = -1;
    hit.iGene = -1;
    hit.iStart = s;
    for (const HitRecord& r : row) {
        if (r.iOtherGene == iGene) continue;
        if (r.iWordScore > hit.iScore) {
            hit.iScore = r.iWordScore;
            hit.iPosition = r.iPosition;
            hit.iGene = r.iOtherGene;
        }
    }
    return hit;
}

CandidateHit ScreenedStage1(CWordHitScores& scores, std::int32_t iGene, std::int32_t s, std::vector<HitRecord>& row) {
    for (;;) {
        const std::int32_t floor = scores.FillKnown(row);
        const CandidateHit hit = BestOfRow(iGene, s, row);
        if (floor == INT_MIN) return hit;
        // The known genes decide when their best is at the floor or above and a gene below the
        // floor (scoring floor - 1 at most) cannot pass the screen: then no other gene is the best
        // or passes.
        if (hit.iScore >= floor && !PassesHitScreen(floor - 1, hit.iScore)) return hit;
        // Otherwise a lower floor: with the best known, one a share below the lowest passing
        // score decides; with no gene known, half the floor, down to 1 (every gene scoring above 0).
        std::int32_t iWanted = floor / 2;
        if (hit.iScore >= floor) {
            const double best = static_cast<double>(hit.iScore);
            iWanted = static_cast<std::int32_t>(std::floor(0.8 * std::max(0.9 * best, best - 200.0)));
        }
        if (!scores.LowerFloor(iWanted)) break;
    }
    row.resize(static_cast<std::size_t>(scores.GeneCount()));
    scores.FillHitRow(row.data());
    return BestOfRow(iGene, s, row);
}

bool ScreenedStage2(const DesignContext& ctx, std::int32_t iGene, const CandidateHit& hit,
                    const std::vector<HitRecord>& row, SpecificityWork& work, CPlatform& platform,
                    SpecificityOutcome& outcome) {
    const std::int32_t L = ctx.params.iProbeLength;
    const BaseCode* pProbe = ProbeBases(ctx, iGene, hit.iStart);
    const double dMinDistance = ctx.limits.dMinNonTargetDistance;

    std::int32_t D = INT_MAX;
    const BaseCode* pStretch = nullptr;
    std::int32_t iStretchLength = 0;
    std::int32_t iStretchGene = -1;
    outcome.eRejectedAt = AuditStage::kSimilarity;
    work.distanceMemo.Clear();
    for (const HitRecord& r : row) {
        const std::int32_t j = r.iOtherGene;
        if (j == iGene) continue;
        if (!PassesHitScreen(r.iWordScore, hit.iScore)) continue;
        const std::vector<BaseCode>& target = ctx.vGenes[static_cast<std::size_t>(j)].vSequence;
        const std::int32_t len = static_cast<std::int32_t>(target.size());
        const std::int32_t first = std::max(0, r.iPosition - kStretchSlack);
        const std::int32_t end = std::min(len, r.iPosition + L + kStretchSlack);
        const std::int32_t count = std::max(0, end - first);
        // Copies of one stretch (copies of a gene) give one distance: worked out once.
        std::int32_t d = 0;
        if (const std::int32_t* known = work.distanceMemo.Find(target.data() + first, count)) {
            d = *known;
        } else {
            d = work.aligner.AlignDistance(pProbe, L, target.data() + first, count);
            work.distanceMemo.Add(target.data() + first, count, d);
        }
        if (d < D) {
            D = d;
            pStretch = target.data() + first;
            iStretchLength = count;
            iStretchGene = j;
        }
        if (static_cast<double>(D) < dMinDistance) {
            outcome.iLimitingGene = iStretchGene;
            return false;
        }
    }
    outcome.iLimitingGene = iStretchGene;
    if (static_cast<double>(D) < dMinDistance || D > L) return false;  // D > L also when no gene was aligned

    double dFreeEnergy = 0.0, dDeviation = 0.0;
    FreeEnergyWith(pProbe, L, pStretch, iStretchLength, work, platform, dFreeEnergy, dDeviation);
    if (!(dFreeEnergy >= ctx.params.dMinFreeEnergy)) {
        outcome.eRejectedAt = AuditStage::kFreeEnergy;
        return false;
    }
    outcome.eRejectedAt = AuditStage::kNone;

    outcome.iHitScore = hit.iScore;
    outcome.iHitPos = hit.iPosition;
    outcome.iClosestGene = hit.iGene;
    outcome.iMinDistance = D;
    outcome.dFreeEnergy = dFreeEnergy;
    outcome.iMismatchDev = RoundDeviation(dDeviation);
    return true;
}

bool ExhaustiveStage1(const DesignContext& ctx, std::int32_t iGene, std::int32_t s, std::vector<HitRecord>& row,
                      bool bStopEarly, bool bPositions, SpecificityWork& work, CandidateHit& hit) {
    const std::int32_t L = ctx.params.iProbeLength;
    const BaseCode* pProbe = ProbeBases(ctx, iGene, s);
    const double dMinDistance = ctx.limits.dMinNonTargetDistance;

    HitRecord& own = row[static_cast<std::size_t>(iGene)];
    own.iWordScore = -1;
    own.iPosition = s;
    own.iOtherGene = iGene;
    own.iDistance = INT_MIN;

    std::int32_t D = INT_MAX;
    std::int32_t iClosest = -1;
    bool bTooClose = false;
    const std::int32_t nGenes = static_cast<std::int32_t>(row.size());
    for (std::int32_t j = 0; j < nGenes; ++j) {
        if (j == iGene) continue;
        const std::vector<BaseCode>& target = ctx.vGenes[static_cast<std::size_t>(j)].vSequence;
        const std::int32_t len = static_cast<std::int32_t>(target.size());
        HitRecord& r = row[static_cast<std::size_t>(j)];
        std::int32_t d;
        r.iPosition = -1;
        if (bPositions) {
            d = work.aligner.Align(pProbe, L, target.data(), len);
            if (d >= 0) {
                const std::vector<std::int32_t>& ends = work.aligner.EndColumns();
                if (ends.size() == 1) r.iPosition = std::max(ends[0] - L, 0);
            }
        } else {
            d = work.aligner.AlignDistance(pProbe, L, target.data(), len);
        }
        r.iWordScore = -1;
        r.iOtherGene = j;
        r.iDistance = d;
        if (d < D) {
            D = d;
            iClosest = j;
        }
        if (static_cast<double>(D) < dMinDistance) {
            bTooClose = true;
            if (bStopEarly) break;
        }
    }
    // A rejected position's hit names the gene that was too close (-1: no other gene).
    hit.iScore = D;
    hit.iPosition = -1;
    hit.iGene = iClosest;
    hit.iStart = s;
    return !bTooClose && iClosest >= 0;
}

void ExhaustiveStage1Batch(const DesignContext& ctx, std::int32_t iGene, const std::int32_t* pStarts,
                           std::size_t count, std::vector<HitRecord>* pRows, bool bStopEarly, bool bPositions,
                           SpecificityWork& work, CandidateHit* pHits, bool* pbCandidates) {
    constexpr std::size_t kMax = CBatchAligner::kMaxProbes;
    count = std::min(count, kMax);
    const std::int32_t L = ctx.params.iProbeLength;
    const double dMinDistance = ctx.limits.dMinNonTargetDistance;

    std::int32_t D[kMax];
    std::int32_t iClosest[kMax];
    bool bTooClose[kMax];
    std::size_t vActive[kMax];  // lanes still aligned, in lane order
    std::size_t nActive = 0;
    for (std::size_t i = 0; i < count; ++i) {
        HitRecord& own = pRows[i][static_cast<std::size_t>(iGene)];
        own.iWordScore = -1;
        own.iPosition = pStarts[i];
        own.iOtherGene = iGene;
        own.iDistance = INT_MIN;
        D[i] = INT_MAX;
        iClosest[i] = -1;
        bTooClose[i] = false;
        vActive[nActive++] = i;
    }

    CBatchAligner& batch = work.batch;
    bool bReload = true;  // the active lanes differ from the loaded probes
    bool bLoaded = false; // the probes fit the batch aligner (else every distance is -1, as CEditAligner gives)
    const BaseCode* vProbes[kMax];
    std::int32_t vDistances[kMax];
    BatchEnds vEnds[kMax];
    const std::int32_t nGenes = count > 0 ? static_cast<std::int32_t>(pRows[0].size()) : 0;
    for (std::int32_t j = 0; j < nGenes && nActive > 0; ++j) {
        if (j == iGene) continue;
        if (bReload) {
            for (std::size_t a = 0; a < nActive; ++a) vProbes[a] = ProbeBases(ctx, iGene, pStarts[vActive[a]]);
            bLoaded = batch.Load(vProbes, nActive, L);
            bReload = false;
        }
        const std::vector<BaseCode>& target = ctx.vGenes[static_cast<std::size_t>(j)].vSequence;
        const std::int32_t len = static_cast<std::int32_t>(target.size());
        if (!bLoaded) {
            for (std::size_t a = 0; a < nActive; ++a) vEnds[a] = BatchEnds{-1, 0, false};
        } else if (bPositions) {
            batch.Ends(target.data(), len, vEnds);
        } else {
            batch.Distances(target.data(), len, vDistances);
            for (std::size_t a = 0; a < nActive; ++a) vEnds[a].iDistance = vDistances[a];
        }
        std::size_t nKeep = 0;
        for (std::size_t a = 0; a < nActive; ++a) {
            const std::size_t i = vActive[a];
            const std::int32_t d = vEnds[a].iDistance;
            HitRecord& r = pRows[i][static_cast<std::size_t>(j)];
            r.iWordScore = -1;
            r.iPosition = bLoaded && bPositions && vEnds[a].bSingleEnd ? std::max(vEnds[a].iFirstEnd - L, 0) : -1;
            r.iOtherGene = j;
            r.iDistance = d;
            if (d < D[i]) {
                D[i] = d;
                iClosest[i] = j;
            }
            bool bKeep = true;
            if (static_cast<double>(D[i]) < dMinDistance) {
                bTooClose[i] = true;
                bKeep = !bStopEarly;
            }
            if (bKeep) vActive[nKeep++] = i;
        }
        if (nKeep != nActive) {
            nActive = nKeep;
            bReload = true;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        pbCandidates[i] = !bTooClose[i] && iClosest[i] >= 0;
        // A rejected position keeps the gene that was too close (-1: no other gene) for the audit.
        pHits[i].iScore = D[i];
        pHits[i].iPosition = -1;
        pHits[i].iGene = iClosest[i];
        pHits[i].iStart = pStarts[i];
    }
}

bool ExhaustiveStage2(const DesignContext& ctx, std::int32_t iGene, const CandidateHit& hit, SpecificityWork& work,
                      CPlatform& platform, SpecificityOutcome& outcome) {
    outcome.iLimitingGene = hit.iGene;
    outcome.eRejectedAt = AuditStage::kSimilarity;
    if (hit.iGene < 0) return false;
    const std::int32_t L = ctx.params.iProbeLength;
    const BaseCode* pProbe = ProbeBases(ctx, iGene, hit.iStart);
    const std::vector<BaseCode>& target = ctx.vGenes[static_cast<std::size_t>(hit.iGene)].vSequence;

    double dFreeEnergy = 0.0, dDeviation = 0.0;
    FreeEnergyWith(pProbe, L, target.data(), static_cast<std::int32_t>(target.size()), work, platform, dFreeEnergy,
                   dDeviation);
    if (!(dFreeEnergy >= ctx.params.dMinFreeEnergy)) {
        outcome.eRejectedAt = AuditStage::kFreeEnergy;
        return false;
    }
    outcome.eRejectedAt = AuditStage::kNone;

    outcome.iHitScore = hit.iScore;
    outcome.iHitPos = -1;
    outcome.iClosestGene = hit.iGene;
    outcome.iMinDistance = hit.iScore;
    outcome.dFreeEnergy = dFreeEnergy;
    outcome.iMismatchDev = RoundDeviation(dDeviation);
    return true;
}

}  // namespace mirovel
