// The oracle run in ordinary builds: seeded key streams of both mixes through the
// whole trainer, each checked key by key; and the oracle's own teeth.
#include "trainer/fuzz/oracle_run.h"

#include <gtest/gtest.h>

#include <string>

namespace klaviatura::testing {
namespace {

TEST(OracleRun, SeededStreamsKeepEveryInvariant) {
  struct Case {
    const char* name;
    KeyMix mix;
    Leaving leaving;
  };
  const Case cases[] = {
      {"fuzz mix", kFuzzMix, Leaving::Allowed},
      {"long-run mix", kLongRunMix, Leaving::Forbidden},
  };
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      SeededByteStream bytes(seed, 30000);
      OracleRun run(bytes, c.mix, c.leaving);
      RunFigures figures;
      ASSERT_NO_THROW(figures = run.Run());
      EXPECT_GT(figures.counts.keys, 0);
      if (c.leaving == Leaving::Forbidden) {
        EXPECT_EQ(figures.end, RunEnd::InputExhausted);
        EXPECT_GT(figures.counts.exercisesCompleted, 100);
      }
    }
  }
}

TEST(OracleRun, AllRightKeysWalkTheWholeListAndTheNextPass) {
  // Zero bytes pick the right key every time: title, 102 exercises, five group ends,
  // the list end, the 13 digit exercises of the next pass and on.
  const std::vector<std::uint8_t> zeros(3 * 6000, 0);
  SpanByteStream bytes(zeros);
  OracleRun run(bytes, kFuzzMix, Leaving::Allowed);
  const RunFigures figures = run.Run();
  EXPECT_EQ(figures.end, RunEnd::InputExhausted);
  EXPECT_GE(figures.counts.listRestarts, 1);
  EXPECT_EQ(figures.counts.restarts, 0);
  EXPECT_EQ(figures.counts.bells, 0);
  EXPECT_GE(figures.counts.exercisesCompleted, 102 + 13);
  EXPECT_EQ(figures.counts.groupEnds,
            5 * figures.counts.listRestarts + (figures.counts.groupEnds % 5));
}

TEST(OracleRun, TheSameStreamGivesTheSameRun) {
  RunFigures first;
  RunFigures second;
  for (RunFigures* figures : {&first, &second}) {
    SeededByteStream bytes(7, 20000);
    OracleRun run(bytes, kFuzzMix, Leaving::Allowed);
    *figures = run.Run();
  }
  EXPECT_EQ(first.screenHash, second.screenHash);
  EXPECT_EQ(first.soundHash, second.soundHash);
  EXPECT_EQ(first.finalTick, second.finalTick);
  EXPECT_EQ(first.counts.keys, second.counts.keys);
}

TEST(TrainerOracle, ABlankScreenIsNoTitle) {
  // The oracle must see what the program shows, not what it expects.
  VirtualClock clock;
  SilentSpeaker speaker;
  TunePlayer player(clock, speaker);
  NoDisplay display;
  struct NoKeys final : KeySource {
    KeyString NextKey() override { throw InputExhausted{}; }
  } keys;
  Console console(display, keys, player);
  ProgramFlow flow(console, player);
  const int bells = 0;
  const std::int64_t clicks = 0;
  TrainerOracle oracle(console.Screen(), flow, bells, clicks);
  EXPECT_THROW(oracle.BeforeKey(), OracleViolation);
}

}  // namespace
}  // namespace klaviatura::testing
