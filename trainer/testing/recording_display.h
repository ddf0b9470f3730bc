// A display for tests that shows nothing and keeps a log: how often the Console
// presented its screen and at which ticks of the session's clock the bell sounded
// (Beep waits for the tune player to fall silent first, so the tick shows that wait).
#pragma once

#include <cstddef>
#include <vector>

#include "console/core/display.h"
#include "sound/core/tick_clock.h"

namespace klaviatura::testing {

class RecordingDisplay final : public Display {
 public:
  explicit RecordingDisplay(TickClock& clock) : clock_(clock) {}

  void Present(const ScreenModel&) override { ++presents_; }
  void Bell() override { bellTicks_.push_back(clock_.Now()); }

  std::size_t Presents() const { return presents_; }
  const std::vector<Tick>& BellTicks() const { return bellTicks_; }

 private:
  TickClock& clock_;
  std::size_t presents_ = 0;
  std::vector<Tick> bellTicks_;
};

}  // namespace klaviatura::testing
