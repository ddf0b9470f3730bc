#include "app/presenting_clock.h"

namespace klaviatura {

void PresentingClock::WaitUntil(Tick tick) {
  if (beforeWait_ && tick > inner_.Now()) beforeWait_();
  inner_.WaitUntil(tick);
}

}  // namespace klaviatura
