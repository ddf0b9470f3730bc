#include "sound/core/write_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sound/core/sample_position.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kBuffer = 720;
constexpr std::int64_t kChunk = 360;
constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t FramesIn(std::int64_t nanoseconds, double speed) {
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(nanoseconds) * speed * kSampleRate / kSecond));
}

struct Outcome {
  std::int64_t wakeUps = 0;
  std::int64_t written = 0;
  // Most frames written beyond what real time had played.
  std::int64_t mostAhead = 0;
  // Fewest frames a real device held at a wake-up (below zero: it ran dry).
  std::int64_t leastQueued = kBuffer;
};

// The audio thread's loop in virtual time: it wakes when WakeTime says, writes every
// whole chunk that both the device and the pacer allow, and sleeps again. A device
// that never blocks always has room; a real one plays at `speed` times the nominal
// rate and has room for what it has played.
Outcome Simulate(bool neverBlocks, double speed, std::int64_t seconds) {
  WritePacer pacer(kBuffer);
  pacer.Start(0, 0);
  Outcome outcome;
  std::int64_t now = 0;
  while (now < seconds * kSecond) {
    const auto deviceRoom = [&] {
      if (neverBlocks) return kBuffer;
      const std::int64_t queued = outcome.written - FramesIn(now, speed);
      // Before the first fill the stream is empty by rights.
      if (outcome.wakeUps > 0) outcome.leastQueued = std::min(outcome.leastQueued, queued);
      return kBuffer - std::max<std::int64_t>(queued, 0);
    };
    std::int64_t room = deviceRoom();
    // Bounded, so that a pacer that allows too much fails the test instead of hanging it.
    for (int writes = 0; writes < 8 && std::min(room, pacer.Room(now)) >= kChunk; ++writes) {
      pacer.Wrote(kChunk, now);
      outcome.written += kChunk;
      room -= kChunk;
    }
    outcome.mostAhead = std::max(outcome.mostAhead, outcome.written - FramesIn(now, 1.0));
    const std::int64_t wake = pacer.WakeTime(now, room, kChunk);
    // A wake-up at once would be a thread that spins.
    EXPECT_GT(wake, now);
    if (wake <= now) break;
    now = wake;
    ++outcome.wakeUps;
  }
  return outcome;
}

// About one wake-up per chunk of real time, whatever the device; a device that
// never blocks is held to real time, and one whose clock runs a little fast or slow
// never runs dry.
TEST(WritePacer, WakesOncePerChunkAndKeepsToRealTime) {
  struct Row {
    const char* name;
    bool neverBlocks;
    double speed;
  };
  const Row rows[] = {
      {"never blocks (ALSA's null device)", true, 1.0},
      {"true to its rate", false, 1.0},
      {"0.05 % fast", false, 1.0005},
      {"0.05 % slow", false, 0.9995},
  };
  constexpr std::int64_t kSeconds = 60;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Simulate(row.neverBlocks, row.speed, kSeconds);
    const double chunks = static_cast<double>(kSeconds * kSampleRate) * row.speed / kChunk;
    // A slow card's room comes a little after the time its nominal rate gives:
    // then a second, short sleep.
    EXPECT_GE(static_cast<double>(outcome.wakeUps), chunks * 0.99);
    EXPECT_LE(static_cast<double>(outcome.wakeUps), chunks * 1.25);
    EXPECT_LE(outcome.mostAhead, kBuffer + kSeconds * kSampleRate / WritePacer::kDriftAllowance);
    if (!row.neverBlocks) {
      EXPECT_GE(outcome.leastQueued, kBuffer - kChunk - 1);
    }
  }
}

// Where a chunk fits: at once, when the device has played enough, or when real time
// has caught up with what was written.
TEST(WritePacer, WakeTimeWaitsForTheLaterOfDeviceAndClock) {
  const std::int64_t chunkTime = kChunk * kSecond / kSampleRate;  // 7.5 ms exactly
  struct Row {
    const char* name;
    std::int64_t queuedAtStart;
    std::int64_t deviceRoom;
    std::int64_t expectedWait;
  };
  const Row rows[] = {
      {"room on both sides", 0, kBuffer, 0},
      {"the device is short by half a chunk", 0, kChunk / 2, chunkTime / 2},
      {"a full stream that the device says is empty", kBuffer, kBuffer, chunkTime},
      {"the device is shorter than the clock", kBuffer - kChunk / 2, 0, chunkTime},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WritePacer pacer(kBuffer);
    const std::int64_t start = 5 * kSecond;
    pacer.Start(start, row.queuedAtStart);
    EXPECT_EQ(pacer.WakeTime(start, row.deviceRoom, kChunk) - start, row.expectedWait);
  }
}

// A stream that fell behind real time (the thread was held up for a second) may be
// filled to its buffer again, and no further: real time owes it nothing.
TEST(WritePacer, AStreamThatFellBehindGetsOneBufferNotABurst) {
  WritePacer pacer(kBuffer);
  pacer.Start(0, 0);
  pacer.Wrote(kBuffer, 0);
  EXPECT_EQ(pacer.Room(0), 0);
  const std::int64_t late = kSecond;
  const std::int64_t allowance = kSampleRate / WritePacer::kDriftAllowance;
  EXPECT_EQ(pacer.Room(late), kBuffer + allowance);
  pacer.Wrote(kBuffer, late);
  EXPECT_EQ(pacer.Room(late), allowance);
  // Starting again forgets the old account.
  pacer.Start(late, kChunk);
  EXPECT_EQ(pacer.Room(late), kBuffer - kChunk);
}

}  // namespace
}  // namespace klaviatura
