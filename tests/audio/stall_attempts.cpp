/*
 * Repeats an audio scenario until it records cleanly, fails, or runs out of attempts. Each attempt
 * has its own StallProbe, started before the scenario, and a fresh Judgement that the scenario
 * fills with mismatches and a recording window. The longest stall inside that window decides
 * between failing now and trying again.
 */
#include "tests/audio/stall_attempts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/monotonic_time.h"
#include "tests/audio/stall_probe.h"

namespace klaviatura {
namespace {

// Stalls shorter than this are not worth a line in a report.
constexpr std::int64_t kReportedStallNanoseconds = 2'000'000;

}  // namespace

std::int64_t RecordingOrigin(const MonitorRecorder& recorder) {
  const std::int64_t now = MonotonicNanoseconds();
  // Multiplying before dividing keeps the fraction of a second: 24,000 samples put the origin
  // 500,000,000 ns before now.
  return now - static_cast<std::int64_t>(recorder.Samples().size()) * 1'000'000'000 / 48000;
}

void ExpectNoMismatches(const std::function<void(Judgement&)>& scenario) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    StallProbe probe(kReportedStallNanoseconds);
    Judgement judgement;
    scenario(judgement);
    // A failed ASSERT leaves only the scenario, so the loop has to stop here itself.
    if (testing::Test::HasFatalFailure()) return;
    const std::int64_t longest = probe.LongestStallBetween(judgement.origin, judgement.end);
    std::printf("attempt %d: the machine's longest stall while recording %.1f ms%s\n", attempt,
                static_cast<double>(longest) / 1e6,
                probe.RealTime() ? "" : " (probe not real-time)");
    if (judgement.mismatches.empty()) return;
    std::string report;
    for (const std::string& mismatch : judgement.mismatches) report += mismatch + "\n";
    report += "stalls of the machine while recording (from the recording's start):\n" +
              DescribeStalls(probe, kReportedStallNanoseconds, judgement.origin, judgement.origin,
                             judgement.end);
    // A stall of exactly 8 ms fails at once; one of 9 ms is retried after attempts 1 and 2 and
    // fails on attempt 3.
    if (longest <= kStreamMarginNanoseconds || attempt == kAttempts) {
      ADD_FAILURE() << "attempt " << attempt << " of " << kAttempts << ":\n" << report;
      return;
    }
    std::printf(
        "attempt %d of %d retried: the machine stalled for %.1f ms while recording, "
        "longer than the stream's margin of %.1f ms\n%s",
        attempt, kAttempts, static_cast<double>(longest) / 1e6,
        static_cast<double>(kStreamMarginNanoseconds) / 1e6, report.c_str());
    std::fflush(stdout);
  }
}

}  // namespace klaviatura
