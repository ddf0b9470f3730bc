#include "tests/audio/recording_judge.h"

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
  return now - static_cast<std::int64_t>(recorder.Samples().size()) * 1'000'000'000 / 48000;
}

void ExpectNoMismatches(const std::function<void(Judgement&)>& scenario) {
  StallProbe probe(kReportedStallNanoseconds);
  Judgement judgement;
  scenario(judgement);
  if (testing::Test::HasFatalFailure()) return;
  const std::int64_t longest = probe.LongestStallBetween(judgement.origin, judgement.end);
  std::printf("the machine's longest stall while recording: %.1f ms%s\n",
              static_cast<double>(longest) / 1e6, probe.RealTime() ? "" : " (probe not real-time)");
  if (judgement.mismatches.empty()) return;
  std::string report;
  for (const std::string& mismatch : judgement.mismatches) report += mismatch + "\n";
  ADD_FAILURE() << report << "stalls of the machine while recording (from its start; the stream "
                << "rides out " << static_cast<double>(kStreamMarginNanoseconds) / 1e6
                << " ms, longer ones " << (longest > kStreamMarginNanoseconds ? "seen" : "none")
                << "):\n"
                << DescribeStalls(probe, kReportedStallNanoseconds, judgement.origin,
                                  judgement.origin, judgement.end);
}

}  // namespace klaviatura
