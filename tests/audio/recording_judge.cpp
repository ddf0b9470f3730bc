#include "tests/audio/recording_judge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/monotonic_time.h"
#include "tests/audio/stall_probe.h"

namespace klaviatura {
namespace {

// Stalls shorter than this are not worth a line in a report.
constexpr std::int64_t kReportedStallNanoseconds = 2'000'000;

// Runs of a scenario, at most, while each that goes wrong does so with the machine
// standing still longer than the stream's margin or within the server's scatter.
constexpr int kAttempts = 3;

}  // namespace

std::int64_t RecordingOrigin(const MonitorRecorder& recorder) {
  const std::int64_t now = MonotonicNanoseconds();
  return now - static_cast<std::int64_t>(recorder.Samples().size()) * 1'000'000'000 / 48000;
}

void ExpectNoMismatches(const std::function<void(Judgement&)>& scenario) {
  for (int attempt = 1;; ++attempt) {
    StallProbe probe(kReportedStallNanoseconds);
    // A stall before the probe's first wake would go unseen.
    WaitFor([&probe] { return probe.Watching(); }, std::chrono::milliseconds(1000));
    Judgement judgement;
    scenario(judgement);
    if (testing::Test::HasFatalFailure()) return;
    // A stall that reaches the recording's end is noted only once the probe wakes.
    WaitFor([&] { return probe.WokeSince(judgement.end); }, std::chrono::milliseconds(1000));
    const std::int64_t longest = probe.LongestStallBetween(judgement.origin, judgement.end);
    std::printf("the machine's longest stall while recording: %.1f ms%s\n",
                static_cast<double>(longest) / 1e6,
                probe.RealTime() ? "" : " (probe not real-time)");
    if (judgement.mismatches.empty()) return;
    std::string report;
    for (const std::string& mismatch : judgement.mismatches) report += mismatch + "\n";
    report += "stalls of the machine while recording (from its start; the stream rides out " +
              std::to_string(kStreamMarginNanoseconds / 1'000'000) + " ms, longer ones " +
              (longest > kStreamMarginNanoseconds ? "seen" : "none") + "):\n" +
              DescribeStalls(probe, kReportedStallNanoseconds, judgement.origin, judgement.origin,
                             judgement.end);
    // Only a machine that stood still longer than the stream can ride out, or the
    // server's own scatter, may have made the fault; otherwise it is the program's,
    // at once.
    const bool machineStoodStill = longest > kStreamMarginNanoseconds;
    if (!(machineStoodStill || judgement.withinServerScatter) || attempt == kAttempts) {
      ADD_FAILURE() << report;
      return;
    }
    std::printf("attempt %d of %d went wrong %s; again:\n%s", attempt, kAttempts,
                machineStoodStill ? "while the machine stood still" : "within the server's scatter",
                report.c_str());
  }
}

}  // namespace klaviatura
