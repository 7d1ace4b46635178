// The version of the program and the engine, as the build gives it.
#pragma once

namespace mirovel {

// "major.minor", the project version.
const char* MirovelVersion();

}  // namespace mirovel
