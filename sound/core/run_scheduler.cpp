#include "sound/core/run_scheduler.h"

#include <algorithm>

#include "sound/core/band_limited_step.h"

namespace klaviatura {

RunScheduler::RunScheduler(Frames firstSample, double amplitude)
    : amplitude_(amplitude), renderer_(firstSample, amplitude) {}

void RunScheduler::BeginRun(Tick firstTick) {
  if (Continuing()) return;
  anchored_ = false;
  behindPending_ = false;
  anchorTick_ = firstTick;
  pendingAdjustment_ = Frames(0);
  appliedAdjustment_ = Frames(0);
}

void RunScheduler::Anchor(Frames anchorSample) {
  if (anchored_) return;
  anchored_ = true;
  // Entries skipped before the run was anchored are gone already.
  if (!entries_.Empty()) anchorTick_ = entries_.Front().start;
  anchorSample_ = anchorSample;
}

void RunScheduler::BeginRun(Tick firstTick, Frames anchorSample) {
  BeginRun(firstTick);
  Anchor(anchorSample);
}

void RunScheduler::Restart() {
  renderer_ = ToneRenderer(Frames(0), amplitude_);
  if (anchored_) {
    entries_.Clear();
    anchored_ = false;
  }
  pendingAdjustment_ = Frames(0);
  appliedAdjustment_ = Frames(0);
  behindPending_ = false;
}

const RunScheduler::Entry* RunScheduler::FirstWaiting() const {
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    const Entry& entry = entries_.At(i);
    if (!entry.placed && !entry.skipped) return &entry;
  }
  return nullptr;
}

const RunScheduler::Entry* RunScheduler::TuneBehind() const {
  if (entries_.Empty()) return nullptr;
  const std::uint32_t sounding = entries_.Front().tune;
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    const Entry& entry = entries_.At(i);
    if (entry.tune != sounding && !entry.placed && !entry.skipped) return &entry;
  }
  return nullptr;
}

Frames RunScheduler::TuneBehindSample() const {
  const std::uint32_t sounding = entries_.Front().tune;
  Frames skipped(0);
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    const Entry& entry = entries_.At(i);
    if (entry.skipped) {
      skipped += LengthOf(entry);
    } else if (entry.tune != sounding && !entry.placed) {
      return PositionOf(entry.start).whole - skipped;
    }
  }
  return renderer_.NextSample();
}

void RunScheduler::PlaceTuneBehind(Frames sample) {
  const Entry* behind = TuneBehind();
  if (behind == nullptr) return;
  // The silence in front of it: from the end of the last note before it.
  Tick silentFrom = behind->start;
  for (std::size_t i = 0; &entries_.At(i) != behind; ++i) {
    const Entry& entry = entries_.At(i);
    if (entry.hz != 0 && !entry.skipped) silentFrom = entry.end;
  }
  behindPending_ = true;
  behindTune_ = behind->tune;
  behindSample_ = sample;
  behindSilence_ = std::min(SampleOfTick(behind->start, silentFrom, Frames(0)).whole,
                            kMostSilenceBeforeTuneBehind);
}

void RunScheduler::StartTuneBehind() {
  behindPending_ = false;
  const Entry* first = nullptr;
  for (std::size_t i = 0; i < entries_.Size() && first == nullptr; ++i) {
    const Entry& entry = entries_.At(i);
    if (entry.tune == behindTune_ && !entry.skipped) first = &entry;
  }
  // Cut away meanwhile, or begun already by its ticks.
  if (first == nullptr || first->placed) return;
  const Entry& oldest = entries_.Front();
  const bool sounding = oldest.tune != behindTune_ && oldest.placed && oldest.hz != 0;
  while (entries_.Front().tune != behindTune_ || entries_.Front().skipped) entries_.Pop();
  // The tune before it falls silent where the silence in front of this one begins,
  // or where the output is; the silence follows a note cut short whole.
  const SamplePosition silentFrom =
      std::max(SamplePosition{behindSample_ - behindSilence_, 0.0}, renderer_.Horizon());
  renderer_.Cut(silentFrom);
  anchorTick_ = entries_.Front().start;
  anchorSample_ =
      std::max(behindSample_, sounding ? silentFrom.whole + behindSilence_ : silentFrom.whole);
  pendingAdjustment_ = Frames(0);
  appliedAdjustment_ = Frames(0);
}

