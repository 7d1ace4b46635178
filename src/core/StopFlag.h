// Stopping a run from outside: the front end sets a flag (Stop button, window closing, Ctrl-C or
// SIGTERM), the stages read it between genes and inside long per-gene loops and end the run by
// throwing RunStopped. A stopped run returns no result, so nothing is written from it.
#pragma once

#include <atomic>
#include <stdexcept>

namespace mirovel {

// Set by the front end (any thread, or a signal handler: std::atomic<bool> is lock-free here).
using StopFlag = std::atomic<bool>;

// What a stage throws when it sees the flag set.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("Design stopped") {}
};

// pStop may be null (a run nobody can stop).
inline bool StopRequested(const StopFlag* pStop) { return pStop != nullptr && pStop->load(std::memory_order_relaxed); }

inline void ThrowIfStopped(const StopFlag* pStop) {
    if (StopRequested(pStop)) throw RunStopped();
}

}  // namespace mirovel
