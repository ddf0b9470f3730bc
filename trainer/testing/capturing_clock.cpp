#include "trainer/testing/capturing_clock.h"

namespace klaviatura::testing {

void CapturingClock::CaptureAt(Tick tick, std::function<void()> capture) {
  pending_.emplace(tick, std::move(capture));
}

void CapturingClock::WaitUntil(Tick tick) {
  if (atEveryWait_) atEveryWait_();
  // Time leaves every tick before `tick`: their captures see the state as it is now.
  while (!pending_.empty() && pending_.begin()->first < tick) {
    auto capture = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    capture();
  }
  ForwardingClock::WaitUntil(tick);
}

void CapturingClock::Finish() {
  while (!pending_.empty()) {
    auto capture = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    capture();
  }
}

}  // namespace klaviatura::testing
