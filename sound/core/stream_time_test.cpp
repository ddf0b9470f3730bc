#include "sound/core/stream_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <type_traits>

namespace klaviatura {
namespace {

// The types keep apart what bare integers would mix: none turns into a number or into
// another by itself.
static_assert(!std::is_convertible_v<Tick, std::int64_t>);
static_assert(!std::is_convertible_v<Frames, std::int64_t>);
static_assert(!std::is_convertible_v<std::int64_t, Frames>);
static_assert(!std::is_constructible_v<Frames, Tick>);
static_assert(!std::is_constructible_v<Tick, Frames>);
static_assert(!std::is_constructible_v<Tick, Nanoseconds>);
static_assert(!std::is_constructible_v<Nanoseconds, Tick>);
static_assert(!std::is_constructible_v<Nanoseconds, Frames>);
static_assert(!std::is_constructible_v<MonotonicTime, Frames>);

// A frame lasts 20833.33 ns: the rows sit on either side of the instants where a
// conversion's rounding shows (a third of a nanosecond short of a frame, a frame
// exactly, and counts far beyond 32 bits of nanoseconds).
TEST(StreamTime, FramesAndDurationsRoundAsTheySay) {
  struct Row {
    std::int64_t nanoseconds;
    std::int64_t framesIn;  // toward zero
  };
  const Row rows[] = {
      {0, 0},
      {20'833, 0},  // just short of a frame
      {20'834, 1},
      {-20'834, -1},  // toward zero on both sides
      {-20'833, 0},
      {62'500, 3},  // three frames exactly
      {62'499, 2},
      {1'000'000'000, 48'000},
      {999'999'999, 47'999},
      {7'200'000'000'000, 345'600'000},  // two hours: the product needs 128 bits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nanoseconds);
    EXPECT_EQ(FramesIn(Nanoseconds(row.nanoseconds)), Frames(row.framesIn));
  }
  struct Back {
    std::int64_t frames;
    std::int64_t duration;   // toward zero
    std::int64_t roundedUp;  // the first whole nanosecond at or after the frames' end
  };
  const Back backs[] = {
      {0, 0, 0},
      {1, 20'833, 20'834},
      {2, 41'666, 41'667},
      {3, 62'500, 62'500},  // exact: nothing to round
      {48'000, 1'000'000'000, 1'000'000'000},
      {48'001, 1'000'020'833, 1'000'020'834},
      {345'600'000, 7'200'000'000'000, 7'200'000'000'000},
  };
  for (const Back& row : backs) {
    SCOPED_TRACE(row.frames);
    EXPECT_EQ(DurationOf(Frames(row.frames)), Nanoseconds(row.duration));
    EXPECT_EQ(DurationOfRoundedUp(Frames(row.frames)), Nanoseconds(row.roundedUp));
    // What a duration rounded up holds is the whole count again; one nanosecond less
    // holds one frame less.
    if (row.frames > 0) {
      EXPECT_EQ(FramesIn(DurationOfRoundedUp(Frames(row.frames))), Frames(row.frames));
      EXPECT_EQ(FramesIn(DurationOfRoundedUp(Frames(row.frames)) - Nanoseconds(1)),
                Frames(row.frames - 1));
    }
  }
  // A sound server's delay in its graph's unit: 1/44100 s periods, and 1/48000 s.
  EXPECT_EQ(FramesInPeriods(44'100, 1, 44'100), Frames(48'000));
  EXPECT_EQ(FramesInPeriods(441, 1, 44'100), Frames(480));
  EXPECT_EQ(FramesInPeriods(440, 1, 44'100), Frames(478));  // 478.91 toward zero
  EXPECT_EQ(FramesInPeriods(1024, 1, 48'000), Frames(1024));
}

TEST(StreamTime, TicksExactAtLargeTickNumbers) {
  struct Row {
    Tick ticks;
    std::int64_t rounded;
  };
  // 1193182 ticks are exactly 2048 s; rows beyond 2^32 ticks overflow 64-bit products.
  const Row rows[] = {
      {0, 0},
      {1, 1716419},  // 2048e9 / 1193182 = 1716418.9...
      {32, 54925401},
      {1193182, 2048 * kNanosecondsPerSecond},
      {Tick{1193182} * 1000000, std::int64_t{2048} * 1000000 * kNanosecondsPerSecond},
      {Tick{10'000'000'000}, 17'164'187'860'695'183},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ticks);
    EXPECT_EQ(DurationOfTicks(row.ticks), Nanoseconds(row.rounded));
    const Nanoseconds ceiling = DurationOfTicksRoundedUp(row.ticks);
    EXPECT_GE(ceiling, Nanoseconds(row.rounded - 1));
    EXPECT_LE(ceiling, Nanoseconds(row.rounded + 1));
    // The ceiling instant is the first at which the tick has occurred.
    EXPECT_EQ(TicksIn(ceiling), row.ticks);
    if (ceiling > Nanoseconds(0)) {
      EXPECT_EQ(TicksIn(ceiling - Nanoseconds(1)), row.ticks - 1);
    }
  }
}

// A tick lasts 82.4 frames and a fraction: ticks land on their exact fraction of a
// frame from the run's anchor, however far, and before it too.
TEST(StreamTime, TicksLandOnTheirExactSample) {
  struct Row {
    Tick tick;
    Tick anchorTick;
    std::int64_t anchorSample;
    std::int64_t whole;
    double fraction;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0.0},
      {1, 0, 0, 82, 463076.0 / 1193182.0},  // 98304000 / 1193182 = 82.386...
      {11, 10, 500, 582, 463076.0 / 1193182.0},
      {-1, 0, 0, -83, 1.0 - 463076.0 / 1193182.0},  // floored: the fraction stays in [0, 1)
      {1193182, 0, 0, 98'304'000, 0.0},             // 2048 s exactly
      {Tick{1193182} * 1000, 0, 7, std::int64_t{98'304'000} * 1000 + 7, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tick);
    const SamplePosition at = SampleOfTick(row.tick, row.anchorTick, Frames(row.anchorSample));
    EXPECT_EQ(at.whole, Frames(row.whole));
    EXPECT_NEAR(at.fraction, row.fraction, 1e-12);
  }
}

}  // namespace
}  // namespace klaviatura
