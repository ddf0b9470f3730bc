#include "sound/core/tune_player.h"

#include <algorithm>

#include "sound/core/tune_reader.h"
#include "sound/core/tune_timing.h"

namespace klaviatura {

// Turns the reader's notes and rests into queue entries: a note is its sounding part
// followed by its silent part when it has one; a rest is one silent note entry.
class TunePlayer::QueueingSink final : public TuneSink {
 public:
  explicit QueueingSink(TunePlayer& player) : player_(player) {}

  void Note(std::uint16_t hz, int units, Articulation articulation) override {
    const NoteParts parts = PartsOf(units, articulation);
    player_.Enqueue({EntryKind::Note, DurationOf(parts.soundingUnits), hz});
    if (parts.silentUnits > 0) {
      player_.Enqueue({EntryKind::Gap, DurationOf(parts.silentUnits), 0});
    }
  }
  void Rest(int units) override { player_.Enqueue({EntryKind::Note, DurationOf(units), 0}); }

 private:
  // Units stay below 6000 (3000 at most, and dots add less than as much again), so
  // the ticks fit the entry's 16 bits.
  static std::uint16_t DurationOf(int units) {
    return static_cast<std::uint16_t>(TicksOf(units).Count());
  }

  TunePlayer& player_;
};

TunePlayer::TunePlayer(TickClock& clock, Speaker& speaker) : clock_(clock), speaker_(speaker) {}

void TunePlayer::PlayTune(std::string_view tune) {
  QueueingSink sink(*this);
  ReadTune(tune, state_, sink);
  CatchUp();
  // Counting the queue rather than this call's entries also starts entries that a
  // faulty string left waiting, which would otherwise never be taken.
  if (!playing_ && !queue_.Empty()) Start();
  if (state_.mode == PlayMode::Foreground) {
    clock_.WaitUntil(ReturnTick());
    CatchUp();
  }
}

void TunePlayer::WaitTuneIdle() {
  CatchUp();
  if (!playing_) return;
  clock_.WaitUntil(scheduledEnd_);
  CatchUp();
}

void TunePlayer::StopTunes() {
  CatchUp();
  if (playing_ || !queue_.Empty()) speaker_.Cut(now_);
  queue_.Clear();
  pendingNotes_ = 0;
  playing_ = false;
  playingEntry_ = false;
}

const TuneState& TunePlayer::State() const { return state_; }

int TunePlayer::PendingNotes() {
  CatchUp();
  return pendingNotes_;
}

Tick TunePlayer::RemainingTicks() {
  CatchUp();
  return Remaining();
}

bool TunePlayer::Playing() {
  CatchUp();
  return playing_;
}

void TunePlayer::Enqueue(const TuneEntry& entry) {
  CatchUp();
  while (queue_.Full()) {
    if (!playing_) Start();
    // A full queue with the clock running means the next take lies ahead.
    clock_.WaitUntil(nextTake_);
    CatchUp();
  }
  queue_.Push(entry);
  if (entry.kind == EntryKind::Note) ++pendingNotes_;
  if (playing_) {
    speaker_.Sound(scheduledEnd_, entry.duration, entry.tone);
    scheduledEnd_ += entry.duration;
  } else if (queue_.Full()) {
    Start();
  }
}

void TunePlayer::Start() {
  clock_.StartRun();
  now_ = clock_.Now();
  const Tick firstTick = now_ + 1;
  playing_ = true;
  playingEntry_ = false;
  nextTake_ = firstTick;
  scheduledEnd_ = firstTick;
  speaker_.BeginRun(firstTick);
  for (std::size_t index = 0; index < queue_.Size(); ++index) {
    const TuneEntry& entry = queue_.At(index);
    speaker_.Sound(scheduledEnd_, entry.duration, entry.tone);
    scheduledEnd_ += entry.duration;
  }
}

void TunePlayer::CatchUp() {
  now_ = clock_.Now();
  while (playing_ && nextTake_ <= now_) {
    if (queue_.Empty()) {
      playing_ = false;
      playingEntry_ = false;
      return;
    }
    const TuneEntry entry = queue_.Pop();
    if (entry.kind == EntryKind::Note) --pendingNotes_;
    playingEntry_ = true;
    nextTake_ += entry.duration;
  }
}

Tick TunePlayer::Remaining() const { return playingEntry_ ? nextTake_ - now_ : 0; }

Tick TunePlayer::ReturnTick() const {
  if (pendingNotes_ <= 1 && Remaining() <= 1) return now_;
  // Pending notes only fall and remaining ticks reach 1 on an entry's last tick, so
  // the rule first holds on the last tick of the first entry, from the one playing
  // onward, after which at most one note entry is still waiting.
  int notesAfter = pendingNotes_;
  Tick end = nextTake_;
  if (playingEntry_ && notesAfter <= 1) return std::max(now_, end - 1);
  for (std::size_t index = 0; index < queue_.Size(); ++index) {
    const TuneEntry& entry = queue_.At(index);
    end += entry.duration;
    if (entry.kind == EntryKind::Note) --notesAfter;
    if (notesAfter <= 1) return std::max(now_, end - 1);
  }
  return now_;
}

}  // namespace klaviatura
