// A program that plays the error click through the program's speaker and ends, as
// the trainer ends after its farewell: it writes "end" to standard output just before
// it returns from main, so that a test can tell how long the end takes whatever the
// sound server does. The backend is the one the program would take (KLAVIATURA_SOUND
// forces one).
#include <cstdio>

#include "sound/backends/audio_speaker.h"
#include "sound/backends/backend_choice.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/backends/sound_backends.h"
#include "sound/core/tune_player.h"

int main() {
  using namespace klaviatura;
  MonotonicTickClock clock;
  AudioSpeaker speaker(clock, SpeakerOptionsFor(ChooseBackend(SessionSoundSetting())));
  TunePlayer player(clock, speaker);
  player.PlayTune("L15N6N3");
  player.StopTunes();
  std::puts("end");
  std::fflush(stdout);
  return 0;
}
