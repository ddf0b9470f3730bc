#include "sound/core/tone_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/core/band_limited_step.h"

namespace klaviatura {
namespace {

// One-pole DC blocker at 2 Hz: it only takes away the offset that a note cut off
// inside a half period leaves behind; at 65 Hz it shifts the phase by 1.8 degrees and
// tilts the flat parts by a few per cent, which is not heard.
const double kDcPole = std::exp(-2.0 * std::numbers::pi * 2.0 / static_cast<double>(kSampleRate));

constexpr std::uint16_t kHighestAudibleHz = 20000;
constexpr std::int64_t kHalfPeriodNumerator = kSampleRate / 2;

}  // namespace

double ToneAmplitudeAt(Volume volume) { return kToneAmplitude * volume.Gain(); }

ToneRenderer::ToneRenderer(Frames firstSample, double amplitude)
    : nextSample_(firstSample), amplitude_(amplitude) {
  current_.start = {firstSample, 0.0};
}

std::uint16_t ToneRenderer::LastScheduledHz() const {
  return segments_.Empty() ? current_.hz : segments_.Back().hz;
}

bool ToneRenderer::Add(SamplePosition start, std::uint16_t hz) {
  if (hz > kHighestAudibleHz) hz = 0;
  start = std::max(start, Horizon());
  // A segment at or before the last waiting one replaces it: the earlier one would
  // have lasted no time at all.
  while (!segments_.Empty() && segments_.Back().start >= start) segments_.PopBack();
  if (hz == LastScheduledHz()) return true;
  if (segments_.Full()) return false;
  segments_.Push({start, hz});
  return true;
}

void ToneRenderer::Cut(SamplePosition at) {
  at = std::max(at, Horizon());
  while (!segments_.Empty() && segments_.Back().start >= at) segments_.PopBack();
  Add(at, 0);
}

SamplePosition ToneRenderer::ToneEdge(std::int64_t index) const {
  const Int128 numerator = static_cast<Int128>(index) * kHalfPeriodNumerator;
  SamplePosition offset = SamplePositionOf(current_.start.whole, numerator, current_.hz);
  offset.fraction += current_.start.fraction;
  if (offset.fraction >= 1.0) {
    offset.fraction -= 1.0;
    offset.whole += Frames(1);
  }
  return offset;
}

void ToneRenderer::PushEdge(SamplePosition at, double height) {
  if (height == 0.0) return;
  // Cannot be full at 20 kHz and below (about 27 edges in reach); the oldest is
  // folded in rather than a level lost.
  if (edges_.Full()) settledLevel_ += edges_.Pop().height;
  edges_.Push({at, height});
}

void ToneRenderer::GenerateEdgesBefore(Frames limit) {
  const SamplePosition end{limit, 0.0};
  for (;;) {
    const bool sounding = current_.hz != 0;
    const SamplePosition toneEdge = sounding ? nextToneEdge_ : end;
    if (!segments_.Empty()) {
      const Segment& next = segments_.Front();
      if (next.start < end && (!sounding || next.start <= toneEdge)) {
        const double nextLevel = next.hz != 0 ? 1.0 : 0.0;
        PushEdge(next.start, nextLevel - level_);
        level_ = nextLevel;
        current_ = next;
        nextEdgeIndex_ = 1;
        if (current_.hz != 0) nextToneEdge_ = ToneEdge(nextEdgeIndex_);
        segments_.Pop();
        continue;
      }
    }
    if (!sounding || !(toneEdge < end)) return;
    const double nextLevel = -level_;
    PushEdge(toneEdge, nextLevel - level_);
    level_ = nextLevel;
    ++nextEdgeIndex_;
    nextToneEdge_ = ToneEdge(nextEdgeIndex_);
  }
}

void ToneRenderer::Render(std::span<std::int16_t> out) {
  for (std::int16_t& sample : out) {
    const Frames n = nextSample_;
    GenerateEdgesBefore(n + Frames(kStepHalfWidth));
    while (!edges_.Empty()) {
      const Edge& oldest = edges_.Front();
      if (static_cast<double>((n - oldest.at.whole).Count()) - oldest.at.fraction < kStepHalfWidth)
        break;
      settledLevel_ += edges_.Pop().height;
    }
    double input = settledLevel_;
    for (std::size_t i = 0; i < edges_.Size(); ++i) {
      const Edge& edge = edges_.At(i);
      input += edge.height *
               BandLimitedStep(static_cast<double>((n - edge.at.whole).Count()) - edge.at.fraction);
    }
    const double output = input - previousInput_ + kDcPole * previousOutput_;
    previousInput_ = input;
    previousOutput_ = output;
    const double scaled = std::clamp(std::round(output * amplitude_), -32768.0, 32767.0);
    sample = static_cast<std::int16_t>(scaled);
    nextSample_ += Frames(1);
  }
}

bool ToneRenderer::AtRest() const {
  return current_.hz == 0 && segments_.Empty() && edges_.Empty() &&
         std::fabs(previousOutput_ * amplitude_) < 0.5;
}

}  // namespace klaviatura
