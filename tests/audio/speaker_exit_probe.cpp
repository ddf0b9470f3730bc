// A program that plays the error click through the program's speaker and ends, as
// the trainer ends after its farewell: it writes "end" to standard output just before
// it returns from main, so that a test can tell how long the end takes whatever the
// sound server does.
#include <cstdio>

#include "sound/audio/audio_speaker.h"
#include "sound/monotonic_tick_clock.h"
#include "sound/tune_player.h"

int main() {
  using namespace klaviatura;
  MonotonicTickClock clock;
  AudioSpeaker speaker(clock);
  TunePlayer player(clock, speaker);
  player.PlayTune("L15N6N3");
  player.StopTunes();
  std::puts("end");
  std::fflush(stdout);
  return 0;
}
