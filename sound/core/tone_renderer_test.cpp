#include "sound/core/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

std::vector<std::int16_t> Render(ToneRenderer& renderer, std::size_t length, std::size_t block) {
  std::vector<std::int16_t> samples(length);
  for (std::size_t done = 0; done < length; done += block) {
    renderer.Render(std::span(samples).subspan(done, std::min(block, length - done)));
  }
  return samples;
}

std::vector<std::int16_t> RenderNote(SamplePosition start, SamplePosition end, std::uint16_t hz,
                                     std::size_t length) {
  ToneRenderer renderer;
  renderer.Add(start, hz);
  renderer.Add(end, 0);
  return Render(renderer, length, 512);
}

TEST(ToneRenderer, EdgesLieOnTheirExactPositions) {
  struct Row {
    double start;
    std::uint16_t hz;
  };
  const Row rows[] = {
      {100.0, 65},    {100.25, 65},   {100.5, 440},  {100.9, 440},
      {100.33, 2093}, {100.75, 2093}, {100.1, 7902}, {100.6, 7902},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.hz) + " Hz from " + std::to_string(row.start));
    // The end falls inside a half period, away from the wave's own edges.
    const double halfPeriod = 24000.0 / row.hz;
    const double end = row.start + (std::floor(4800.0 / halfPeriod) + 0.5) * halfPeriod;
    const SamplePosition startPosition{Frames(100), row.start - 100.0};
    const SamplePosition endPosition{Frames(static_cast<std::int64_t>(end)), end - std::floor(end)};
    const auto samples = RenderNote(startPosition, endPosition, row.hz, 5200);

    // The onset and the end cross half the level at the segment's bounds.
    const auto tones = FindTones(samples, kToneAmplitude, Frames(400));
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].onset, row.start, 0.5);
    EXPECT_NEAR(tones[0].end, end, 0.5);

    // Every rising edge inside (the wave starts at the top, so those are the odd
    // half periods after the first fall) crosses zero on its exact instant.
    const auto crossings = RisingZeroCrossings(samples, kToneAmplitude / 2);
    ASSERT_GT(crossings.size(), 2u);
    double worst = 0.0;
    for (const double crossing : crossings) {
      // The final step to silence is not the wave's edge.
      if (crossing > end - 1.0) continue;
      const double halves = std::round((crossing - row.start) / halfPeriod);
      worst = std::max(worst, std::fabs(crossing - (row.start + halves * halfPeriod)));
    }
    EXPECT_LT(worst, 0.5);
  }
}

TEST(ToneRenderer, EachNoteHasItsFrequency) {
  // The notes of the trainer's tunes, and the ends of the range.
  const std::uint16_t notes[] = {65,  73,   87,   523,  587,  659,  699,  784,  831,
                                 880, 1047, 1319, 1397, 1568, 1760, 1976, 4186, 7902};
  for (const std::uint16_t hz : notes) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const auto samples = RenderNote({Frames(0), 0.0}, {Frames(48000), 0.0}, hz, 48100);
    const double measured = FrequencyBetween(samples, 0.0, 48000.0, kToneAmplitude / 2) * 48000.0;
    EXPECT_NEAR(measured, hz, 0.01);
  }
}

TEST(ToneRenderer, AliasesStaySixtyDecibelsBelowTheNote) {
  const std::uint16_t notes[] = {65, 440, 2093, 7902};
  for (const std::uint16_t hz : notes) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const auto samples = RenderNote({Frames(0), 0.0}, {Frames(96000), 0.0}, hz, 96000);
    // After the DC blocker has settled from the onset.
    const double level = NonHarmonicLevel(samples, 24000, 65536, hz, 48000.0);
    RecordProperty("alias_db_" + std::to_string(hz), std::to_string(level));
    EXPECT_LT(level, -60.0);
  }
}

TEST(ToneRenderer, LevelAndSilence) {
  const auto samples = RenderNote({Frames(1000), 0.0}, {Frames(25000), 0.0}, 440, 30000);
  int peak = 0;
  for (const std::int16_t sample : samples)
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  // About -12 dBFS at the peaks.
  EXPECT_NEAR(20.0 * std::log10(peak / 32768.0), -12.0, 1.0);
  // Silent before the note, and settled back to nothing after it.
  for (std::size_t i = 0; i < 900; ++i) ASSERT_EQ(samples[i], 0) << i;
  ToneRenderer renderer;
  renderer.Add({Frames(100), 0.0}, 440);
  renderer.Add({Frames(4900), 0.0}, 0);
  Render(renderer, 48000 * 3, 4096);
  EXPECT_TRUE(renderer.AtRest());
}

// A tune with gaps, a legato change of tone, a repeated tone that continues its wave,
// a tone above hearing and a cut; all the segments are known before rendering.
void AddTimeline(ToneRenderer& renderer) {
  renderer.Add({Frames(20), 0.3}, 1319);
  renderer.Add({Frames(6530), 0.77}, 0);
  renderer.Add({Frames(7356), 0.1}, 1397);
  renderer.Add({Frames(13000), 0.5}, 7902);
  renderer.Add({Frames(13900), 0.5}, 7902);
  renderer.Add({Frames(15000), 0.25}, 65);
  renderer.Add({Frames(20000), 0.0}, 30000);
  renderer.Add({Frames(21000), 0.0}, 87);
  renderer.Cut({Frames(23456), 0.5});
}

