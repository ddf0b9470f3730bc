// A TickClock that passes everything on to another clock. The clocks that add
// something to the waits (the program's, which brings the screen up to date first; the
// tests', which take captures at chosen ticks) derive from it and override WaitUntil.
#pragma once

#include "sound/core/tick_clock.h"

namespace klaviatura {

class ForwardingClock : public TickClock {
 public:
  explicit ForwardingClock(TickClock& inner) : inner_(inner) {}

  Tick Now() override { return inner_.Now(); }
  void WaitUntil(Tick tick) override { inner_.WaitUntil(tick); }
  void StartRun() override { inner_.StartRun(); }
  MonotonicTime TimeOf(Tick tick) const override { return inner_.TimeOf(tick); }

 private:
  TickClock& inner_;
};

}  // namespace klaviatura
