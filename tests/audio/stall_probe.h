// A watch on the machine's own scheduling: a thread at the same real-time class as
// the speaker's audio thread sleeps a millisecond at a time and notes every wake that
// comes late. On a virtual machine every thread, real-time ones too, is now and then
// held for several milliseconds; a stream with ~10 ms ahead of the server then runs
// dry through no fault of the program. The tests ask the probe whether that happened
// while they recorded, so that such a hole can be told apart from one the program made.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klaviatura {

// A wake that came `lengthNanoseconds` after it was due at `startNanoseconds`
// (CLOCK_MONOTONIC).
struct Stall {
  std::int64_t startNanoseconds = 0;
  std::int64_t lengthNanoseconds = 0;
};

class StallProbe {
 public:
  // Notes every wake more than `thresholdNanoseconds` late, from now until destroyed.
  explicit StallProbe(std::int64_t thresholdNanoseconds = 2'000'000);
  ~StallProbe();
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;

  // The longest stall that overlaps [from, to] (monotonic nanoseconds); 0 if none.
  std::int64_t LongestStallBetween(std::int64_t from, std::int64_t to) const;
  std::vector<Stall> StallsLongerThan(std::int64_t nanoseconds) const;
  // Whether the probe's thread has woken from its first sleep.
  bool Watching() const { return watching_.load(); }
  // Whether it has woken since `nanoseconds`: a stall before then has been noted.
  bool WokeSince(std::int64_t nanoseconds) const { return lastWake_.load() >= nanoseconds; }
  // Whether the probe's thread got the real-time class it asked for.
  bool RealTime() const { return realTime_.load(); }

 private:
  void Watch();

  std::int64_t threshold_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> realTime_{false};
  std::atomic<bool> watching_{false};
  std::atomic<std::int64_t> lastWake_{0};
  mutable std::mutex mutex_;
  std::vector<Stall> stalls_;
  std::thread thread_;
};

// The stalls longer than `nanoseconds` between `from` and `to`, one a line, each
// given in milliseconds from `origin`.
std::string DescribeStalls(const StallProbe& probe, std::int64_t nanoseconds, std::int64_t origin,
                           std::int64_t from, std::int64_t to);

}  // namespace klaviatura
