#include "sound/core/device_clock_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sound/core/stream_feeder.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kMillisecond = 1'000'000;

// Statuses of a stream played at `partsPerMillion` off 48 kHz, one every 50 ms (as the
// engine reads them once the model has settled) for 20 s, with a delay that jitters
// by up to `jitter` frames: the model never counts a delay of 0, finds the heard
// sample within a fraction of the jitter, and the rate once it has seen enough.
TEST(DeviceClockModel, CountsOnlyTruePositionsAndFitsTheRate) {
  struct Row {
    const char* name;
    double partsPerMillion;
    std::int64_t jitter;
    // Statuses at the start that say delay 0 (a held-back stream).
    int zeroDelays;
    double heardTolerance;
    double rateTolerance;
  };
  const Row rows[] = {
      {"steady", 0.0, 0, 0, 1.0, 1.0},
      {"fast clock", 100.0, 0, 0, 1.0, 1.0},
      {"slow clock", -250.0, 0, 0, 1.0, 1.0},
      {"jitter of 5 ms", 0.0, 240, 0, 60.0, 60.0},
      {"jitter and drift", 100.0, 240, 0, 60.0, 60.0},
      {"held back with delay 0 first", 0.0, 0, 30, 1.0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeviceClockModel model;
    const std::int64_t latency = 900;
    for (int i = 0; i < 400; ++i) {
      const std::int64_t now = i * 50 * kMillisecond;
      const double heard = static_cast<double>(now) * 48e-6 * (1.0 + row.partsPerMillion * 1e-6);
      const std::int64_t jitter =
          row.jitter == 0 ? 0 : ((i * 7919) % (2 * row.jitter + 1)) - row.jitter;
      const auto written = static_cast<std::int64_t>(heard) + latency;
      const bool heldBack = i < row.zeroDelays;
      const std::int64_t delay = heldBack ? 0 : latency + jitter;
      EXPECT_EQ(model.Observe(MonotonicTimeOf(now), Frames(written), Frames(delay)), !heldBack);
      if (i == row.zeroDelays) {
        EXPECT_FALSE(model.Moving());
      }
    }
    EXPECT_TRUE(model.Moving());
    const std::int64_t at = 20000 * kMillisecond;
    const double heard = static_cast<double>(at) * 48e-6 * (1.0 + row.partsPerMillion * 1e-6);
    EXPECT_NEAR(static_cast<double>(model.HeardAt(MonotonicTimeOf(at)).Count()), heard,
                row.heardTolerance);
    EXPECT_NEAR(model.RatePartsPerMillion(), row.partsPerMillion, row.rateTolerance);
    EXPECT_NEAR(static_cast<double>(model.TypicalDelay().Count()), static_cast<double>(latency),
                static_cast<double>(row.jitter));
  }
}

// A stream whose clock keeps 48 kHz exactly, read every 50 ms (as the engine does once
// the model has settled), while the server's account of its delay moves the way
// PulseAudio's does: the heard sample moves with it. No rate may come of that beyond
// what a sound card's clock is ever off (100 ppm), nor one that could move a note by
// the engine's drift deadband, 2 ms, within the first twenty seconds of a stream.
TEST(DeviceClockModel, ADelayThatMovesFakesNoClockRate) {
  struct Row {
    const char* name;
    // The delay at `seconds` after the first status, less the stream's latency.
    double (*delay)(double seconds);
  };
  const Row rows[] = {
      // Settling after a fresh sink let the stream go, by a little less than 1 ms.
      {"creeps by 45 frames over 3 s, then stays",
       [](double seconds) { return 45.0 * std::min(seconds, 3.0) / 3.0; }},
      {"creeps by 45 frames over 6 s, then stays",
       [](double seconds) { return 45.0 * std::min(seconds, 6.0) / 6.0; }},
      // The plugin's estimate running down between the server's timing updates.
      {"runs down by 90 frames over 2 s, then jumps back",
       [](double seconds) { return -90.0 * std::fmod(seconds, 2.0) / 2.0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeviceClockModel model;
    const std::int64_t latency = 700;
    for (int i = 0; i < 400; ++i) {
      const double seconds = 0.05 * i;
      const std::int64_t now = i * 50 * kMillisecond;
      // Kept full: what is written stays the latency ahead of what is heard.
      const auto written = static_cast<std::int64_t>(seconds * 48000.0) + latency;
      const auto delay = latency + static_cast<std::int64_t>(std::lround(row.delay(seconds)));
      model.Observe(MonotonicTimeOf(now), Frames(written), Frames(delay));
      // With the stream held back for a second or two before the first status.
      const double movedBy =
          std::fabs(model.RatePartsPerMillion()) * 1e-6 * 48000.0 * (seconds + 2.0);
      ASSERT_LE(std::fabs(model.RatePartsPerMillion()), 100.0) << "at " << seconds << " s";
      ASSERT_LE(movedBy, static_cast<double>(StreamFeeder::kDriftDeadband.Count()))
          << "at " << seconds << " s: " << model.RatePartsPerMillion() << " ppm";
    }
  }
}

TEST(DeviceClockModel, APointerThatDoesNotMoveIsNotAStreamThatPlays) {
  DeviceClockModel model;
  for (int i = 0; i < 50; ++i) {
    model.Observe(MonotonicTimeOf(i * 10 * kMillisecond), Frames(720), Frames(700));
  }
  EXPECT_FALSE(model.Moving());
  model.Observe(MonotonicTimeOf(500 * kMillisecond), Frames(1200), Frames(700));
  EXPECT_TRUE(model.Moving());
  model.Reset();
  EXPECT_FALSE(model.Moving());
  EXPECT_EQ(model.RatePartsPerMillion(), 0.0);
}

}  // namespace
}  // namespace klaviatura
