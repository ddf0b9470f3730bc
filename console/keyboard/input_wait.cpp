/*
 * Makes one poll() and one read() per call, leaving any retry to the caller.
 */
#include "console/keyboard/input_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_time.h"

namespace klaviatura {

InputWait WaitForInput(int fd, std::optional<std::chrono::milliseconds> timeout) {
  pollfd entry{fd, POLLIN, 0};
  int result = poll(&entry, 1, PollMilliseconds(timeout));
  // A failure other than a signal counts as ready, so that the read which follows reports it.
  if (result < 0) return errno == EINTR ? InputWait::kInterrupted : InputWait::kReady;
  if (result == 0) return InputWait::kTimedOut;
  // POLLHUP, POLLERR and POLLNVAL are reported as ready too: the read then tells the end.
  return InputWait::kReady;
}

InputRead ReadInput(int fd, std::string& bytes, std::size_t limit) {
  std::size_t start = bytes.size();
  bytes.resize(start + limit);
  ssize_t count = read(fd, bytes.data() + start, limit);
  // Saved at once, because later library calls may change errno.
  int readError = errno;
  // Drops the unused room; after an end or a failure, the earlier bytes remain as they were.
  bytes.resize(start + (count > 0 ? static_cast<std::size_t>(count) : 0));
  if (count > 0) return InputRead::kBytes;
  if (count < 0 && (readError == EINTR || readError == EAGAIN || readError == EWOULDBLOCK)) {
    return InputRead::kNothing;
  }
  return InputRead::kEnded;
}

}  // namespace klaviatura
