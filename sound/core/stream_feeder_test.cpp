// The stream's feeder, in the engine, against a simulated device in virtual time, for
// every way a sound server was seen to treat an open stream: start stalls and what a
// plugin says meanwhile, delays that jitter, settle or move, clocks that drift, an
// underrun, a suspend, a held-up thread, a server that takes whole cycles, a device
// that cannot pause. Every note of the runs that must be heard whole is on its exact
// sample; the runs after a trouble come at the usual delay.
#include "sound/core/stream_feeder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sound/core/stream_time.h"
#include "sound/testing/engine_simulation.h"
#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

using namespace engine_simulation;

TEST(StreamFeeder, EveryNoteOnItsSampleWhateverTheServerDoes) {
  const char* intro = kIntro;
  const char* click = kClick;
  const char* warning = kWarning;
  const char* premature = kPremature;
  const char* repeat = kRepeat;
  const Row rows[] = {
      {"a device that starts at once", {{intro, 10 * kMillisecond}, {warning, 2 * kSecond}}, {}},
      {"runs close together on a stream that is not paused between them",
       {{click, 10 * kMillisecond}, {warning, 40 * kMillisecond}, {click, 100 * kMillisecond}},
       {}},
      {"a fresh server's start stall with delay 0, the next tune typed ahead",
       {{intro, 10 * kMillisecond}, {click, 5 * kMillisecond}, {warning, 300 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 1400 * kMillisecond;
         s.zeroDelayFor = 1300 * kMillisecond;
         s.serverLatencyFrames = Frames(300);
       })},
      {"a start stall, the next tune after four seconds",
       {{intro, 10 * kMillisecond}, {warning, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 600 * kMillisecond;
         s.zeroDelayFor = 1500 * kMillisecond;
       })},
      {"a start stall, then a delay that grows by 8 ms over six seconds",
       {{intro, 10 * kMillisecond},
        {click, 5 * kMillisecond},
        {warning, 300 * kMillisecond},
        {warning, Nanoseconds(0)}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 800 * kMillisecond;
         s.zeroDelayFor = 200 * kMillisecond;
         s.serverLatencyFrames = Frames(300);
         s.settlingDelayFrames = Frames(400);
         s.settlingFor = 6 * kSecond;
       })},
      {"a delay that jitters by 5 ms",
       {{premature, 10 * kMillisecond},
        {premature, 20 * kMillisecond},
        {warning, 30 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.jitterFrames = Frames(240);
         s.serverLatencyFrames = Frames(480);
       })},
      {"a slow drift of 100 ppm over a long run",
       {{premature, 10 * kMillisecond},
        {premature, Nanoseconds(0)},
        {premature, Nanoseconds(0)},
        {premature, Nanoseconds(0)},
        {premature, Nanoseconds(0)}},
       Script([](SimulatedDeviceScript& s) { s.partsPerMillion = 100.0; }),
       0,
       static_cast<double>(RunScheduler::kMostAdjustmentPerSilence.Count())},
      {"an underrun in the middle of a tune",
       {{warning, 10 * kMillisecond}},
       {},
       0,
       0.0,
       At(700 * kMillisecond),
       At(760 * kMillisecond),
       true},
      {"a server that takes whole cycles of 256 frames",
       {{premature, 10 * kMillisecond}, {warning, 20 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.quantumFrames = Frames(256); })},
      {"a device that cannot pause",
       {{click, 10 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.canPause = false; })},
      {"a stall so long that the next run would come seconds late",
       {{premature, 10 * kMillisecond}, {click, Nanoseconds(0)}},
       Script([](SimulatedDeviceScript& s) { s.startStall = 3200 * kMillisecond; }),
       1,
       0.0,
       kNeverTime,
       kNeverTime,
       false,
       true},

      // Hopelessly late in the middle of a run, with no new run to notice it.
      {.name = "a start stall of three seconds under one long tune",
       .tunes = {{premature, 10 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.startStall = 3 * kSecond; }),
       .firstWholeRun = 1,
       .expectSkipped = true},
      {.name = "the thread held up for 3.2 s in the middle of a long tune",
       .tunes = {{premature, 10 * kMillisecond}, {click, 500 * kMillisecond}},
       .script = {},
       .firstWholeRun = 1,
       .heldFrom = At(kSecond),
       .heldUntil = At(4200 * kMillisecond),
       .expectUnderrun = true,
       .expectSkipped = true},

      // A stall is a one-off: once the stream moves again and what came before has
      // been heard, the next runs come at the server's usual delay.
      {.name = "a start stall, a run begun while the first still waits, then the usual delay",
       .tunes = {{intro, 10 * kMillisecond},
                 {click, 5 * kMillisecond},
                 {warning, 4 * kSecond},
                 {click, 300 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.startStall = 1400 * kMillisecond;
         s.zeroDelayFor = 1300 * kMillisecond;
         s.serverLatencyFrames = Frames(300);
       }),
       .usualDelayFrom = 2},
      {.name = "a sink suspended for half a second in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 2 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(600 * kMillisecond);
         s.freezeUntil = At(1100 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      // The second click sounds in the freeze; the third, begun while it still waits,
      // is due in the freeze and comes as soon as the stream moves again.
      {.name = "a freeze of half a second between runs close together, the next run just "
               "after the late one was heard",
       .tunes = {{click, 10 * kMillisecond},
                 {click, 100 * kMillisecond},
                 {click, 100 * kMillisecond},
                 {intro, 550 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(450 * kMillisecond);
         s.freezeUntil = At(950 * kMillisecond);
       }),
       .firstWholeRun = 2,
       .usualDelayFrom = 3,
       .dueInTheFreeze = 2},
      {.name = "a stream moved to a sink that holds 50 ms more",
       .tunes = {{premature, 10 * kMillisecond}, {intro, kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.serverLatencyFrames = Frames(240);
         s.movedAt = At(2 * kSecond);
         s.movedLatencyFrames = Frames(2640);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a sink suspended for half a second just before the long tune's call returns",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(5000 * kMillisecond);
         s.freezeUntil = At(5500 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},

      // A hold-up shorter than the stall limit in a long tune, the click and the repeat
      // tune queued behind it: the long tune comes late, and may lose its last notes,
      // but the tunes behind it begin at the usual delay after their first tick, whole.
      {.name = "a sink suspended for 0.2 s in a long tune, the click and the repeat tune "
               "queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(2000 * kMillisecond);
         s.freezeUntil = At(2200 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a sink suspended for 0.45 s in a long tune, the click and the repeat tune "
               "queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(2000 * kMillisecond);
         s.freezeUntil = At(2450 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
  };
  for (const Row& row : rows) ExpectEveryNoteInPlace(row);
}

// On a stream that keeps running, every run after the first is heard the same time
// after its first tick, however the ticks fall on the stream's periods: each is
// placed behind the stream's usual fill, never where the writing happens to be.
TEST(StreamFeeder, RunsOnARunningStreamAllComeTheSameTimeAfterTheirTicks) {
  const Plan plan = MakePlan({{"L15N6N3", 10 * kMillisecond},
                              {"o4l11FFFG", 43 * kMillisecond},
                              {"L15N6N3", 101 * kMillisecond},
                              {"o4l11FGF", 67 * kMillisecond},
                              {"L15N6N3", 89 * kMillisecond}});
  const Outcome outcome = Simulate(plan, {});
  // Only after the last run: the stream never stopped between them.
  ASSERT_EQ(outcome.pauses, 1);
  const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, Frames(200));
  std::size_t first = 0;
  std::vector<double> latencies;
  for (const std::vector<Note>& run : plan.runs) {
    ASSERT_LT(first, tones.size());
    latencies.push_back(HeardAt(outcome.played, tones[first].onset) -
                        static_cast<double>(DurationOfTicks(run.front().start).count()));
    first += run.size();
  }
  for (std::size_t run = 2; run < latencies.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    EXPECT_NEAR(latencies[run], latencies[1], 2e9 / 48000.0);
  }
}

// Each status read costs a sound server's plugin locks and system calls: once the
// stream is seen moving, the engine reads it a few times a second, not every period.
TEST(StreamFeeder, ReadsTheDeviceStatusAFewTimesASecondOnceTheStreamMoves) {
  const char* premature = "O3l5C.EG.ED.G.CEFG.FC.";
  const Plan plan = MakePlan(
      {{premature, 10 * kMillisecond}, {premature, Nanoseconds(0)}, {premature, Nanoseconds(0)}});
  const Outcome outcome = Simulate(plan, {});
  const double seconds = static_cast<double>(NanosecondsOf(plan.end)) / 1e9;
  // What it takes to see the stream move, then one read per kObserveInterval.
  const double allowed =
      40.0 + seconds * 1e9 / static_cast<double>(StreamFeeder::kObserveInterval.count());
  EXPECT_LE(outcome.statusReads, allowed);
  EXPECT_GT(outcome.statusReads, 0);
}

}  // namespace
}  // namespace klaviatura
