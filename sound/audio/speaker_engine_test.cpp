// The speaker's engine against a simulated device in virtual time, for every way a
// sound server was seen to misbehave: the samples that reach the device are looked
// at note by note, each edge on its exact sample relative to its run's first note.
#include "sound/audio/speaker_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sound/audio/signal_analysis.h"
#include "sound/audio/simulated_audio_device.h"
#include "sound/audio/simulated_device_worker.h"
#include "sound/recording_speaker.h"
#include "sound/tick_time.h"
#include "sound/tune_player.h"
#include "sound/virtual_clock.h"

namespace klaviatura {
namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
constexpr std::int64_t kSecond = 1'000 * kMillisecond;

// A tune played from an idle player, `afterNanoseconds` after the one before it fell
// silent (or from the start, for the first).
struct Tune {
  const char* music;
  std::int64_t afterNanoseconds;
};

// The speaker's events, each with the time it reaches the engine, and the notes that
// are to be heard, run by run.
struct Note {
  Tick start;
  Tick duration;
  std::uint16_t hz;
};
struct Plan {
  struct Event {
    std::int64_t at;
    RecordedEvent event;
  };
  std::vector<Event> events;
  std::vector<std::vector<Note>> runs;
  // The longest entry, note or silence, of any run.
  Tick longestEntry = 0;
  std::int64_t end = 0;
};

Plan MakePlan(const std::vector<Tune>& tunes) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  for (const Tune& tune : tunes) {
    clock.Advance(TicksOfNanoseconds(tune.afterNanoseconds));
    player.PlayTune(tune.music);
    player.WaitTuneIdle();
  }
  Plan plan;
  std::int64_t runStart = 0;
  for (const RecordedEvent& event : speaker.Events()) {
    if (event.kind == RecordedEventKind::BeginRun) {
      // The player tells of a run one tick ahead, and of its entries as it queues
      // them: a moment later, so that the engine sees them in separate steps.
      runStart = NanosecondsOfTicksRounded(event.tick - 1);
      plan.events.push_back({runStart, event});
      plan.runs.emplace_back();
    } else {
      plan.events.push_back({runStart + kMillisecond, event});
      if (event.kind == RecordedEventKind::Sound) {
        plan.longestEntry = std::max(plan.longestEntry, event.duration);
      }
      if (event.kind == RecordedEventKind::Sound && event.hz != 0) {
        plan.runs.back().push_back({event.tick, event.duration, event.hz});
      }
    }
  }
  plan.end = NanosecondsOfTicksRounded(clock.Now()) + 3 * kSecond;
  return plan;
}

struct Outcome {
  std::vector<std::int16_t> written;
  // When each written sample was taken for playing.
  std::vector<std::int64_t> takenAt;
  int underruns = 0;
  int pauses = 0;
  // The device clock's rate as last fitted.
  double partsPerMillion = 0.0;
  int opensBegun = 0;
  int opensAbandoned = 0;
  int workerCallsOutOfTurn = 0;
  std::vector<SimulatedAudioDevice::PlayPoint> played;
  int statusReads = 0;
};

