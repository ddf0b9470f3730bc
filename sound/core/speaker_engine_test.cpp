// The speaker's engine at the program's end, against a simulated device in virtual
// time: the farewell heard to its last note before the end, and the bounds of the
// wait when it cannot be.
#include "sound/core/speaker_engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sound/testing/engine_simulation.h"
#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

using namespace engine_simulation;

// The program's end: the farewell's call returns, StopTunes cuts what is left of it,
// and the loop is stopped a moment later. The engine lets what was written and what
// its timeline still holds be heard, every note of it, and then ends; when the sound
// is still not heard kEndGrace past the last entry's end by its tick it gives up, and
// when the stream was given up (a server frozen for good) it ends at once. The close
// is waited for kCloseWait at most.
TEST(SpeakerEngine, TheEndWaitsForTheLastTuneToBeHeardAndGivesUpAtItsBound) {
  const char* intro = kIntro;
  const char* farewell = kFarewell;
  enum class End { Heard, AtTheBound, AtOnce };
  struct Case {
    const char* name;
    std::vector<Tune> tunes;
    SimulatedDeviceScript script;
    End end;
  };
  const Case cases[] = {
      {"an untroubled server",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       {},
       End::Heard},
      {"a fresh server's hold of 2.1 s (its next two-second mark and the set-up), the farewell "
       "typed ahead behind the intro",
       {{intro, 10 * kMillisecond}, {farewell, Nanoseconds(0), true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 2100 * kMillisecond;
         s.zeroDelayFor = 1300 * kMillisecond;
         s.serverLatencyFrames = Frames(480);
       }),
       End::Heard},
      {"the same hold, its plugin saying meanwhile that the stream plays",
       {{intro, 10 * kMillisecond}, {farewell, Nanoseconds(0), true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 2100 * kMillisecond;
         s.stallDelayShrinks = true;
         s.serverLatencyFrames = Frames(480);
       }),
       End::Heard},
      {"a stream moved in the farewell to a sink that holds 3.5 s",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.movedAt = At(3 * kSecond);
         s.movedLatencyFrames = Frames(168'000);
       }),
       End::AtTheBound},
      // The stream waits for room to the end, and is handed to the worker to be
      // closed while it does: nothing may look at it while the close takes its time.
      {"a server that holds a new stream for longer than the session",
       {{intro, 10 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.startStall = 20 * kSecond;
         s.closeTakes = 20 * kMillisecond;
       }),
       End::AtOnce},
      {"a server frozen for good in the farewell",
       {{intro, 10 * kMillisecond}, {farewell, 300 * kMillisecond, true}},
       Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(2500 * kMillisecond);
         s.freezeUntil = kNeverTime;
       }),
       End::AtOnce},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Plan plan = MakePlan(test.tunes);
    const Outcome outcome = Simulate(plan, test.script);
    // The cut of StopTunes, a tick after the farewell's call returned.
    const MonotonicTime lastEntryEnd = plan.end - kMillisecond;
    const MonotonicTime bound = lastEntryEnd + SpeakerEngine::kEndGrace;
    const Nanoseconds closing = SpeakerEngine::kCloseWait + 2 * SpeakerEngine::kEndLook;
    ASSERT_GE(outcome.endedAt, MonotonicTime{});
    ASSERT_GE(outcome.stoppedAt, MonotonicTime{});
    if (test.end == End::AtTheBound) {
      EXPECT_GE(outcome.endedAt, bound);
      EXPECT_LE(outcome.endedAt, bound + closing);
      continue;
    }
    if (test.end == End::AtOnce) {
      EXPECT_LE(outcome.endedAt, outcome.stoppedAt + SpeakerEngine::kEndLinger + closing);
      continue;
    }
    const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, Frames(200));
    std::size_t notes = 0;
    for (const std::vector<Note>& run : plan.runs) notes += run.size();
    ASSERT_EQ(tones.size(), notes) << "notes lost";
    for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
      std::size_t run = 0;
      std::size_t index = i;
      while (index >= plan.runs[run].size()) index -= plan.runs[run++].size();
      EXPECT_NEAR(tones[i].end - tones[i].onset, SamplesOf(plan.runs[run][index].duration), 0.5)
          << "note " << i + 1;
    }
    // The farewell's last A loses the tick that StopTunes cuts, no more.
    EXPECT_NEAR(tones.back().end - tones.back().onset, SamplesOf(plan.runs.back().back().duration),
                SamplesOf(1) + 0.5);
    const double heardEnd = HeardAt(outcome.played, tones.back().end);
    ASSERT_GT(heardEnd, 0.0) << "the last note was never heard";
    EXPECT_GE(static_cast<double>(NanosecondsOf(outcome.endedAt)), heardEnd);
    // Once heard, the end waits only for the renderer's output to come to rest (the
    // tail of its last step, a quarter of a second) and for the close.
    EXPECT_LE(static_cast<double>(NanosecondsOf(outcome.endedAt)),
              heardEnd + static_cast<double>((300 * kMillisecond + closing).count()));
    EXPECT_LT(outcome.endedAt, bound);
  }
}

}  // namespace
}  // namespace klaviatura
