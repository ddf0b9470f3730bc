// A million keys (KLAVIATURA_LONGRUN_KEYS sets another number; sanitizer builds run
// fewer by default) typed through many passes of the exercise list in virtual time,
// every one checked by the oracle: the heap does not grow once the run has warmed up,
// the same seed gives the same screens, sounds and ticks on every run, and the program
// walks the whole list in order (every exercise, every group end and list end with
// its menu).
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "trainer/fuzz/oracle_run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KLAVIATURA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KLAVIATURA_SANITIZED 1
#endif
#endif

namespace klaviatura::testing {
namespace {

#ifdef KLAVIATURA_SANITIZED
constexpr std::int64_t kDefaultKeys = 50'000;
constexpr bool kHeapIsMalloc = false;  // the sanitizer's allocator answers no mallinfo2
#else
constexpr std::int64_t kDefaultKeys = 1'000'000;
constexpr bool kHeapIsMalloc = true;
#endif
constexpr std::uint32_t kSeed = 20261222;
// Each key takes three bytes of the stream (kind, kind, parameter).
constexpr std::int64_t kBytesPerKey = 3;

std::int64_t KeysToType() {
  if (const char* keys = std::getenv("KLAVIATURA_LONGRUN_KEYS")) return std::atoll(keys);
  return kDefaultKeys;
}

std::int64_t HeapInUse() { return static_cast<std::int64_t>(mallinfo2().uordblks); }

std::int64_t ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return 0;
}

TEST(LongRun, ManyPassesOfTheListWithoutGrowthAndTheSameEveryTime) {
  const std::int64_t keys = KeysToType();
  ASSERT_GE(keys, 20'000) << "too few keys for a pass of the list";

  // The first run samples the heap from the end of its first tenth on.
  std::int64_t warmHeap = -1;
  std::int64_t largestHeap = 0;
  std::int64_t warmResident = 0;
  SeededByteStream firstBytes(kSeed, keys * kBytesPerKey);
  OracleRun firstRun(firstBytes, kLongRunMix, Leaving::Forbidden);
  firstRun.EveryKeys(keys / 100, [&](const WalkCounts& counts) {
    if (counts.keys < keys / 10) return;
    const std::int64_t heap = HeapInUse();
    if (warmHeap < 0) {
      warmHeap = heap;
      warmResident = ResidentKilobytes();
    }
    largestHeap = std::max(largestHeap, heap);
  });
  RunFigures first;
  ASSERT_NO_THROW(first = firstRun.Run());
  const std::int64_t endResident = ResidentKilobytes();

  SeededByteStream secondBytes(kSeed, keys * kBytesPerKey);
  OracleRun secondRun(secondBytes, kLongRunMix, Leaving::Forbidden);
  RunFigures second;
  ASSERT_NO_THROW(second = secondRun.Run());

  // Typed to the end of the stream, with ESC and "2" held back.
  const WalkCounts& walk = first.counts;
  EXPECT_EQ(first.end, RunEnd::InputExhausted);
  EXPECT_GT(walk.keys, keys * 9 / 10) << "pauses are the only keys not typed";

  // The list, pass after pass: a pass is 5 group ends and one list end, each with a
  // menu, and at least its 102 exercises (the 13 digit ones from the second on).
  EXPECT_GE(walk.listRestarts, keys / 20'000);
  EXPECT_GE(walk.groupEnds, 5 * walk.listRestarts);
  EXPECT_LE(walk.groupEnds, 5 * walk.listRestarts + 5);
  EXPECT_EQ(walk.menus, walk.groupEnds + walk.listRestarts);
  EXPECT_GE(walk.exercisesCompleted, 102 * walk.listRestarts);
  EXPECT_GT(walk.restarts, 0) << "the mix should reach five errors now and then";
  EXPECT_GT(walk.bells, 0);
  EXPECT_GE(walk.errors, 5 * walk.restarts);

  // The same script, the same run.
  EXPECT_EQ(first.screenHash, second.screenHash);
  EXPECT_EQ(first.soundHash, second.soundHash);
  EXPECT_EQ(first.soundEntries, second.soundEntries);
  EXPECT_EQ(first.finalTick, second.finalTick);
  EXPECT_EQ(walk.keys, second.counts.keys);
  EXPECT_EQ(walk.exercisesCompleted, second.counts.exercisesCompleted);
  EXPECT_EQ(walk.bells, second.counts.bells);

  // Nothing kept per key: after warm-up the heap stays within a few kilobytes.
  if (kHeapIsMalloc) {
    ASSERT_GE(warmHeap, 0);
    EXPECT_LE(largestHeap - warmHeap, 16 * 1024)
        << "heap at warm-up " << warmHeap << " bytes, largest after " << largestHeap;
    EXPECT_LE(endResident - warmResident, 1024) << "resident kB grew from " << warmResident;
  }
  std::printf(
      "%lld keys: %lld passes of the list, %lld exercises completed, %lld restarts, "
      "%lld errors clicked, %lld bells, %lld ticks; heap %lld bytes at warm-up, largest %lld "
      "after\n",
      static_cast<long long>(walk.keys), static_cast<long long>(walk.listRestarts),
      static_cast<long long>(walk.exercisesCompleted), static_cast<long long>(walk.restarts),
      static_cast<long long>(walk.errors), static_cast<long long>(walk.bells),
      static_cast<long long>(first.finalTick.Count()), static_cast<long long>(warmHeap),
      static_cast<long long>(largestHeap));
}

}  // namespace
}  // namespace klaviatura::testing