// Steps the engine as its thread would: at the times it asks for and whenever an
// event arrives, except while the thread is held up.
Outcome Simulate(const Plan& plan, const SimulatedDeviceScript& script, std::int64_t heldFrom,
                 std::int64_t heldUntil) {
  std::int64_t now = 0;
  SimulatedAudioDevice device(now, script);
  SimulatedDeviceWorker worker(now, device);
  SpeakerEngine engine(device, worker, Volume(), now);
  std::size_t next = 0;
  std::int64_t wake = SpeakerEngine::kNever;
  int wokenForCall = 0;
  double rate = 0.0;
  while (now < plan.end) {
    const bool held = now >= heldFrom && now < heldUntil;
    if (!held) {
      while (next < plan.events.size() && plan.events[next].at <= now) {
        const RecordedEvent& event = plan.events[next].event;
        switch (event.kind) {
          case RecordedEventKind::BeginRun:
            engine.BeginRun(event.tick, NanosecondsOfTicksRounded(event.tick), now);
            break;
          case RecordedEventKind::Sound:
            engine.Sound(event.tick, event.duration, event.hz, now);
            break;
          case RecordedEventKind::Cut:
            engine.Cut(event.tick, now);
            break;
        }
        ++next;
      }
      wake = engine.Step(now);
      EXPECT_GT(wake, now) << "at " << now;
      // The thread then also wakes when the device's descriptors say it has room.
      if (engine.AwaitingRoom()) wake = std::min(wake, std::max(device.NextRoomAt(), now + 1));
      if (engine.Model().RatePartsPerMillion() != 0.0) rate = engine.Model().RatePartsPerMillion();
    }
    std::int64_t until = std::min(wake, plan.end);
    if (next < plan.events.size()) until = std::min(until, plan.events[next].at);
    // And once when the worker comes back from a call, as its wake would.
    const std::int64_t back = worker.NextReturnAt();
    if (back != SimulatedDeviceWorker::kNever && worker.CallsBegun() != wokenForCall &&
        std::max(back, now + 1) <= until) {
      until = std::max(back, now + 1);
      wokenForCall = worker.CallsBegun();
    }
    if (held) until = std::max(until, heldUntil);
    // A silent engine still looks at the present now and then, as a sleeping
    // thread's clock moves on (the back-off of a closed device).
    now = std::max(until, now + 1);
  }
  Outcome outcome{device.Written(),
                  {},
                  device.Underruns(),
                  device.Pauses(),
                  rate,
                  worker.OpensBegun(),
                  worker.Abandoned(),
                  worker.CallsOutOfTurn(),
                  device.Played(),
                  device.StatusReads()};
  for (std::size_t i = 0; i < outcome.written.size(); ++i) {
    outcome.takenAt.push_back(device.TakenAt(i));
  }
  return outcome;
}

double SamplesOf(Tick ticks) { return static_cast<double>(ticks) * 98304000.0 / 1193182.0; }

struct Row {
  const char* name;
  std::vector<Tune> tunes;
  SimulatedDeviceScript script;
  // The first run that must be heard whole (those before it may be lost with the
  // device).
  std::size_t firstWholeRun = 0;
  // How far drift may move a silence, in samples.
  double driftSlack = 0.0;
  std::int64_t heldFrom = -1;
  std::int64_t heldUntil = -1;
  bool expectUnderrun = false;
  // Notes of the runs before firstWholeRun that must have been skipped whole.
  bool expectSkipped = false;
  // Nothing may reach the device at all.
  bool expectSilence = false;
  // How many opens the engine may ask for (0: any number).
  int mostOpens = 0;
};

SimulatedDeviceScript Script(void (*change)(SimulatedDeviceScript&)) {
  SimulatedDeviceScript script;
  change(script);
  return script;
}

