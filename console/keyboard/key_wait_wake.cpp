#include "console/keyboard/key_wait_wake.h"

#include <unistd.h>

#include <cstdint>

namespace klaviatura {

void WakeKeyWait(int eventFd) noexcept {
  if (eventFd < 0) return;
  const std::uint64_t one = 1;
  // A full eventfd counter (never reached) or a closed one: nothing to wake.
  [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

}  // namespace klaviatura
