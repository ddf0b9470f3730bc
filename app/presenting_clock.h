// The player's clock as the program uses it: the monotonic tick clock, with the screen
// brought up to date before every wait. The Console draws into its model and presents
// it before anything the pupil can observe; a tune is one of those things, since a
// hint written just before a tune must be readable while the tune plays.
#pragma once

#include <functional>

#include "sound/tick_clock.h"

namespace klaviatura {

class PresentingClock final : public TickClock {
 public:
  explicit PresentingClock(TickClock& inner) : inner_(inner) {}

  // Called before a wait that will actually wait.
  void SetBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  Tick Now() override { return inner_.Now(); }
  void WaitUntil(Tick tick) override;
  void StartRun() override { inner_.StartRun(); }
  std::int64_t NanosecondsOf(Tick tick) const override { return inner_.NanosecondsOf(tick); }

 private:
  TickClock& inner_;
  std::function<void()> beforeWait_;
};

}  // namespace klaviatura