Frames RunScheduler::FirstWaitingSample() const {
  Frames skipped(0);
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    const Entry& entry = entries_.At(i);
    if (entry.skipped) {
      skipped += LengthOf(entry);
    } else if (!entry.placed) {
      return PositionOf(entry.start).whole - skipped;
    }
  }
  return renderer_.NextSample();
}

bool RunScheduler::Sound(Tick startTick, Tick durationTicks, std::uint16_t hz) {
  if (durationTicks <= 0) return true;
  if (entries_.Full()) return false;
  entries_.Push({startTick, startTick + durationTicks, hz, false, false, tune_});
  return true;
}

void RunScheduler::Cut(Tick tick) {
  // Nothing of an unanchored run has reached the output: only its entries change.
  // Entries that begin from the cut on go; the one sounding across it ends there.
  while (!entries_.Empty()) {
    Entry& last = entries_.Back();
    if (last.start < tick) {
      last.end = std::min(last.end, tick);
      break;
    }
    entries_.PopBack();
  }
  if (anchored_) renderer_.Cut(PositionOf(tick));
}

void RunScheduler::AdjustAnchor(Frames samples) { pendingAdjustment_ += samples; }

Frames RunScheduler::SkipWaiting(Frames samples) {
  Frames skipped(0);
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    Entry& entry = entries_.At(i);
    if (entry.placed || entry.skipped) continue;
    if (skipped >= samples) break;
    entry.skipped = true;
    skipped += LengthOf(entry);
  }
  // Nothing of an unanchored run has a place yet: what is skipped simply goes.
  while (!anchored_ && !entries_.Empty() && entries_.Front().skipped) entries_.Pop();
  return skipped;
}

void RunScheduler::Clear() {
  entries_.Clear();
  behindPending_ = false;
  pendingAdjustment_ = Frames(0);
  renderer_.Cut(renderer_.Horizon());
}

void RunScheduler::KeepWaiting() {
  // Entries are placed, and skipped, oldest first, and a tune's entries follow one
  // another: those that go are at the front.
  if (anchored_ && !entries_.Empty()) {
    const std::uint32_t sounding = entries_.Front().tune;
    while (!entries_.Empty() && (entries_.Front().placed || entries_.Front().skipped ||
                                 entries_.Front().tune == sounding)) {
      entries_.Pop();
    }
  }
  anchored_ = false;
  behindPending_ = false;
  pendingAdjustment_ = Frames(0);
  appliedAdjustment_ = Frames(0);
  renderer_.Cut(renderer_.Horizon());
}

void RunScheduler::PlaceBefore(Frames limit) {
  if (!anchored_) return;
  if (behindPending_ && behindSample_ - behindSilence_ < limit) {
    PlaceEntriesBefore(behindSample_ - behindSilence_);
    StartTuneBehind();
  }
  PlaceEntriesBefore(limit);
}

void RunScheduler::PlaceEntriesBefore(Frames limit) {
  const SamplePosition end{limit, 0.0};
  while (!entries_.Empty()) {
    Entry& entry = entries_.Front();
    if (entry.skipped) {
      // What follows moves up into the skipped entry's place.
      anchorSample_ -= LengthOf(entry);
      entries_.Pop();
      continue;
    }
    if (!entry.placed) {
      const SamplePosition start = PositionOf(entry.start);
      if (!(start < end)) return;
      if (!renderer_.Add(start, entry.hz)) return;
      entry.placed = true;
      if (entry.hz == 0 && pendingAdjustment_ != Frames(0)) {
        // The drift is taken up here, in this silence, a little at a time, and the
        // silence keeps at least half its length so that two notes never run
        // together; whatever does not fit waits for the next silent entry.
        const Frames length = PositionOf(entry.end).whole - start.whole;
        const Frames most = std::min(kMostAdjustmentPerSilence, length / 2);
        const Frames taken = std::clamp(pendingAdjustment_, -most, most);
        anchorSample_ += taken;
        pendingAdjustment_ -= taken;
        appliedAdjustment_ += taken;
      }
    }
    const SamplePosition finish = PositionOf(entry.end);
    if (!(finish < end)) return;
    const bool followed =
        entries_.Size() > 1 && !entries_.At(1).skipped && entries_.At(1).start == entry.end;
    if (!followed && !renderer_.Add(finish, 0)) return;
    entries_.Pop();
  }
}

void RunScheduler::Render(std::span<std::int16_t> out) {
  PlaceBefore(renderer_.NextSample() +
              Frames(static_cast<std::int64_t>(out.size()) + kStepHalfWidth + 1));
  renderer_.Render(out);
}

}  // namespace klaviatura
