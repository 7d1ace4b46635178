// Why each gene got its probes, or none: every candidate start position of a gene is counted once,
// at the first stage of the design that removed it, in the order of the pipeline; the positions
// no stage removed are the gene's kept unique probes.
#pragma once

#include <array>
#include <cstdint>

namespace mirovel {

// The stages that remove candidate positions, in pipeline order.
enum class AuditStage : std::uint8_t {
    kNone = 0,         // not removed
    kComposition,      // single-base share or GC content of the window
    kUnknownBase,      // an N in or just after the window
    kBaseRun,          // a run of one base
    kRepeatedWord,     // a word occurring twice in the window
    kContiguousMatch,  // an exact stretch shared with another gene
    kAddedSequence,    // the whole oligo with its added bases matches another gene or binds itself
    kSimilarity,       // too similar to a non-target (or no non-target to measure against)
    kFreeEnergy,       // duplex with the closest non-target too stable
    kTmWindow,         // outside the kept melting-temperature window or bounds
    kSpacing,          // too close to, or too similar to, a probe already picked
    kPerTargetCap,     // beyond the number of probes kept per gene
};
constexpr int kAuditStageCount = 12;  // including kNone

// The stage after per_target_cap in a run that verifies its probes (RunOptions::bVerify): unique
// probes the exhaustive measures rejected after the picking. It comes after the passes, so its
// counts are kept in DesignResult::vVerifyDropped rather than in GeneAudit.
constexpr const char* kVerifyStageName = "verify";

// The column name of a stage ("composition", "unknown_base", ...); "" for kNone.
const char* AuditStageName(AuditStage stage);

struct GeneAudit {
    std::int32_t nCandidates = 0;  // start positions examined: gene length - L when positive
    std::uint8_t bTooShort = 0;    // designed, but no candidate position at all
    std::array<std::int32_t, kAuditStageCount> vRemoved{};  // positions removed, by stage
    std::int32_t nKeptUnique = 0;
    // The non-target gene that limited most of the positions removed for contiguous match,
    // similarity or free energy (the lower gene on ties), and how many; -1 when none.
    std::int32_t iClosestGene = -1;
    std::int32_t nClosestGeneCount = 0;

    std::int32_t& Removed(AuditStage stage) { return vRemoved[static_cast<std::size_t>(stage)]; }
    std::int32_t Removed(AuditStage stage) const { return vRemoved[static_cast<std::size_t>(stage)]; }
    // The last stage in pipeline order that removed any position; kNone when none did.
    AuditStage LimitingStage() const;
};

}  // namespace mirovel
