// Plain-byte messages of a cluster run: the set-up (parameters and gene table), the start of a
// per-gene pass (derived limits and probe flags), and one gene's design result with the messages
// its design raised. Every rank runs the same build, so values travel in the machine's own
// layout; a message that does not decode to the end is refused.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "design/PerGeneDesign.h"

namespace mirovel {

class CMirovelDoc;

using ByteBuffer = std::vector<char>;

// A message that does not decode (short, or bytes left over).
class MessageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One thing a gene's design told its platform, kept until rank 0 replays it in gene order.
struct PlatformEvent {
    enum class Kind : std::uint8_t { kMessage = 0, kRefresh = 1, kTrace = 2 };
    Kind kind = Kind::kTrace;
    std::int32_t iValue = 0;  // the counter of a refresh
    std::string strText;
};

// A platform that keeps what it is told, in order.
class CRecordingPlatform final : public CPlatform {
public:
    void MessageBox(const std::string& strText) override;
    void RefreshViews(int iCurrentGene) override;
    void Trace(const std::string& strText) override;
    std::vector<PlatformEvent> vEvents;
};

// Tells platform the recorded events again, in their order.
void ReplayEvents(const std::vector<PlatformEvent>& vEvents, CPlatform& platform);

// Set-up: the design parameters, the run settings the workers need and the gene table.
struct SetupMessage {
    std::int32_t iThreads = 0;  // --threads as given (0: every core of the rank's machine)
    bool bDenseHitScan = false;
};
ByteBuffer EncodeSetup(const CMirovelDoc& doc, const SetupMessage& setup);
// Fills doc's parameters and gene table (names and sequences; the per-run data stays empty).
SetupMessage DecodeSetup(const ByteBuffer& buffer, CMirovelDoc& doc);

// Start of a pass: which pass, the range and thresholds derived by the Design run, and every
// gene's byProbeFlags (the group pass skips and reads them).
struct PassMessage {
    bool bGroupPass = false;
    std::int32_t iFirstGeneIndex = 0;
    std::int32_t iEndGeneIndex = 0;
    double dMinNonTargetDistance = 0.0;
    std::int32_t iMinGroupDistance = 0;
    double dMinProbeDistance = 0.0;
    std::vector<std::uint8_t> vbyProbeFlags;
};
PassMessage PassFromDocument(const CMirovelDoc& doc, bool bGroupPass);
// Sets the pass's derived values and probe flags on a worker's document.
void ApplyPass(const PassMessage& pass, CMirovelDoc& doc);
ByteBuffer EncodePass(const PassMessage& pass);
PassMessage DecodePass(const ByteBuffer& buffer);

// One designed gene: its result and the events of its design.
ByteBuffer EncodeResult(const GeneDesignResult& result, const std::vector<PlatformEvent>& vEvents);
void DecodeResult(const ByteBuffer& buffer, GeneDesignResult& result, std::vector<PlatformEvent>& vEvents);

}  // namespace mirovel
