// A TickClock for tests that passes everything on to the session's virtual clock and,
// on the way, runs the captures asked for at chosen ticks.
//
// A capture at tick c is run when time is about to move past c, that is at the first
// wait that goes beyond c: it sees the screen (or anything else) as it stands at the
// end of tick c, after everything the program did at that tick. Captures still
// pending when the session ends are run by Finish(), on the final state. A hook set
// with SetAtEveryWait runs at every wait, before any capture due then.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "sound/core/forwarding_clock.h"

namespace klaviatura::testing {

class CapturingClock final : public ForwardingClock {
 public:
  using ForwardingClock::ForwardingClock;

  void CaptureAt(Tick tick, std::function<void()> capture);
  void SetAtEveryWait(std::function<void()> hook) { atEveryWait_ = std::move(hook); }
  // Runs every capture still pending.
  void Finish();

  void WaitUntil(Tick tick) override;

 private:
  std::multimap<Tick, std::function<void()>> pending_;
  std::function<void()> atEveryWait_;
};

}  // namespace klaviatura::testing
