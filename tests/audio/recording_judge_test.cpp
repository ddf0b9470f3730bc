// The judge's one rule for running a scenario again: only when what went wrong came
// with the machine standing still longer than the stream can ride out.
#include "tests/audio/recording_judge.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "base/monotonic_time.h"
#include "tests/audio/process_stop.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kLongStopNanoseconds = 3 * kStreamMarginNanoseconds;

// A scenario whose first `wrongRuns` runs find a mismatch, each with the process
// stopped for `stopNanoseconds` while it "records" (none when 0).
struct ScriptedScenario {
  int wrongRuns = 0;
  std::int64_t stopNanoseconds = 0;
  int runs = 0;

  void operator()(Judgement& judgement) {
    ++runs;
    judgement.origin = MonotonicNanoseconds();
    if (runs <= wrongRuns) {
      if (stopNanoseconds > 0) StopThisProcessFor(stopNanoseconds);
      judgement.mismatches.push_back("a note missing");
    }
    judgement.end = MonotonicNanoseconds();
  }
};

void Judge(ScriptedScenario& scenario) {
  ExpectNoMismatches([&scenario](Judgement& judgement) { scenario(judgement); });
}

TEST(RecordingJudge, RunsAgainOnlyWhenTheMachineStoodStill) {
  struct Case {
    const char* name;
    int wrongRuns;
    std::int64_t stopNanoseconds;
    bool fails;
    int runs;
  };
  for (const Case& row : {
           Case{"right at once", 0, 0, false, 1},
           Case{"wrong without a stall: the program's fault", 1, 0, true, 1},
           Case{"wrong once beside a long stall, then right", 1, kLongStopNanoseconds, false, 2},
           Case{"wrong beside a long stall every time", 3, kLongStopNanoseconds, true, 3},
       }) {
    SCOPED_TRACE(row.name);
    ScriptedScenario scenario{row.wrongRuns, row.stopNanoseconds};
    if (row.fails) {
      EXPECT_NONFATAL_FAILURE(Judge(scenario), "a note missing");
    } else {
      Judge(scenario);
    }
    EXPECT_EQ(scenario.runs, row.runs);
  }
}

}  // namespace
}  // namespace klaviatura
