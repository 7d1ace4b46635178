#include "core/TimeText.h"

#include <ctime>
#include <locale.h>

namespace mirovel {

std::string TimeTextNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local) == nullptr) return std::string();
    // Day and month names in English whatever the process locale: the desktop front end switches
    // to the user's locale, and the report's time texts stay the same for every user.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return std::string();
    char buffer[128];
    const std::size_t n = strftime_l(buffer, sizeof buffer, "%H:%M:%S %A, %B %d, %Y", &local, cLocale);
    freelocale(cLocale);
    return std::string(buffer, n);
}

}  // namespace mirovel