TEST(SpeakerEngine, EveryNoteOnItsSampleWhateverTheServerDoes) {
  const char* intro = "O4L13EFGA.GA.";
  const char* click = "L15N6N3";
  const char* warning = "o4l11FFFGFECCCGGABA";
  const char* premature = "O3l5C.EG.ED.G.CEFG.FC.";
  const Row rows[] = {
      {"a device that starts at once", {{intro, 10 * kMillisecond}, {warning, 2 * kSecond}}, {}},
      {"runs close together on a stream that is not paused between them",
       {{click, 10 * kMillisecond}, {warning, 40 * kMillisecond}, {click, 100 * kMillisecond}},
       {}},
      {"a fresh server's start stall with delay 0, the next tune typed ahead",
       {{intro, 10 * kMillisecond}, {click, 5 * kMillisecond}, {warning, 300 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 1400 * kMillisecond;
         s.zeroDelayNanoseconds = 1300 * kMillisecond;
         s.serverLatencyFrames = 300;
       })},
      {"a start stall, the next tune after four seconds",
       {{intro, 10 * kMillisecond}, {warning, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 600 * kMillisecond;
         s.zeroDelayNanoseconds = 1500 * kMillisecond;
       })},
      {"a start stall, then a delay that grows by 8 ms over six seconds",
       {{intro, 10 * kMillisecond},
        {click, 5 * kMillisecond},
        {warning, 300 * kMillisecond},
        {warning, 0}},
       Script([](SimulatedDeviceScript& s) {
         s.startStallNanoseconds = 800 * kMillisecond;
         s.zeroDelayNanoseconds = 200 * kMillisecond;
         s.serverLatencyFrames = 300;
         s.settlingDelayFrames = 400;
         s.settlingNanoseconds = 6 * kSecond;
       })},
      {"a delay that jitters by 5 ms",
       {{premature, 10 * kMillisecond},
        {premature, 20 * kMillisecond},
        {warning, 30 * kMillisecond}},
       Script([](SimulatedDeviceScript& s) {
         s.jitterFrames = 240;
         s.serverLatencyFrames = 480;
       })},
      {"a slow drift of 100 ppm over a long run",
       {{premature, 10 * kMillisecond},
        {premature, 0},
        {premature, 0},
        {premature, 0},
        {premature, 0}},
       Script([](SimulatedDeviceScript& s) { s.partsPerMillion = 100.0; }),
       0,
       static_cast<double>(RunScheduler::kMostAdjustmentPerSilence)},
      {"an underrun in the middle of a tune",
       {{warning, 10 * kMillisecond}},
       {},
       0,
       0.0,
       700 * kMillisecond,
       760 * kMillisecond,
       true},
      {"a server that freezes for three seconds",
       {{warning, 10 * kMillisecond}, {intro, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 3500 * kMillisecond;
       }),
       1},
      {"a server that disappears and comes back",
       {{warning, 10 * kMillisecond}, {intro, 3 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.goneFrom = 500 * kMillisecond;
         s.goneUntil = 1500 * kMillisecond;
       }),
       1},
      {"a server that takes whole cycles of 256 frames",
       {{premature, 10 * kMillisecond}, {warning, 20 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.quantumFrames = 256; })},
      {"a device that cannot pause",
       {{click, 10 * kMillisecond}, {intro, kSecond}},
       Script([](SimulatedDeviceScript& s) { s.canPause = false; })},
      {"a stall so long that the next run would come seconds late",
       {{premature, 10 * kMillisecond}, {click, 0}},
       Script([](SimulatedDeviceScript& s) { s.startStallNanoseconds = 2500 * kMillisecond; }),
       1,
       0.0,
       -1,
       -1,
       false,
       true},

      // Opening happens on the worker; the engine goes on meanwhile.
      {.name = "a slow open: the first tune waits for it and is heard whole",
       .tunes = {{intro, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.openNanoseconds = 300 * kMillisecond; }),
       .mostOpens = 1},
      {.name = "an open that never comes back: one worker waits, nothing else is tried",
       .tunes = {{intro, 10 * kMillisecond}, {warning, 3 * kSecond}, {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 0;
         s.freezeUntil = std::numeric_limits<std::int64_t>::max();
       }),
       .firstWholeRun = 3,
       .expectSilence = true,
       .mostOpens = 1},
      {.name = "an open that comes back after three seconds: the tune held meanwhile loses "
               "only its hopelessly late start",
       .tunes = {{premature, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 0;
         s.freezeUntil = 3 * kSecond;
       }),
       .firstWholeRun = 1,
       .expectSkipped = true,
       .mostOpens = 2},
      {.name = "a tune played while the server is frozen is heard whole after the thaw",
       .tunes = {{click, 10 * kMillisecond}, {intro, 1500 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = 500 * kMillisecond;
         s.freezeUntil = 3500 * kMillisecond;
       })},

      // Hopelessly late in the middle of a run, with no new run to notice it.
      {.name = "a start stall of three seconds under one long tune",
       .tunes = {{premature, 10 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.startStallNanoseconds = 3 * kSecond; }),
       .firstWholeRun = 1,
       .expectSkipped = true},
      {.name = "the thread held up for 2.5 s in the middle of a long tune",
       .tunes = {{premature, 10 * kMillisecond}, {click, 500 * kMillisecond}},
       .script = {},
       .firstWholeRun = 1,
       .heldFrom = kSecond,
       .heldUntil = 3500 * kMillisecond,
       .expectUnderrun = true,
       .expectSkipped = true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Plan plan = MakePlan(row.tunes);
    const Outcome outcome = Simulate(plan, row.script, row.heldFrom, row.heldUntil);
    EXPECT_EQ(outcome.underruns > 0, row.expectUnderrun);
    EXPECT_EQ(outcome.workerCallsOutOfTurn, 0);
    if (row.mostOpens > 0) {
      EXPECT_LE(outcome.opensBegun, row.mostOpens);
    }
    if (row.expectSilence) {
      EXPECT_TRUE(std::all_of(outcome.written.begin(), outcome.written.end(),
                              [](std::int16_t sample) { return sample == 0; }));
    }

    // The notes heard, and the notes of the runs that must be heard whole, last.
    const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, 200);
    std::vector<Note> wanted;
    std::vector<std::size_t> runOf;
    for (std::size_t run = row.firstWholeRun; run < plan.runs.size(); ++run) {
      for (const Note& note : plan.runs[run]) {
        wanted.push_back(note);
        runOf.push_back(run);
      }
    }
    ASSERT_GE(tones.size(), wanted.size()) << "notes lost";
    const std::size_t skip = tones.size() - wanted.size();
    std::size_t before = 0;
    for (std::size_t run = 0; run < row.firstWholeRun; ++run) before += plan.runs[run].size();
    if (row.expectSkipped) {
      EXPECT_LT(skip, before) << "nothing was skipped";
      // What was kept of the earlier runs kept its lengths.
      for (std::size_t i = 0; i < skip; ++i) {
        bool known = false;
        for (std::size_t run = 0; run < row.firstWholeRun; ++run) {
          for (const Note& note : plan.runs[run]) {
            known =
                known || std::fabs(tones[i].end - tones[i].onset - SamplesOf(note.duration)) <= 0.5;
          }
        }
        EXPECT_TRUE(known) << "note " << i + 1 << " was cut";
      }
      // The rest of them comes as late as may be, and no later: the last one is heard
      // within kHopelesslyLate of its tick, less at most the longest entry skipped.
      ASSERT_GT(skip, 0u);
      const Note& last = plan.runs[row.firstWholeRun - 1].back();
      const double heard =
          static_cast<double>(outcome.takenAt[static_cast<std::size_t>(tones[skip - 1].onset)]);
      const double late = heard - static_cast<double>(NanosecondsOfTicksRounded(last.start));
      const double hopeless = static_cast<double>(SpeakerEngine::kHopelesslyLate) * 1e9 / 48000.0;
      EXPECT_LE(late, hopeless + 30.0 * kMillisecond);
      EXPECT_GE(late, hopeless - static_cast<double>(NanosecondsOfTicksRounded(plan.longestEntry)));
    }
    double firstOnset = 0.0;
    double lastMoved = 0.0;
    double lastOffset = 0.0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1) + " of run " + std::to_string(runOf[i] + 1));
      const FoundTone& tone = tones[skip + i];
      const Note& note = wanted[i];
      EXPECT_NEAR(tone.hz * 48000.0, note.hz, 1.0);
      EXPECT_NEAR(tone.end - tone.onset, SamplesOf(note.duration), 0.5);
      const bool firstOfRun = i == 0 || runOf[i - 1] != runOf[i];
      if (firstOfRun) {
        firstOnset = tone.onset;
        continue;
      }
      const std::vector<Note>& run = plan.runs[runOf[i]];
      const double expected = firstOnset + SamplesOf(note.start - run.front().start);
      // Drift is taken up in silences, each by at most the slack, so the k-th note of a
      // run may have moved by k slacks; elsewhere every onset is exact.
      std::size_t index = 0;
      while (run[index].start != note.start) ++index;
      const double tolerance = 0.5 + row.driftSlack * static_cast<double>(index);
      EXPECT_NEAR(tone.onset, expected, tolerance);
      lastMoved = tone.onset - expected;
      lastOffset = tone.onset - firstOnset;
    }
    if (row.script.partsPerMillion != 0.0) {
      EXPECT_NEAR(outcome.partsPerMillion, row.script.partsPerMillion, 20.0);
      // The drift was taken up: the last note moved with the device's clock, to
      // within what is left for the next silences.
      const double drift = lastOffset * row.script.partsPerMillion * 1e-6;
      EXPECT_NEAR(lastMoved, drift,
                  static_cast<double>(SpeakerEngine::kDriftDeadband +
                                      RunScheduler::kMostAdjustmentPerSilence));
      EXPECT_GT(std::fabs(lastMoved), 0.0);
    }
  }
}

