/*
 * Keeps two views of what it is told: a log of each notification, and a list of spans that later
 * cuts rewrite. Sound feeds both, while the tone queries read just the spans.
 */
#include "sound/testing/recording_speaker.h"

namespace klaviatura {

void RecordingSpeaker::BeginRun(Tick firstTick) {
  events_.push_back({RecordedEventKind::BeginRun, firstTick});
}

void RecordingSpeaker::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  events_.push_back({RecordedEventKind::Sound, startTick, durationTicks, hz});
  spans_.push_back({startTick, durationTicks, hz});
}

// Popping from the back expects spans in order of start. After Cut(45), a span of 10 ticks from 50
// goes and one from 40 keeps 5.
void RecordingSpeaker::Cut(Tick tick) {
  events_.push_back({RecordedEventKind::Cut, tick});
  while (!spans_.empty() && spans_.back().start >= tick) spans_.pop_back();
  for (SoundSpan& span : spans_) {
    if (span.start + span.duration > tick) span.duration = tick - span.start;
  }
}

std::uint16_t RecordingSpeaker::ToneAt(Tick tick) const {
  for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
    if (span->start <= tick && tick < span->start + span->duration) return span->hz;
  }
  return 0;
}

std::vector<ToneChange> RecordingSpeaker::ToneChanges() const {
  std::vector<ToneChange> changes;
  std::uint16_t heard = 0;
  Tick end = 0;
  auto change = [&](Tick tick, std::uint16_t hz) {
    if (hz == heard) return;
    changes.push_back({tick, hz});
    heard = hz;
  };
  for (const SoundSpan& span : spans_) {
    if (span.duration <= 0) continue;
    // A gap ends the earlier tone at its own end: after 27 to 32, a sound at 40 first yields
    // silence at 32.
    if (span.start > end) change(end, 0);
    change(span.start, span.hz);
    end = span.start + span.duration;
  }
  change(end, 0);
  return changes;
}

void RecordingSpeaker::Clear() {
  events_.clear();
  spans_.clear();
}

}  // namespace klaviatura
