#include "sound/core/run_scheduler.h"

#include <algorithm>

#include "sound/core/band_limited_step.h"

namespace klaviatura {

RunScheduler::RunScheduler(Frames firstSample, double amplitude)
    : amplitude_(amplitude), renderer_(firstSample, amplitude) {}

void RunScheduler::BeginRun(Tick firstTick) {
  if (Continuing()) return;
  anchored_ = false;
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
}

const RunScheduler::Entry* RunScheduler::FirstWaiting() const {
  for (std::size_t i = 0; i < entries_.Size(); ++i) {
    const Entry& entry = entries_.At(i);
    if (!entry.placed && !entry.skipped) return &entry;
  }
  return nullptr;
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
  pendingAdjustment_ = Frames(0);
  appliedAdjustment_ = Frames(0);
  renderer_.Cut(renderer_.Horizon());
}

void RunScheduler::PlaceBefore(Frames limit) {
  if (!anchored_) return;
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
