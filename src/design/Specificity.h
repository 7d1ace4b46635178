// Specificity of one candidate probe against the non-target genes: stage 1 ranks or measures the
// other genes for the candidate position (one HitRecord per gene), stage 2 accepts or rejects the
// candidate by its smallest edit distance to a non-target and the duplex free energy with that
// stretch. Two variants: screened (word-hit score picks the genes and stretches to align) and
// exhaustive (the probe is aligned against every other gene in full).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/BatchAligner.h"
#include "compare/EditAligner.h"
#include "compare/StretchMemo.h"
#include "core/Records.h"
#include "design/Audit.h"
#include "design/DesignContext.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {

class CPlatform;
class CWordHitScores;

// One examined candidate position of the gene being designed.
struct CandidateHit {
    std::int32_t iScore = 0;     // screened: best word-hit score; exhaustive: smallest distance
    std::int32_t iPosition = -1; // screened: target start of that score; exhaustive: -1
    std::int32_t iGene = -1;     // closest gene; -1 when there is no other gene
    std::int32_t iStart = 0;     // the candidate position s
};

// What an accepted candidate contributes to its probe record.
// A rejected candidate fills only eRejectedAt and iLimitingGene.
struct SpecificityOutcome {
    AuditStage eRejectedAt = AuditStage::kNone;  // kSimilarity or kFreeEnergy when rejected
    std::int32_t iLimitingGene = -1;             // the non-target that rejected it (-1: none to measure)
    std::int32_t iHitScore = 0;
    std::int32_t iHitPos = 0;
    std::int32_t iClosestGene = 0;
    std::int32_t iMinDistance = 0;
    double dFreeEnergy = 0.0;
    std::int32_t iMismatchDev = 0;
};

// Working storage of one gene's checks (one per thread); results never depend on its history.
struct SpecificityWork {
    SpecificityWork() = default;
    explicit SpecificityWork(SimdKernel eKernel) : batch(eKernel) {}

    CEditAligner aligner{false};               // paths without their cells
    PathEnergyWork energy;                     // buffers of the paths' free energies
    CBatchAligner batch;                       // exhaustive stage 1, several positions at once
    std::vector<std::vector<HitRecord>> vRows; // the HitRecord rows of a batch of positions
    CStretchMemo<std::int32_t> distanceMemo;   // screened stage 2: distances per stretch of a position
};

// The best other gene among the entries of row (in gene order): the highest score, the first of
// equal ones; score INT_MIN and gene -1 when there is none.
CandidateHit BestOfRow(std::int32_t iGene, std::int32_t s, const std::vector<HitRecord>& row);

// Screened stage 1 at the position the score table holds: fills row with the HitRecords stage 2
// screens and returns the candidate's best other gene. Among equal scores the lower gene index
// wins; with no other gene the hit keeps score INT_MIN and gene -1. The row is either the whole row
// (one entry per gene in gene order, the gene's own entry INT_MAX, -1, g) or, when the table knows
// enough without a scan of the file, only the genes that can pass the screen, in gene order
// (CWordHitScores::FillKnown, the floor lowered to what the screen needs until they decide); every
// other gene is sure to fail it. The whole row only when no gene scores above 0.
CandidateHit ScreenedStage1(CWordHitScores& scores, std::int32_t iGene, std::int32_t s,
                            std::vector<HitRecord>& row);

// Screened stage 2: aligns the probe against the stretch [t - 5, t + L + 5) of every other gene of
// the row (in row order) whose word-hit score is at least 0.9 x the best and at least best - 200,
// stops at the first distance below dMinNonTargetDistance, and accepts when the smallest distance D
// satisfies dMinNonTargetDistance <= D <= L and the duplex with the stretch of D has a free energy of
// at least dMinFreeEnergy.
bool ScreenedStage2(const DesignContext& ctx, std::int32_t iGene, const CandidateHit& hit,
                    const std::vector<HitRecord>& row, SpecificityWork& work, CPlatform& platform,
                    SpecificityOutcome& outcome);

// Exhaustive stage 1 at position s: aligns the probe against every other gene in full, filling
// iWordScore (-1), iOtherGene, iDistance and iPosition of row (the gene's own entry gets -1, s, g,
// INT_MIN). With bStopEarly, stops at the first gene closer than dMinNonTargetDistance and returns
// false; otherwise every other gene is aligned. Returns true with the candidate's smallest distance
// and closest gene in hit when no gene was too close and at least one other gene exists (with no
// non-target there is nothing to measure specificity against, so no candidate is formed); when it
// returns false, hit names the gene that was too close (-1: no other gene) and its distance.
// iPosition is the start of the L bases ending at the single best end column, or -1 when several
// columns tie; it is found only when bPositions is set (otherwise it is left -1), since only the
// group ranking reads it.
bool ExhaustiveStage1(const DesignContext& ctx, std::int32_t iGene, std::int32_t s, std::vector<HitRecord>& row,
                      bool bStopEarly, bool bPositions, SpecificityWork& work, CandidateHit& hit);

// ExhaustiveStage1 for count positions of gene iGene at once (count at most
// CBatchAligner::kMaxProbes; work.batch.Lanes() of them keep its kernel busy): position
// pStarts[i] gets row pRows[i] (nGenes entries), hit pHits[i] and result pbCandidates[i], exactly
// as ExhaustiveStage1 would give them, the genes being aligned against all the positions still
// going in one batch. With bStopEarly a position stops taking part at its first gene closer
// than dMinNonTargetDistance; the entries of the genes after it are left as they were. The hit of
// a rejected position names the gene that was too close (-1 when there is no other gene).
void ExhaustiveStage1Batch(const DesignContext& ctx, std::int32_t iGene, const std::int32_t* pStarts,
                           std::size_t count, std::vector<HitRecord>* pRows, bool bStopEarly, bool bPositions,
                           SpecificityWork& work, CandidateHit* pHits, bool* pbCandidates);

// Exhaustive stage 2: the free energy of the probe with the whole closest gene; accepts when it is
// at least dMinFreeEnergy.
bool ExhaustiveStage2(const DesignContext& ctx, std::int32_t iGene, const CandidateHit& hit, SpecificityWork& work,
                      CPlatform& platform, SpecificityOutcome& outcome);

}  // namespace mirovel
