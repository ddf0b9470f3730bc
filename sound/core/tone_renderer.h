// The PC speaker's sound as samples: a square wave at each segment's frequency, made
// of band-limited edges placed on their exact fractional sample positions, through a
// gentle DC blocker.
//
// Contract:
// - A segment is "from position p on, sound f Hz" (0 is silence); it lasts until the
//   next segment begins. Segments are added in time order, ahead of the samples that
//   are rendered: a segment may not start before Horizon(), the earliest position
//   whose edge does not reach back into samples already rendered; an earlier start
//   is moved to Horizon().
// - A sounding segment starts its wave at the top (+1) on its first instant and
//   toggles every half period, 24000/f samples; a segment that follows one of the
//   same frequency continues that wave without a restart. Silence is the level 0.
//   So no step is larger than a square wave's own.
// - Render() continues from NextSample(); the samples depend only on the segments,
//   never on how the output is cut into blocks.
// - No allocation: segments and edges live in fixed rings. Frequencies above
//   20 kHz, which the speaker could not make heard, render as silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fixed_ring.h"
#include "sound/core/stream_time.h"
#include "sound/core/volume.h"

namespace klaviatura {

// The level of the square wave's flat parts at full volume: with the edges' overshoot
// its peaks come to about -12 dBFS.
inline constexpr double kToneAmplitude = 7000.0;

// The level of the flat parts at `volume`: kToneAmplitude scaled by its gain, so full
// volume is kToneAmplitude exactly and 0 is silence.
double ToneAmplitudeAt(Volume volume);

class ToneRenderer {
 public:
  explicit ToneRenderer(Frames firstSample = Frames(0), double amplitude = kToneAmplitude);

  // From `start` on, sound `hz` (0 is silence). Returns false, dropping it, when the
  // ring of waiting segments is full.
  bool Add(SamplePosition start, std::uint16_t hz);

  // Silence from `at` on; every segment that was to begin from then on is dropped.
  void Cut(SamplePosition at);

  void Render(std::span<std::int16_t> out);

  Frames NextSample() const { return nextSample_; }
  SamplePosition Horizon() const { return {nextSample_ + kHorizonSamples, 0.0}; }

  // Nothing sounds, nothing is scheduled and the output has settled at zero.
  bool AtRest() const;

 private:
  static constexpr Frames kHorizonSamples{16};
  static constexpr std::size_t kSegmentCapacity = 64;
  static constexpr std::size_t kEdgeCapacity = 128;

  struct Segment {
    SamplePosition start;
    std::uint16_t hz = 0;
  };
  struct Edge {
    SamplePosition at;
    double height = 0.0;
  };

  void GenerateEdgesBefore(Frames limit);
  SamplePosition ToneEdge(std::int64_t index) const;
  void PushEdge(SamplePosition at, double height);
  std::uint16_t LastScheduledHz() const;

  Frames nextSample_;
  double amplitude_;

  // Waiting segments, oldest first.
  FixedRing<Segment, kSegmentCapacity> segments_;

  // The segment now generating edges.
  Segment current_{};
  std::int64_t nextEdgeIndex_ = 1;
  // ToneEdge(nextEdgeIndex_) while the segment sounds: asked for on every sample,
  // worked out (a 128-bit division) once per edge.
  SamplePosition nextToneEdge_{};
  double level_ = 0.0;

  // Edges whose band-limited shape still reaches samples to come, oldest first, and
  // the sum of the heights of the edges that are fully past.
  FixedRing<Edge, kEdgeCapacity> edges_;
  double settledLevel_ = 0.0;

  // DC blocker state.
  double previousInput_ = 0.0;
  double previousOutput_ = 0.0;
};

}  // namespace klaviatura
