#include "core/Version.h"

namespace mirovel {

const char* MirovelVersion() { return MIROVEL_VERSION; }

}  // namespace mirovel
