// The one way bytes go to the terminal or to standard output, safe inside a signal
// handler: the whole string, retried after EINTR and partial writes. A descriptor
// with no room (EAGAIN: the terminal has stopped reading, or its descriptor is non-
// blocking) is waited on with poll() for room, for at most `patience` in all, and
// with `waitMask` as the signal mask while waiting, so that a signal held back around
// the write can still land then. Any other failure gives up silently: a terminal or a
// pipe that is gone.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace klaviatura {

struct WritePatience {
  std::optional<std::chrono::milliseconds> limit;  // none: wait for room as long as it takes
  const sigset_t* waitMask = nullptr;              // null: the caller's mask
};

// Whether every byte went out.
bool WriteAll(int fd, const char* bytes, std::size_t size, WritePatience patience = {});

}  // namespace klaviatura
