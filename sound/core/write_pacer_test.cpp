#include "sound/core/write_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sound/core/stream_time.h"

namespace klaviatura {
namespace {

constexpr Frames kBuffer(720);
constexpr Frames kChunk(360);
constexpr std::int64_t kSecond = 1'000'000'000;

Frames PlayedIn(std::int64_t nanoseconds, double speed) {
  return Frames(static_cast<std::int64_t>(
      std::floor(static_cast<double>(nanoseconds) * speed * kSampleRate / kSecond)));
}

struct Outcome {
  std::int64_t wakeUps = 0;
  Frames written;
  // Most frames written beyond what real time had played.
  Frames mostAhead;
  // Fewest frames a real device held at a wake-up (below zero: it ran dry).
  Frames leastQueued = kBuffer;
};

// The audio thread's loop in virtual time: it wakes when WakeTime says, writes every
// whole chunk that both the device and the pacer allow, and sleeps again. A device
// that never blocks always has room; a real one plays at `speed` times the nominal
// rate and has room for what it has played.
Outcome Simulate(bool neverBlocks, double speed, std::int64_t seconds) {
  WritePacer pacer(kBuffer);
  pacer.Start(MonotonicTimeOf(0), Frames(0));
  Outcome outcome;
  MonotonicTime now = MonotonicTimeOf(0);
  while (NanosecondsOf(now) < seconds * kSecond) {
    const auto deviceRoom = [&] {
      if (neverBlocks) return kBuffer;
      const Frames queued = outcome.written - PlayedIn(NanosecondsOf(now), speed);
      // Before the first fill the stream is empty by rights.
      if (outcome.wakeUps > 0) outcome.leastQueued = std::min(outcome.leastQueued, queued);
      return kBuffer - std::max(queued, Frames(0));
    };
    Frames room = deviceRoom();
    // Bounded, so that a pacer that allows too much fails the test instead of hanging it.
    for (int writes = 0; writes < 8 && std::min(room, pacer.Room(now)) >= kChunk; ++writes) {
      pacer.Wrote(kChunk, now);
      outcome.written += kChunk;
      room -= kChunk;
    }
    outcome.mostAhead =
        std::max(outcome.mostAhead, outcome.written - PlayedIn(NanosecondsOf(now), 1.0));
    const MonotonicTime wake = pacer.WakeTime(now, room, kChunk);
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
    const double chunks = static_cast<double>(kSeconds * kSampleRate) * row.speed /
                          static_cast<double>(kChunk.Count());
    // A slow card's room comes a little after the time its nominal rate gives:
    // then a second, short sleep.
    EXPECT_GE(static_cast<double>(outcome.wakeUps), chunks * 0.99);
    EXPECT_LE(static_cast<double>(outcome.wakeUps), chunks * 1.25);
    EXPECT_LE(outcome.mostAhead,
              kBuffer + Frames(kSeconds * kSampleRate / WritePacer::kDriftAllowance));
    if (!row.neverBlocks) {
      EXPECT_GE(outcome.leastQueued, kBuffer - kChunk - Frames(1));
    }
  }
}

// Where a chunk fits: at once, when the device has played enough, or when real time
// has caught up with what was written.
TEST(WritePacer, WakeTimeWaitsForTheLaterOfDeviceAndClock) {
  const Nanoseconds chunkTime(kChunk.Count() * kSecond / kSampleRate);  // 7.5 ms exactly
  struct Row {
    const char* name;
    Frames queuedAtStart;
    Frames deviceRoom;
    Nanoseconds expectedWait;
  };
  const Row rows[] = {
      {"room on both sides", Frames(0), kBuffer, Nanoseconds(0)},
      {"the device is short by half a chunk", Frames(0), kChunk / 2, chunkTime / 2},
      {"a full stream that the device says is empty", kBuffer, kBuffer, chunkTime},
      {"the device is shorter than the clock", kBuffer - kChunk / 2, Frames(0), chunkTime},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WritePacer pacer(kBuffer);
    const MonotonicTime start = MonotonicTimeOf(5 * kSecond);
    pacer.Start(start, row.queuedAtStart);
    EXPECT_EQ(pacer.WakeTime(start, row.deviceRoom, kChunk) - start, row.expectedWait);
  }
}

// A stream that fell behind real time (the thread was held up for a second) may be
// filled to its buffer again, and no further: real time owes it nothing.
TEST(WritePacer, AStreamThatFellBehindGetsOneBufferNotABurst) {
  WritePacer pacer(kBuffer);
  const MonotonicTime start = MonotonicTimeOf(0);
  pacer.Start(start, Frames(0));
  pacer.Wrote(kBuffer, start);
  EXPECT_EQ(pacer.Room(start), Frames(0));
  const MonotonicTime late = MonotonicTimeOf(kSecond);
  const Frames allowance(kSampleRate / WritePacer::kDriftAllowance);
  EXPECT_EQ(pacer.Room(late), kBuffer + allowance);
  pacer.Wrote(kBuffer, late);
  EXPECT_EQ(pacer.Room(late), allowance);
  // Starting again forgets the old account.
  pacer.Start(late, kChunk);
  EXPECT_EQ(pacer.Room(late), kBuffer - kChunk);
}

}  // namespace
}  // namespace klaviatura
