// The speaker's entries, in ticks, turned into the renderer's segments, in samples,
// on one timeline of the device's samples.
//
// A run is anchored on the timeline: its first tick begins at a given sample, and every
// later tick k of the run at SampleOfTick(k, firstTick, anchorSample), so each entry
// lasts its ticks to the sample and nothing drifts within the run. A run may begin
// before it can be anchored (no device is open yet): its entries wait, in ticks, and
// the output stays silent until Anchor() places it. A run that begins
// while entries of the one before still wait continues that run's timeline instead:
// the waiting entries are neither moved nor dropped, and the new run keeps the tick
// distance the player gave it. Entries are kept in ticks and turned into samples only
// when their start comes within reach of the output, so that a slow drift between the
// sound card's clock and the monotonic clock can still be taken up for what has not
// been placed: AdjustAnchor(samples) takes it up at the start of silent entries only,
// at most kMostAdjustmentPerSilence in each (and never more than half a silence), so
// a tone is never stretched and no silence changes audibly.
// The scheduler does no I/O: the device asks it for samples and tells it where ticks
// fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fixed_ring.h"
#include "sound/core/stream_time.h"
#include "sound/core/tick_clock.h"
#include "sound/core/tone_renderer.h"

namespace klaviatura {

class RunScheduler {
 public:
  // Half a millisecond: the most a silence is lengthened or shortened by drift.
  static constexpr Frames kMostAdjustmentPerSilence{kSampleRate / 2000};
  // The longest silence kept in front of a tune placed afresh.
  static constexpr Frames kMostSilenceBeforeTuneBehind{kSampleRate * 20 / 1000};

  explicit RunScheduler(Frames firstSample = Frames(0), double amplitude = kToneAmplitude);

  // A run begins, not yet anchored, unless entries of the run before still wait
  // (Continuing()): then the run goes on on that run's timeline, anchored or not.
  void BeginRun(Tick firstTick);
  // An unanchored run is placed: its first waiting entry (the run's first tick, if
  // none waits yet) begins at sample `anchorSample`; what lands before
  // EarliestAnchor() begins there instead.
  void Anchor(Frames anchorSample);
  // BeginRun, then Anchor unless the run continues the timeline.
  void BeginRun(Tick firstTick, Frames anchorSample);
  bool Anchored() const { return anchored_; }
  // Whether entries of the present run still wait to be placed.
  bool Continuing() const { return !entries_.Empty(); }
  // The first entry that waits to be placed and is not skipped, if any.
  bool Waiting() const { return FirstWaiting() != nullptr; }
  Tick FirstWaitingTick() const { return FirstWaiting()->start; }
  // The sample that entry will begin on, once the skipped entries before it are gone;
  // only when Anchored().
  Frames FirstWaitingSample() const;
  // The first entry, waiting and not skipped, of a tune after the one the output is in
  // (the oldest entry's): a tune played behind it, on its run.
  bool TuneBehindWaiting() const { return TuneBehind() != nullptr; }
  Tick TuneBehindTick() const { return TuneBehind()->start; }
  // The sample that entry begins on by its ticks, once the skipped entries before it
  // are gone; only when Anchored().
  Frames TuneBehindSample() const;
  // That tune is placed afresh: it begins at `sample` instead of where its ticks put
  // it, and the run's later ticks follow it. What of the tunes before it would sound
  // from the silence in front of it on goes; that silence keeps its ticks' length,
  // up to kMostSilenceBeforeTuneBehind, so that the tune is heard as one of its own.
  // When the output has come past that silence's start, the tune before it is cut
  // where the output is, and the tune begins that silence later. Taken up once the
  // output comes to it; too late once the tune has begun.
  void PlaceTuneBehind(Frames sample);
  // Returns false when the entry could not be kept (the ring is full).
  bool Sound(Tick startTick, Tick durationTicks, std::uint16_t hz);
  void Cut(Tick tick);

  void AdjustAnchor(Frames samples);
  // A timeline hopelessly behind: waiting entries that have not begun to sound are
  // skipped whole, oldest first, as few as come to at least `samples`; what follows
  // them moves up by their length, and each entry kept keeps its own. Returns the
  // samples skipped.
  Frames SkipWaiting(Frames samples);
  // Everything waiting is dropped and the output falls silent from the horizon on:
  // the device was lost.
  void Clear();
  // The entries that follow belong to a tune of their own: one the program played
  // behind the one before, on the same run.
  void BeginTune() { ++tune_; }
  // The device was lost: what was placed goes with it, and so does the rest of the
  // tune the output was in (the one sounding); the output falls silent from the
  // horizon on. The tunes behind it stay, in ticks, as an unanchored run's entries,
  // to be placed whole on the next device's timeline; so does everything of a run
  // not yet anchored, of which nothing has sounded.
  void KeepWaiting();
  // A new device: the timeline starts again at sample 0, silent. Entries of an
  // unanchored run go on waiting; an anchored timeline's are dropped with it.
  void Restart();

  void Render(std::span<std::int16_t> out);

  Frames NextSample() const { return renderer_.NextSample(); }
  // The earliest sample at which a new run may begin without reaching back into
  // samples already rendered.
  Frames EarliestAnchor() const { return renderer_.Horizon().whole; }
  Frames AnchorSample() const { return anchorSample_; }
  // Samples taken up by AdjustAnchor so far in this timeline.
  Frames AppliedAdjustment() const { return appliedAdjustment_; }
  Frames PendingAdjustment() const { return pendingAdjustment_; }
  // Nothing waits and the output has settled.
  bool Idle() const { return entries_.Empty() && renderer_.AtRest(); }

 private:
  static constexpr std::size_t kEntryCapacity = 256;

  struct Entry {
    Tick start = 0;
    Tick end = 0;
    std::uint16_t hz = 0;
    bool placed = false;
    bool skipped = false;
    std::uint32_t tune = 0;
  };

  const Entry* FirstWaiting() const;
  const Entry* TuneBehind() const;
  // Takes up a PlaceTuneBehind whose sample the output has come to.
  void StartTuneBehind();
  Frames LengthOf(const Entry& entry) const {
    return PositionOf(entry.end).whole - PositionOf(entry.start).whole;
  }
  // Hands the renderer every segment that begins before sample `limit`.
  void PlaceBefore(Frames limit);
  void PlaceEntriesBefore(Frames limit);
  SamplePosition PositionOf(Tick tick) const {
    return SampleOfTick(tick, anchorTick_, anchorSample_);
  }

  double amplitude_;
  ToneRenderer renderer_;
  bool anchored_ = false;
  Tick anchorTick_ = 0;
  Frames anchorSample_;
  Frames pendingAdjustment_;
  Frames appliedAdjustment_;
  std::uint32_t tune_ = 0;
  // A tune to be placed afresh, and where.
  bool behindPending_ = false;
  std::uint32_t behindTune_ = 0;
  Frames behindSample_{0};
  Frames behindSilence_{0};

  FixedRing<Entry, kEntryCapacity> entries_;
};

}  // namespace klaviatura
