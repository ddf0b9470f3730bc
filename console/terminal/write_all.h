// The one way bytes are written out whole: to the terminal, to standard output, to a
// report or a results file. Safe inside a signal handler: the whole of the bytes (or
// of several pieces, one after the other, in one writev as far as the system allows),
// retried after EINTR and partial writes. A descriptor with no room (EAGAIN: the
// terminal has stopped reading, or its descriptor is non-blocking) is waited on with
// poll() for room, for at most `patience` in all, and with `waitMask` as the signal
// mask while waiting, so that a signal held back around the write can still land
// then. Any other failure gives up at once: a terminal or a pipe that is gone, a full
// disc.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace klaviatura {

struct WritePatience {
  std::optional<std::chrono::milliseconds> limit;  // none: wait for room as long as it takes
  const sigset_t* waitMask = nullptr;              // null: the caller's mask
};

// A file's writes do not wait for room: EAGAIN is the failure, as any other.
inline constexpr WritePatience kNoPatience{std::chrono::milliseconds::zero(), nullptr};

// Whether every byte went out.
bool WriteAll(int fd, const char* bytes, std::size_t size, WritePatience patience = {});

// Writes every piece, up to kMaxPieces of them (EINVAL for more). 0, or the errno of
// the failure (EAGAIN once the patience ran out; ENOSPC for a write that took nothing).
inline constexpr std::size_t kMaxPieces = 8;
int WritePieces(int fd, std::span<const std::string_view> pieces, WritePatience patience = {});

}  // namespace klaviatura
