// Plain-byte messages of a cluster run: the set-up (parameters and gene table), the start of a
// per-gene pass (the pass and the probe flags), and one gene's design result with the messages
// its design raised; the checkpoint journal (run/Journal.h) stores results in the same form. Every
// rank runs the same build, so values travel in the machine's own layout; a message that does not
// decode to the end is refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "compare/WordHitScore.h"
#include "core/DesignParams.h"
#include "core/MessageLog.h"
#include "core/TranscriptLayout.h"
#include "input/GeneRecord.h"
#include "run/PerGeneDesign.h"

namespace mirovel {

using ByteBuffer = std::vector<char>;

// A message that does not decode (short, or bytes left over).
class MessageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Set-up: the design parameters, the run settings the workers need and the gene table of the run
// (the targets, then any background) with the number of targets. Every rank derives the word
// indexes and limits from them itself (BuildDesignTables).
struct SetupMessage {
    std::int32_t iThreads = 0;  // --threads as given (0: every core of the rank's machine)
    HitScoreMethod eHitScoreMethod = HitScoreMethod::kSparse;
    bool bAudit = false;  // count where each gene's candidate positions are removed
    // Set by DecodeSetup: genes 0 .. nTargetGenes - 1 of the table are targets, the rest background.
    // EncodeSetup writes the size of its target list instead.
    std::int32_t nTargetGenes = 0;
    // Genes of several transcripts: where each transcript lies in its gene's record (sent when
    // pLayout is set; DecodeSetup fills layout and sets bLayout).
    const TranscriptLayout* pLayout = nullptr;
    bool bLayout = false;
    TranscriptLayout layout{};
};
ByteBuffer EncodeSetup(const DesignParams& params, const std::vector<GeneRecord>& vGenes, const SetupMessage& setup);
// The same for a run with a background: the table sent is vGenes followed by vBackground.
ByteBuffer EncodeSetup(const DesignParams& params, const std::vector<GeneRecord>& vGenes,
                       const std::vector<GeneRecord>& vBackground, const SetupMessage& setup);
// Fills the parameters and the gene table (names and sequences, background included); the
// returned nTargetGenes tells the targets from the background.
SetupMessage DecodeSetup(const ByteBuffer& buffer, DesignParams& params, std::vector<GeneRecord>& vGenes);

// Start of a pass: which pass, and every gene's probe flags (the group pass skips and reads them).
struct PassMessage {
    GenePass pass = GenePass::kUnique;
    std::vector<std::uint8_t> vbyProbeFlags;
};
ByteBuffer EncodePass(const PassMessage& pass);
PassMessage DecodePass(const ByteBuffer& buffer);

// One designed gene: its result and the events of its design.
ByteBuffer EncodeResult(const GeneDesignResult& result, const std::vector<PlatformEvent>& vEvents);
void DecodeResult(const ByteBuffer& buffer, GeneDesignResult& result, std::vector<PlatformEvent>& vEvents);

}  // namespace mirovel
