// A clock for tests: ticks pass only when asked. Now() starts at 0, WaitUntil jumps
// straight to the tick waited for, and Advance lets a test move time on by hand, so a
// tune plays instantly and every tick is exact. Its tick 0 is at nanosecond 0.
#pragma once

#include <algorithm>

#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"

namespace klaviatura {

class VirtualClock final : public TickClock {
 public:
  Tick Now() override { return now_; }
  void WaitUntil(Tick tick) override { now_ = std::max(now_, tick); }
  void StartRun() override {}
  MonotonicTime TimeOf(Tick tick) const override { return MonotonicTime(DurationOfTicks(tick)); }

  void Advance(Tick ticks) { now_ += ticks; }

 private:
  Tick now_ = 0;
};

}  // namespace klaviatura
