#include "console/core/console.h"

namespace klaviatura {

Console::Console(Display& display, KeySource& keySource, TunePlayer& player)
    : display_(display), keySource_(keySource), player_(player), screen_(*this) {}

KeyString Console::PollKey() {
  Present();
  return keySource_.NextKey();
}

// The bell never cuts into the last note of a tune that PlayTune has left sounding.
void Console::Beep() {
  player_.WaitTuneIdle();
  Present();
  display_.Bell();
}

void Console::Present() { display_.Present(screen_); }

}  // namespace klaviatura