TEST(ToneRenderer, BlockSizeChangesNothing) {
  constexpr std::size_t kLength = 30000;
  ToneRenderer reference;
  AddTimeline(reference);
  const auto expected = Render(reference, kLength, kLength);
  for (const std::size_t block : {1u, 7u, 64u, 4096u}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    ToneRenderer renderer;
    AddTimeline(renderer);
    EXPECT_EQ(Render(renderer, kLength, block), expected);
  }
  // The timeline as heard: the repeated 7902 Hz is one tone, the one above hearing
  // is silence, and nothing sounds after the cut.
  const auto tones = FindTones(expected, kToneAmplitude, Frames(400));
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_NEAR(tones[0].end, 6530.77, 0.5);
  EXPECT_NEAR(tones[1].onset, 7356.1, 0.5);
  EXPECT_NEAR(tones[1].end, 20000.0, 0.5);
  EXPECT_NEAR(tones[2].onset, 21000.0, 0.5);
  EXPECT_NEAR(tones[2].end, 23456.5, 0.5);
}

TEST(ToneRenderer, StartsInThePastMoveToTheHorizon) {
  ToneRenderer renderer;
  std::vector<std::int16_t> samples(1000);
  renderer.Render(samples);
  EXPECT_EQ(renderer.Horizon().whole, Frames(1016));
  renderer.Add({Frames(10), 0.0}, 440);
  renderer.Add({Frames(5000), 0.0}, 0);
  const auto later = Render(renderer, 6000, 100);
  const auto tones = FindTones(later, kToneAmplitude, Frames(400));
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].onset, 16.0, 0.5);
  EXPECT_NEAR(tones[0].end, 4000.0, 0.5);
}

}  // namespace
}  // namespace klaviatura

namespace klaviatura {
namespace {

// The volume scales every sample of a note by its gain and moves nothing in time:
// the same note at each volume against the one at full volume, sample by sample.
// The gain follows the sliders' cubic curve: full volume is today's level exactly.
TEST(ToneRenderer, VolumeScalesTheSamplesAndKeepsEveryEdge) {
  struct Row {
    int level;
    double scale;
  };
  const Row rows[] = {{100, 1.0}, {90, 0.729}, {50, 0.125}, {30, 0.027}, {20, 0.008}, {0, 0.0}};
  const auto render = [](double amplitude) {
    ToneRenderer renderer(Frames(0), amplitude);
    renderer.Add({Frames(100), 0.3}, 1319);
    renderer.Add({Frames(100 + 6500), 0.7}, 0);
    renderer.Add({Frames(8000), 0.0}, 73);
    renderer.Add({Frames(14000), 0.5}, 0);
    return Render(renderer, 16000, 480);
  };
  const std::vector<std::int16_t> full = render(kToneAmplitude);
  EXPECT_EQ(ToneAmplitudeAt(Volume()), kToneAmplitude);
  EXPECT_EQ(ToneAmplitudeAt(*Volume::AtLevel(100)), kToneAmplitude);
  for (const Row& row : rows) {
    SCOPED_TRACE("volume " + std::to_string(row.level));
    const Volume volume = *Volume::AtLevel(row.level);
    EXPECT_DOUBLE_EQ(volume.Gain(), row.scale);
    const std::vector<std::int16_t> scaled = render(ToneAmplitudeAt(volume));
    ASSERT_EQ(scaled.size(), full.size());
    int worst = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      const double expected = static_cast<double>(full[i]) * row.scale;
      // Both are rounded from the same unrounded level.
      worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(scaled[i] - expected))));
    }
    EXPECT_LE(worst, 1);
    if (row.scale == 0.0) {
      EXPECT_EQ(scaled, std::vector<std::int16_t>(full.size(), 0));
    } else {
      const auto fullTones = FindTones(full, kToneAmplitude, Frames(400));
      const auto tones = FindTones(scaled, ToneAmplitudeAt(volume), Frames(400));
      ASSERT_EQ(tones.size(), fullTones.size());
      for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].onset, fullTones[i].onset, 0.5);
        EXPECT_NEAR(tones[i].end, fullTones[i].end, 0.5);
      }
    }
  }
}

// The curve's points in decibels, and the levels it does not have.
TEST(ToneRenderer, VolumeLevelsFollowTheSlidersCurve) {
  EXPECT_EQ(Volume::AtLevel(100)->Gain(), 1.0);
  EXPECT_EQ(Volume::AtLevel(0)->Gain(), 0.0);
  EXPECT_EQ(Volume(), *Volume::AtLevel(100));
  // 60 dB between 100 and 10, in even steps of the cube's logarithm.
  EXPECT_NEAR(20.0 * std::log10(Volume::AtLevel(50)->Gain()), -18.06, 0.01);
  EXPECT_NEAR(20.0 * std::log10(Volume::AtLevel(10)->Gain()), -60.0, 1e-9);
  for (const int outside : {-1, 101, 1000}) EXPECT_FALSE(Volume::AtLevel(outside)) << outside;
}

}  // namespace
}  // namespace klaviatura
