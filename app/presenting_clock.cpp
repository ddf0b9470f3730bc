/*
 * Calls the hook only for ticks still ahead, then waits.
 */
#include "app/presenting_clock.h"

namespace klaviatura {

void PresentingClock::WaitUntil(Tick tick) {
  if (beforeWait_ && tick > Now()) beforeWait_();
  ForwardingClock::WaitUntil(tick);
}

}  // namespace klaviatura
