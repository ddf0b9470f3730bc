// A stall made on purpose: the whole process stopped with SIGSTOP for a known time by
// a child, as a machine that stands still would stop it.
#pragma once

#include <cstdint>

namespace klaviatura {

// Stops this process for `nanoseconds`, counted from when every one of its threads
// stands still; returns once it has been continued.
void StopThisProcessFor(std::int64_t nanoseconds);

}  // namespace klaviatura
