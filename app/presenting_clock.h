// The player's clock as the program uses it: the monotonic tick clock, with the screen
// brought up to date before every wait. The Console draws into its model and presents
// it before anything the pupil can observe; a tune is one of those things, since a
// hint written just before a tune must be readable while the tune plays.
#pragma once

#include <functional>
#include <utility>

#include "sound/core/forwarding_clock.h"

namespace klaviatura {

class PresentingClock final : public ForwardingClock {
 public:
  using ForwardingClock::ForwardingClock;

  // Called before a wait that will actually wait.
  void SetBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  void WaitUntil(Tick tick) override;

 private:
  std::function<void()> beforeWait_;
};

}  // namespace klaviatura
