/*
 * Pushes a byte string out through write(), advancing past whatever each call accepted until
 * nothing is left. When the descriptor is full, it sleeps in ppoll() and then tries again.
 */
#include "console/terminal/write_all.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace klaviatura {

namespace {

// clock_gettime is async-signal-safe; the shared monotonic reader need not be.
std::int64_t NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool WriteAll(int fd, const char* bytes, std::size_t size, WritePatience patience) {
  // Fixed once, so repeated waits share one budget instead of each starting afresh.
  const std::int64_t deadline =
      patience.milliseconds < 0 ? 0 : NowMilliseconds() + patience.milliseconds;
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written >= 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    timespec wait{};
    timespec* timeout = nullptr;
    if (patience.milliseconds >= 0) {
      const std::int64_t left = deadline - NowMilliseconds();
      if (left <= 0) return false;
      // 2500 ms left becomes 2 s and 500000000 ns.
      wait.tv_sec = static_cast<time_t>(left / 1000);
      wait.tv_nsec = static_cast<long>(left % 1000) * 1000000;
      timeout = &wait;
    }
    pollfd room{fd, POLLOUT, 0};
    // An interrupted wait returns to write(), and the time left is computed again if there is
    // still no room.
    if (ppoll(&room, 1, timeout, patience.waitMask) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace klaviatura
