#include "console/keyboard/key_wait_wake.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace klaviatura {

namespace {

std::atomic<int> registeredWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

}  // namespace

void WakeKeyWait() noexcept {
  const int fd = registeredWakeFd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  // A full eventfd counter (never reached) or a closed one: nothing to wake.
  [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void RegisterKeyWaitWake(int eventFd) noexcept { registeredWakeFd.store(eventFd); }

}  // namespace klaviatura
