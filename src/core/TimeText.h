// Local time as "%H:%M:%S %A, %B %d, %Y"; empty when the time cannot be converted or formatted.
#pragma once

#include <string>

namespace mirovel {

std::string TimeTextNow();

}  // namespace mirovel
