// A speaker for tests: keeps every notification as a log and works out from it what
// the speaker sounds, tick by tick. A Cut drops what was scheduled from its tick on,
// as a real device would.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/core/speaker.h"

namespace klaviatura {

enum class RecordedEventKind { BeginRun, Sound, Cut };

struct RecordedEvent {
  RecordedEventKind kind;
  Tick tick;             // BeginRun's first tick, Sound's start, Cut's tick
  Tick duration = 0;     // Sound only
  std::uint16_t hz = 0;  // Sound only
  friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

// From `tick` on the speaker sounds `hz` (0 is silence) until the next change.
struct ToneChange {
  Tick tick;
  std::uint16_t hz;
  friend bool operator==(const ToneChange&, const ToneChange&) = default;
};

// One stretch of sound as it will be heard, after cuts.
struct SoundSpan {
  Tick start;
  Tick duration;
  std::uint16_t hz;
  friend bool operator==(const SoundSpan&, const SoundSpan&) = default;
};

class RecordingSpeaker final : public Speaker {
 public:
  void BeginRun(Tick firstTick) override;
  void Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) override;
  void Cut(Tick tick) override;

  const std::vector<RecordedEvent>& Events() const { return events_; }
  // The Sound notifications in order, shortened or dropped by later cuts; silent
  // spans (gaps and rests) included.
  const std::vector<SoundSpan>& Spans() const { return spans_; }
  // What sounds during tick `tick`: 0 for silence or no sound at all.
  std::uint16_t ToneAt(Tick tick) const;
  // Every change of what is heard, in order, from silence before the first sound;
  // silent spans next to each other, or next to no sound at all, make no change.
  std::vector<ToneChange> ToneChanges() const;
  void Clear();

 private:
  std::vector<RecordedEvent> events_;
  std::vector<SoundSpan> spans_;
};

}  // namespace klaviatura
