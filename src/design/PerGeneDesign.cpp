#include "design/PerGeneDesign.h"

#include <algorithm>
#include <optional>

#include "compare/WordHitScore.h"
#include "core/MirovelDoc.h"
#include "design/CandidateFilter.h"

namespace mirovel {

namespace {

ProbeRecord MakeProbeRecord(const CMirovelDoc& doc, std::int32_t iGene, std::int32_t s,
                            const SpecificityOutcome& outcome) {
    ProbeRecord record;
    record.iHitScore = outcome.iHitScore;
    record.iHitPos = outcome.iHitPos;
    record.iClosestGene = outcome.iClosestGene;
    record.iStart = s;
    record.iGene = iGene;
    record.iMinDistance = outcome.iMinDistance;
    record.dFreeEnergy = outcome.dFreeEnergy;
    record.iMaxContMatch = iMaxContMatch(doc, iGene, s, doc.iProbeLength);
    record.iMismatchDev = outcome.iMismatchDev;
    record.bKept = 1;
    record.dTm = doc.ProbeTm(iGene, s);
    return record;
}

}  // namespace

void DesignGene(const CMirovelDoc& doc, std::int32_t iGene, bool bGroupPass, GeneDesignWork& work,
                CPlatform& platform, GeneDesignResult& result) {
    result.iGene = iGene;
    result.bFiltered = false;
    result.vbLocalPass.clear();
    result.vbCrossPass.clear();
    result.vProbes.clear();
    result.vGroupCandidates.clear();

    const GeneRecord& gene = doc.vGenes[static_cast<std::size_t>(iGene)];
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t L = doc.iProbeLength;
    if (n < L) return;

    RunFilterPass(doc, iGene, result.vbLocalPass, result.vbCrossPass);
    result.bFiltered = true;
    const std::int32_t nPositions = n - L;  // candidate starts 0 .. n - L - 1
    if (nPositions <= 0) return;

    const bool bScreened = doc.bOptimal == 0;
    std::optional<CWordHitScores> scores;
    if (bScreened) scores.emplace(doc, iGene);

    std::vector<HitRecord>& row = work.vRow;
    work.groupSearch.vCandidates.clear();
    work.groupSearch.pPlatform = &platform;
    SpecificityOutcome outcome;
    // Each examined position is taken through both stages (and the group search) before the next
    // one: stage 2 and the search read only that position's row, so one row is kept at a time and
    // the records still come out in position order.
    for (std::int32_t s = 0; s < nPositions; ++s) {
        if (!result.vbLocalPass[static_cast<std::size_t>(s)]) continue;
        if (!bGroupPass && !result.vbCrossPass[static_cast<std::size_t>(s)]) continue;
        row.assign(doc.vGenes.size(), HitRecord{});
        if (bScreened) {
            scores->AdvanceTo(s);  // steps through every start in between
            const CandidateHit hit = ScreenedStage1(*scores, iGene, s, row);
            if (!bGroupPass && ScreenedStage2(doc, iGene, hit, row, work.specificity, platform, outcome))
                result.vProbes.push_back(MakeProbeRecord(doc, iGene, s, outcome));
        } else {
            CandidateHit hit;
            const bool bCandidate =
                ExhaustiveStage1(doc, iGene, s, row, !bGroupPass, bGroupPass, work.specificity, hit);
            if (!bGroupPass && bCandidate && ExhaustiveStage2(doc, iGene, hit, work.specificity, platform, outcome))
                result.vProbes.push_back(MakeProbeRecord(doc, iGene, s, outcome));
        }
        if (bGroupPass) SearchGroupCandidates(doc, iGene, s, row, work.groupSearch);
    }
    if (bGroupPass) result.vGroupCandidates.swap(work.groupSearch.vCandidates);
}

void DesignGenes(CMirovelDoc& doc, bool bGroupPass) {
    const std::int32_t nGenes = static_cast<std::int32_t>(doc.vGenes.size());
    const std::int32_t first = std::max(doc.iFirstGeneIndex, 0);
    const std::int32_t end = std::min(doc.iEndGeneIndex, nGenes);
    GeneDesignWork work;
    GeneDesignResult result;
    for (std::int32_t g = first; g < end; ++g) {
        if (doc.vGenes[static_cast<std::size_t>(g)].byProbeFlags != 0) continue;
        doc.SetCurrentGene(g);
        if (doc.bOptimal) Trace(doc.Platform(), "G1=%d", g);

        DesignGene(doc, g, bGroupPass, work, doc.Platform(), result);

        GeneRecord& gene = doc.vGenes[static_cast<std::size_t>(g)];
        if (result.bFiltered) {
            gene.vbLocalPass.swap(result.vbLocalPass);
            gene.vbCrossPass.swap(result.vbCrossPass);
        }
        if (!result.vProbes.empty()) {
            doc.vProbes.insert(doc.vProbes.end(), result.vProbes.begin(), result.vProbes.end());
            gene.byProbeFlags |= kHasUniqueProbe;
        }
        if (bGroupPass && !result.vGroupCandidates.empty())
            AppendGroupCandidates(doc, std::move(result.vGroupCandidates));
    }
}

}  // namespace mirovel
