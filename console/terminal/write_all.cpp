/*
 * Tries write() first and sleeps in ppoll() only when the descriptor has no room, with one
 * deadline shared by all the sleeps.
 */
#include "console/terminal/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/monotonic_time.h"
#include "base/system_time.h"

namespace klaviatura {

bool WriteAll(int fd, const char* bytes, std::size_t size, WritePatience patience) {
  // The clock's reader is async-signal-safe, as this function must be.
  const MonotonicTime deadline =
      patience.limit ? MonotonicClock::now() + *patience.limit : MonotonicTime{};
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
    if (patience.limit) {
      // Measured afresh before each wait: with a 500 ms limit and 200 ms gone, ppoll gets 300 ms.
      const std::chrono::nanoseconds left = deadline - MonotonicClock::now();
      if (left <= std::chrono::nanoseconds::zero()) return false;
      wait = TimespecOf(left);
      timeout = &wait;
    }
    pollfd room{fd, POLLOUT, 0};
    // A timeout or a caught signal also leads back to write(), so the remaining bytes get another
    // try before the deadline check gives up.
    if (ppoll(&room, 1, timeout, patience.waitMask) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace klaviatura
