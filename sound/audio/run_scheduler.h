// The speaker's entries, in ticks, turned into the renderer's segments, in samples.
//
// A run is anchored once, at BeginRun: its first tick begins at a given sample, and
// every later tick k of the run at SampleOfTick(k, firstTick, anchorSample), so each
// entry lasts its ticks to the sample and nothing drifts within the run. Entries are
// kept in ticks and turned into samples only when their start comes within reach of
// the output, so that the anchor can still move for what has not been placed:
// - AdjustAnchor(samples) takes up a slow drift between the sound card's clock and
//   the monotonic clock, and only at the start of a silent entry, by lengthening or
//   shortening that silence (never below half its length); a tone is never stretched.
// - MoveAnchor(sample) moves it at once, after the output itself jumped (an underrun).
// The scheduler does no I/O: the device asks it for samples and tells it where ticks
// fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/audio/sample_position.h"
#include "sound/audio/tone_renderer.h"
#include "sound/fixed_ring.h"
#include "sound/tick_clock.h"

namespace klaviatura {

class RunScheduler {
 public:
  explicit RunScheduler(std::int64_t firstSample = 0);

  // A run begins; tick `firstTick` begins at sample `anchorSample`. What an earlier
  // run still had waiting is dropped.
  void BeginRun(Tick firstTick, std::int64_t anchorSample);
  // Returns false when the entry could not be kept (the ring is full).
  bool Sound(Tick startTick, Tick durationTicks, std::uint16_t hz);
  void Cut(Tick tick);

  void AdjustAnchor(std::int64_t samples);
  void MoveAnchor(std::int64_t anchorSample);
  // Everything waiting is dropped and the output falls silent from the horizon on:
  // the device was lost.
  void Clear();

  void Render(std::span<std::int16_t> out);

  std::int64_t NextSample() const { return renderer_.NextSample(); }
  // The earliest sample at which a new run may begin without reaching back into
  // samples already rendered.
  std::int64_t EarliestAnchor() const { return renderer_.Horizon().whole; }
  std::int64_t AnchorSample() const { return anchorSample_; }
  std::int64_t PendingAdjustment() const { return pendingAdjustment_; }
  // Nothing waits and the output has settled.
  bool Idle() const { return entries_.Empty() && renderer_.AtRest(); }

 private:
  static constexpr std::size_t kEntryCapacity = 256;

  struct Entry {
    Tick start = 0;
    Tick end = 0;
    std::uint16_t hz = 0;
    bool placed = false;
  };

  // Hands the renderer every segment that begins before sample `limit`.
  void PlaceBefore(std::int64_t limit);
  SamplePosition PositionOf(Tick tick) const {
    return SampleOfTick(tick, anchorTick_, anchorSample_);
  }

  ToneRenderer renderer_;
  Tick anchorTick_ = 0;
  std::int64_t anchorSample_ = 0;
  std::int64_t pendingAdjustment_ = 0;

  FixedRing<Entry, kEntryCapacity> entries_;
};

}  // namespace klaviatura
