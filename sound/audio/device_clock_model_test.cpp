#include "sound/audio/device_clock_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace klaviatura {
namespace {

constexpr std::int64_t kMillisecond = 1'000'000;

// Statuses of a stream played at `partsPerMillion` off 48 kHz, one every 10 ms, with
// a delay that jitters by up to `jitter` frames: the model never counts a delay of 0,
// finds the heard sample within a fraction of the jitter, and the rate once it has
// seen enough.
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
      {"held back with delay 0 first", 0.0, 0, 150, 1.0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeviceClockModel model;
    const std::int64_t latency = 900;
    for (int i = 0; i < 800; ++i) {
      const std::int64_t now = i * 10 * kMillisecond;
      const double heard = static_cast<double>(now) * 48e-6 * (1.0 + row.partsPerMillion * 1e-6);
      const std::int64_t jitter =
          row.jitter == 0 ? 0 : ((i * 7919) % (2 * row.jitter + 1)) - row.jitter;
      const auto written = static_cast<std::int64_t>(heard) + latency;
      const bool heldBack = i < row.zeroDelays;
      const std::int64_t delay = heldBack ? 0 : latency + jitter;
      EXPECT_EQ(model.Observe(now, written, delay), !heldBack);
      if (i == row.zeroDelays) {
        EXPECT_FALSE(model.Moving());
      }
    }
    EXPECT_TRUE(model.Moving());
    const std::int64_t at = 8000 * kMillisecond;
    const double heard = static_cast<double>(at) * 48e-6 * (1.0 + row.partsPerMillion * 1e-6);
    EXPECT_NEAR(static_cast<double>(model.HeardAt(at)), heard, row.heardTolerance);
    EXPECT_NEAR(model.RatePartsPerMillion(), row.partsPerMillion, row.rateTolerance);
    EXPECT_NEAR(static_cast<double>(model.TypicalDelay()), static_cast<double>(latency),
                static_cast<double>(row.jitter));
  }
}

TEST(DeviceClockModel, APointerThatDoesNotMoveIsNotAStreamThatPlays) {
  DeviceClockModel model;
  for (int i = 0; i < 50; ++i) model.Observe(i * 10 * kMillisecond, 720, 700);
  EXPECT_FALSE(model.Moving());
  model.Observe(500 * kMillisecond, 1200, 700);
  EXPECT_TRUE(model.Moving());
  model.Reset();
  EXPECT_FALSE(model.Moving());
  EXPECT_EQ(model.RatePartsPerMillion(), 0.0);
}

}  // namespace
}  // namespace klaviatura
