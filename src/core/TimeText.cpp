#include "core/TimeText.h"

#include <ctime>

namespace mirovel {

std::string TimeTextNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local) == nullptr) return std::string();
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%H:%M:%S %A, %B %d, %Y", &local);
    return std::string(buffer, n);
}

}  // namespace mirovel