// The monotonic time at which written sample `sample` was heard, between the two
// looks at the device around it.
double HeardAt(const std::vector<SimulatedAudioDevice::PlayPoint>& played, double sample) {
  for (std::size_t i = 1; i < played.size(); ++i) {
    const auto& before = played[i - 1];
    const auto& after = played[i];
    if (static_cast<double>(after.sample) < sample || after.sample == before.sample) continue;
    const double share = (sample - static_cast<double>(before.sample)) /
                         static_cast<double>(after.sample - before.sample);
    return static_cast<double>(before.nanoseconds) +
           share * static_cast<double>(after.nanoseconds - before.nanoseconds);
  }
  return -1.0;
}

// On a stream that keeps running, every run after the first is heard the same time
// after its first tick, however the ticks fall on the stream's periods: each is
// placed behind the stream's usual fill, never where the writing happens to be.
TEST(SpeakerEngine, RunsOnARunningStreamAllComeTheSameTimeAfterTheirTicks) {
  const Plan plan = MakePlan({{"L15N6N3", 10 * kMillisecond},
                              {"o4l11FFFG", 43 * kMillisecond},
                              {"L15N6N3", 101 * kMillisecond},
                              {"o4l11FGF", 67 * kMillisecond},
                              {"L15N6N3", 89 * kMillisecond}});
  const Outcome outcome = Simulate(plan, {}, -1, -1);
  // Only after the last run: the stream never stopped between them.
  ASSERT_EQ(outcome.pauses, 1);
  const std::vector<FoundTone> tones = FindTones(outcome.written, kToneAmplitude, 200);
  std::size_t first = 0;
  std::vector<double> latencies;
  for (const std::vector<Note>& run : plan.runs) {
    ASSERT_LT(first, tones.size());
    latencies.push_back(HeardAt(outcome.played, tones[first].onset) -
                        static_cast<double>(NanosecondsOfTicksRounded(run.front().start)));
    first += run.size();
  }
  for (std::size_t run = 2; run < latencies.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    EXPECT_NEAR(latencies[run], latencies[1], 2e9 / 48000.0);
  }
}

// Each status read costs a sound server's plugin locks and system calls: once the
// stream is seen moving, the engine reads it a few times a second, not every period.
TEST(SpeakerEngine, ReadsTheDeviceStatusAFewTimesASecondOnceTheStreamMoves) {
  const char* premature = "O3l5C.EG.ED.G.CEFG.FC.";
  const Plan plan = MakePlan({{premature, 10 * kMillisecond}, {premature, 0}, {premature, 0}});
  const Outcome outcome = Simulate(plan, {}, -1, -1);
  const double seconds = static_cast<double>(plan.end) / 1e9;
  // What it takes to see the stream move, then one read per kObserveInterval.
  const double allowed =
      40.0 + seconds * 1e9 / static_cast<double>(SpeakerEngine::kObserveInterval);
  EXPECT_LE(outcome.statusReads, allowed);
  EXPECT_GT(outcome.statusReads, 0);
}

}  // namespace
}  // namespace klaviatura
