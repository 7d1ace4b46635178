#include "core/Platform.h"

#include <cstdarg>
#include <cstdio>

namespace mirovel {

void Trace(CPlatform& platform, const char* szFormat, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(buffer, sizeof buffer, szFormat, args);
    va_end(args);
    platform.Trace(buffer);
}

}  // namespace mirovel
