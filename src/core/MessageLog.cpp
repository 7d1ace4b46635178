#include "core/MessageLog.h"

namespace mirovel {
namespace {

std::vector<std::string> TextsOf(const std::vector<PlatformEvent>& vEvents, PlatformEvent::Kind kind) {
    std::vector<std::string> vTexts;
    for (const PlatformEvent& event : vEvents)
        if (event.kind == kind) vTexts.push_back(event.strText);
    return vTexts;
}

}  // namespace

void CRecordingPlatform::MessageBox(const std::string& strText) {
    vEvents.push_back({PlatformEvent::Kind::kMessage, 0, strText});
}

void CRecordingPlatform::RefreshViews(int iCurrentGene) {
    vEvents.push_back({PlatformEvent::Kind::kRefresh, iCurrentGene, std::string()});
}

void CRecordingPlatform::Trace(const std::string& strText) {
    vEvents.push_back({PlatformEvent::Kind::kTrace, 0, strText});
}

std::vector<std::string> CRecordingPlatform::Messages() const { return TextsOf(vEvents, PlatformEvent::Kind::kMessage); }

std::vector<std::string> CRecordingPlatform::Traces() const { return TextsOf(vEvents, PlatformEvent::Kind::kTrace); }

std::vector<int> CRecordingPlatform::Refreshes() const {
    std::vector<int> vCounters;
    for (const PlatformEvent& event : vEvents)
        if (event.kind == PlatformEvent::Kind::kRefresh) vCounters.push_back(event.iValue);
    return vCounters;
}

void ReplayEvents(const std::vector<PlatformEvent>& vEvents, CPlatform& platform) {
    for (const PlatformEvent& event : vEvents) {
        switch (event.kind) {
        case PlatformEvent::Kind::kMessage: platform.MessageBox(event.strText); break;
        case PlatformEvent::Kind::kRefresh: platform.RefreshViews(event.iValue); break;
        case PlatformEvent::Kind::kTrace: platform.Trace(event.strText); break;
        }
    }
}

}  // namespace mirovel
