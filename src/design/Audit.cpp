#include "design/Audit.h"

namespace mirovel {

const char* AuditStageName(AuditStage stage) {
    switch (stage) {
        case AuditStage::kNone: return "";
        case AuditStage::kComposition: return "composition";
        case AuditStage::kUnknownBase: return "unknown_base";
        case AuditStage::kBaseRun: return "base_run";
        case AuditStage::kRepeatedWord: return "repeated_word";
        case AuditStage::kContiguousMatch: return "contiguous_match";
        case AuditStage::kAddedSequence: return "added_sequence";
        case AuditStage::kSimilarity: return "similarity";
        case AuditStage::kFreeEnergy: return "free_energy";
        case AuditStage::kTmWindow: return "tm_window";
        case AuditStage::kSpacing: return "spacing";
        case AuditStage::kPerTargetCap: return "per_target_cap";
    }
    return "";
}

AuditStage GeneAudit::LimitingStage() const {
    for (int s = kAuditStageCount - 1; s > 0; --s)
        if (vRemoved[static_cast<std::size_t>(s)] > 0) return static_cast<AuditStage>(s);
    return AuditStage::kNone;
}

}  // namespace mirovel
