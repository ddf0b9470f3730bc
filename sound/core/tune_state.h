// The tune player's settings, which tune strings change and which carry over from one
// PlayTune call to the next: nothing resets them during a run.
#pragma once

namespace klaviatura {

enum class Articulation { Normal, Legato, Staccato };
enum class PlayMode { Foreground, Background };

struct TuneState {
  int tempo = 120;        // quarter notes a minute, 32..255
  int defaultLength = 4;  // note value, 1..64 (4 is a quarter note)
  int octave = 4;         // 0..6
  Articulation articulation = Articulation::Normal;
  PlayMode mode = PlayMode::Foreground;
  friend bool operator==(const TuneState&, const TuneState&) = default;
};

}  // namespace klaviatura
