#include "console/terminal/write_all.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/monotonic_time.h"
#include "base/system_time.h"

namespace klaviatura {

namespace {

// Waits for room until `deadline` (without a limit: for as long as it takes); false
// once the deadline has passed or the wait failed. The clock's reader is
// async-signal-safe, as this must be.
bool AwaitRoom(int fd, WritePatience patience, MonotonicTime deadline) {
  timespec wait{};
  timespec* timeout = nullptr;
  if (patience.limit) {
    const std::chrono::nanoseconds left = deadline - MonotonicClock::now();
    if (left <= std::chrono::nanoseconds::zero()) return false;
    wait = TimespecOf(left);
    timeout = &wait;
  }
  pollfd room{fd, POLLOUT, 0};
  return ppoll(&room, 1, timeout, patience.waitMask) >= 0 || errno == EINTR;
}

}  // namespace

int WritePieces(int fd, std::span<const std::string_view> texts, WritePatience patience) {
  if (texts.size() > kMaxPieces) return EINVAL;
  const MonotonicTime deadline =
      patience.limit ? MonotonicClock::now() + *patience.limit : MonotonicTime{};
  std::array<iovec, kMaxPieces> pieces{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    pieces[i] = iovec{const_cast<char*>(texts[i].data()), texts[i].size()};
  const std::size_t count = texts.size();
  std::size_t next = 0;
  while (next < count) {
    if (pieces[next].iov_len == 0) {
      ++next;
      continue;
    }
    // One piece left goes out with write(), the call the signal handlers' writes
    // have always been.
    const ssize_t written = count - next == 1
                                ? write(fd, pieces[next].iov_base, pieces[next].iov_len)
                                : writev(fd, &pieces[next], static_cast<int>(count - next));
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN) return error;
      if (!AwaitRoom(fd, patience, deadline)) return error;
      continue;
    }
    if (written == 0) return ENOSPC;
    auto left = static_cast<std::size_t>(written);
    while (next < count && left >= pieces[next].iov_len) {
      left -= pieces[next].iov_len;
      ++next;
    }
    if (next < count) {
      pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
      pieces[next].iov_len -= left;
    }
  }
  return 0;
}

bool WriteAll(int fd, const char* bytes, std::size_t size, WritePatience patience) {
  const std::string_view whole(bytes, size);
  return WritePieces(fd, std::span(&whole, 1), patience) == 0;
}

}  // namespace klaviatura
