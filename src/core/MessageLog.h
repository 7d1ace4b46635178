// Recording and replay of what an engine stage tells its platform. A stage that runs away from
// the front end (a worker thread, another rank of a cluster run, a test) is handed a recording
// platform; the recorded events are told to the real platform later, in the order of the genes,
// so the front end sees the same sequence of calls whatever ran where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Platform.h"

namespace mirovel {

// One call a stage made on its platform.
struct PlatformEvent {
    enum class Kind : std::uint8_t { kMessage = 0, kRefresh = 1, kTrace = 2 };
    Kind kind = Kind::kTrace;
    std::int32_t iValue = 0;  // the counter of a refresh
    std::string strText;      // the text of a message or trace
};

// A platform that keeps every call, in order.
class CRecordingPlatform : public CPlatform {
public:
    void MessageBox(const std::string& strText) override;
    void RefreshViews(int iCurrentGene) override;
    void Trace(const std::string& strText) override;

    // The texts of the messages, the counters of the refreshes and the texts of the traces, each
    // in the order they came.
    std::vector<std::string> Messages() const;
    std::vector<int> Refreshes() const;
    std::vector<std::string> Traces() const;

    std::vector<PlatformEvent> vEvents;
};

// Tells platform the recorded events again, in their order.
void ReplayEvents(const std::vector<PlatformEvent>& vEvents, CPlatform& platform);

}  // namespace mirovel
