/*
 * Plays the tune into a recording speaker on a virtual clock, then keeps its sounding spans and
 * measures the gaps between them.
 */
#include "sound/testing/tune_notes.h"

#include "sound/core/tune_player.h"
#include "sound/testing/virtual_clock.h"

namespace klaviatura {

std::vector<SoundSpan> NotesOfTune(const char* music) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  player.PlayTune(music);
  player.WaitTuneIdle();
  std::vector<SoundSpan> notes;
  Tick first = 0;
  for (const SoundSpan& span : speaker.Spans()) {
    if (span.hz == 0) continue;
    if (notes.empty()) first = span.start;
    notes.push_back({span.start - first, span.duration, span.hz});
  }
  return notes;
}

std::vector<Tick> SilencesBetween(const std::vector<SoundSpan>& notes) {
  std::vector<Tick> silences;
  for (std::size_t i = 1; i < notes.size(); ++i) {
    // A note of 79 ticks from 0 and the next from 89 leave 89 - (0 + 79) = 10; fewer than two
    // notes leave an empty list.
    silences.push_back(notes[i].start - (notes[i - 1].start + notes[i - 1].duration));
  }
  return silences;
}

}  // namespace klaviatura
