// The tune player through the program's speaker into real sound servers, each
// started privately for the test: a fresh PulseAudio (which holds a new stream back
// until its next 2-second mark), one frozen for a while, PipeWire on both of its
// routes, and servers that never ready a stream (frozen, or without a session
// manager), from which the program must still part at once.
//
// What arrives at the sink's monitor is judged note by note on the steady part of
// each: its pitch, its sounding length and the step from its onset to the next one's
// within 2 ms of the ticks, and no note of any tune missing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "bench/audio/timed_monitor_recorder.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/backends/sound_backends.h"
#include "sound/core/speaker_engine.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/recording_speaker.h"
#include "sound/testing/signal_analysis.h"
#include "sound/testing/tune_notes.h"
#include "sound/testing/virtual_clock.h"
#include "tests/audio/private_pipewire_server.h"
#include "tests/audio/private_pulse_server.h"
#include "tests/audio/recording_judge.h"

extern char** environ;

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

constexpr const char* kIntro = "O4L13EFGA.GA.";
constexpr const char* kClick = "L15N6N3";
constexpr const char* kWarning = "o4l11FFFGFECCCGGABA";
constexpr const char* kFarewell = "o4l9a.ga.ga.agf.egaP1";
// 2 ms, in samples.
constexpr double kTolerance = 96.0;

double SamplesOf(Tick ticks) { return SampleOfTick(ticks, 0, Frames(0)).Value(); }

std::size_t NoteCount(const std::vector<const char*>& tunes) {
  std::size_t count = 0;
  for (const char* tune : tunes) count += NotesOfTune(tune).size();
  return count;
}

// How far the recorder's edges fall from a note's exact length, in samples: under a
// third of a sample measured on every note of untroubled runs on PulseAudio and on
// both PipeWire routes.
constexpr double kRecorderMargin = 1.0;

// What differs between `recording` and the tunes in `tunes`, played one after
// another: one line per note whose pitch, sounding length or onset is off, or the
// tones found when their count is wrong. Empty when every tune is there whole. With
// `endedByStopTunes` the last tune's call returned one tick before its last note
// stopped sounding and StopTunes followed at once: that note loses the one tick the
// cut takes, or, when the cut came after the tick was written, a part of it or
// nothing; never more, and it is never longer.
std::vector<std::string> TuneMismatches(const std::vector<std::int16_t>& recording,
                                        const std::vector<const char*>& tunes,
                                        bool endedByStopTunes = false) {
  const auto tones = FindTones(recording, kToneAmplitude, Frames(200));
  if (tones.size() != NoteCount(tunes)) {
    std::string found = std::to_string(tones.size()) + " tones instead of " +
                        std::to_string(NoteCount(tunes)) + ":\n";
    for (const FoundTone& tone : tones) {
      found += std::to_string(tone.onset) + ".." + std::to_string(tone.end) + " at " +
               std::to_string(tone.hz * 48000.0) + " Hz\n";
    }
    return {found};
  }
  std::vector<std::string> mismatches;
  const auto check = [&](const std::string& where, const char* what, double got, double wanted,
                         double tolerance) {
    if (!(std::abs(got - wanted) <= tolerance)) {
      mismatches.push_back(where + ": " + what + " " + std::to_string(got) + " instead of " +
                           std::to_string(wanted));
    }
  };
  std::size_t next = 0;
  for (std::size_t t = 0; t < tunes.size(); ++t) {
    const std::vector<SoundSpan> notes = NotesOfTune(tunes[t]);
    const double first = tones[next].onset;
    for (std::size_t i = 0; i < notes.size(); ++i, ++next) {
      const std::string where =
          "tune " + std::to_string(t + 1) + " " + tunes[t] + ", note " + std::to_string(i + 1);
      const FoundTone& tone = tones[next];
      // The steady part: away from the edges, where a server's resampler may ring.
      const double steadyHz =
          FrequencyBetween(recording, tone.onset + 480.0, tone.end - 480.0, kToneAmplitude / 2) *
          48000.0;
      check(where, "pitch (Hz)", steadyHz, notes[i].hz, 1.0);
      const double length = tone.end - tone.onset;
      if (endedByStopTunes && next + 1 == tones.size()) {
        const double whole = SamplesOf(notes[i].duration);
        const double cut = SamplesOf(notes[i].duration - 1);
        if (!(length >= cut - kRecorderMargin && length <= whole + kRecorderMargin)) {
          mismatches.push_back(where + ": sounding length (samples) " + std::to_string(length) +
                               " instead of " + std::to_string(cut) + " to " +
                               std::to_string(whole));
        }
      } else {
        check(where, "sounding length (samples)", length, SamplesOf(notes[i].duration), kTolerance);
      }
      check(where, "onset from the tune's first (samples)", tone.onset - first,
            SamplesOf(notes[i].start), kTolerance);
    }
  }
  return mismatches;
}

// Waits until the recording holds `count` tones and then half a second of nothing.
bool WaitForTones(const MonitorRecorder& recorder, std::size_t count) {
  return WaitFor(
      [&] {
        const auto samples = recorder.Samples();
        const auto tones = FindTones(samples, kToneAmplitude, Frames(200));
        return tones.size() >= count &&
               static_cast<double>(samples.size()) - tones.back().end > 24000.0;
      },
      30s);
}

// A fresh server holds the stream back for up to two seconds: the tunes come late,
// as a whole, with every silence kept.
void FreshPulseAudioDelaysTheFirstTunesWithoutSqueezingThem(SoundBackend backend) {
  if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
  ExpectNoMismatches([backend](Judgement& judgement) {
    PrivatePulseServer server;
    ASSERT_TRUE(server.Start(KeeperStream::None));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.StartRecording());
    judgement.origin = RecordingOrigin(server.Recorder());
    // The intro, and the tune of a key typed ahead right behind it; later the
    // next key's tune.
    const std::vector<const char*> tunes = {kIntro, kClick, kWarning, kIntro};
    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
    TunePlayer player(clock, speaker);
    player.PlayTune(tunes[0]);
    player.PlayTune(tunes[1]);
    player.WaitTuneIdle();
    // The key typed after half a second, then after four.
    std::this_thread::sleep_until(started + 500ms);
    player.PlayTune(tunes[2]);
    player.WaitTuneIdle();
    std::this_thread::sleep_until(started + 4s);
    player.PlayTune(tunes[3]);
    player.WaitTuneIdle();
    ASSERT_TRUE(WaitForTones(server.Recorder(), NoteCount(tunes)));
    judgement.end = MonotonicNanoseconds();
    judgement.mismatches = TuneMismatches(server.StopRecording(), tunes);
  });
}

// The trainer's start and end on a fresh PulseAudio: the speaker is made as the title
// screen comes up and starts its stream at once, so that the server's hold of a new
// stream falls in the title screen; the intro is played when SPACE is read (typed
// ahead, or half a second later), the farewell right behind it (ESC typed ahead), and
// the program ends as soon as the farewell's call returns. Both tunes are heard
// whole, the farewell to its last note, and the end waits for that no longer than
// the engine's grace past the farewell's last tick. The program starts at once
// after the server or a while later, so that the server's next two-second mark
// falls at different points of the title screen and the intro.
struct FreshStart {
  const char* name;
  std::chrono::milliseconds programAfter;
  std::chrono::milliseconds spaceAfter;
};

void AFreshPulseAudioHearsTheIntroAndTheWholeFarewellBeforeTheEnd(
    SoundBackend backend, const std::vector<FreshStart>& starts) {
  if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
  for (const FreshStart& start : starts) {
    SCOPED_TRACE(start.name);
    ExpectNoMismatches([&start, backend](Judgement& judgement) {
      PrivatePulseServer server;
      ASSERT_TRUE(server.Start(KeeperStream::None));
      const std::int64_t serverStarted = MonotonicNanoseconds();
      std::this_thread::sleep_for(start.programAfter);
      // The recorder's stream is held back as the speaker's is: it is started beside
      // the program, not before it, or the hold would be over before the program came.
      bool recording = false;
      std::thread recorderStart([&] { recording = server.StartRecording(); });
      const std::vector<const char*> tunes = {kIntro, kFarewell};
      MonotonicTickClock clock;
      std::int64_t programStarted = 0;
      std::int64_t introTick = 0;
      std::int64_t farewellReturned = 0;
      std::int64_t lastEntryEnd = 0;
      {
        AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
        TunePlayer player(clock, speaker);
        programStarted = MonotonicNanoseconds();
        std::this_thread::sleep_for(start.spaceAfter);
        introTick = NanosecondsOf(clock.TimeOf(clock.Now() + 1));
        player.PlayTune(kIntro);
        player.PlayTune(kFarewell);
        farewellReturned = MonotonicNanoseconds();
        player.StopTunes();
        // The farewell's last A ends a tick after its call returned.
        lastEntryEnd = NanosecondsOf(clock.TimeOf(clock.Now() + 1));
      }
      const std::int64_t ended = MonotonicNanoseconds();
      recorderStart.join();
      ASSERT_TRUE(recording);
      // Missing notes are told by the judgement below.
      WaitForTones(server.Recorder(), NoteCount(tunes));
      judgement.end = MonotonicNanoseconds();
      judgement.origin = RecordingOrigin(server.Recorder());
      const std::vector<std::int16_t> recorded = server.StopRecording();
      const auto tones = FindTones(recorded, kToneAmplitude, Frames(200));
      const std::vector<SoundSpan> introNotes = NotesOfTune(kIntro);
      // The recorder's stream is let go at the same moment as the program's, and now
      // and then a few milliseconds after it: its recording then begins inside the
      // intro's first note. The intro is judged from its second note on, the farewell
      // whole.
      const bool recorderLate = tones.size() == NoteCount(tunes) && tones.front().onset < 1.0;
      const std::size_t firstJudged = recorderLate ? 1 : 0;
      if (!recorderLate) {
        judgement.mismatches = TuneMismatches(recorded, tunes, true);
      } else {
        for (std::size_t i = 2; i < introNotes.size(); ++i) {
          const double onset = tones[i].onset - tones[1].onset;
          const double wanted = SamplesOf(introNotes[i].start - introNotes[1].start);
          if (std::abs(onset - wanted) > kTolerance) {
            judgement.mismatches.push_back("intro note " + std::to_string(i + 1) + ": onset " +
                                           std::to_string(onset) + " instead of " +
                                           std::to_string(wanted));
          }
        }
        const double from = tones[1].onset - 240.0;
        const std::vector<std::string> rest = TuneMismatches(
            std::vector<std::int16_t>(recorded.begin() + static_cast<std::ptrdiff_t>(from),
                                      recorded.end()),
            {"O4L13FGA.GA.", kFarewell}, true);
        judgement.mismatches.insert(judgement.mismatches.end(), rest.begin(), rest.end());
      }
      if (tones.size() != NoteCount(tunes)) {
        if (judgement.mismatches.empty()) {
          judgement.mismatches = TuneMismatches(recorded, tunes, true);
        }
        return;
      }
      const auto heardAt = [&](double frame) {
        return static_cast<double>(judgement.origin) + frame * 1e9 / 48000.0;
      };
      const double introHeard =
          heardAt(tones[firstJudged].onset) -
          SamplesOf(introNotes[firstJudged].start - introNotes[0].start) * 1e9 / 48000.0;
      const double farewellHeardEnd = heardAt(tones.back().end);
      std::printf(
          "%s: the program started %.0f ms after the server, the intro %.0f ms after that; "
          "intro heard %.1f ms after its first tick (%.0f ms after the server started); the "
          "end came %.0f ms after the farewell's call returned, the farewell's last note heard "
          "%.1f ms after its last tick\n",
          start.name, static_cast<double>(programStarted - serverStarted) / 1e6,
          static_cast<double>(introTick - programStarted) / 1e6,
          (introHeard - static_cast<double>(introTick)) / 1e6,
          (introHeard - static_cast<double>(serverStarted)) / 1e6,
          static_cast<double>(ended - farewellReturned) / 1e6,
          (farewellHeardEnd - static_cast<double>(lastEntryEnd)) / 1e6);
      // The stream was started with the program: when SPACE comes after the server's
      // first two-second mark, the hold is over and the intro sounds at the usual
      // latency (a stream started with the intro would be held to the next mark).
      if (start.programAfter + start.spaceAfter > 2200ms &&
          introHeard - static_cast<double>(introTick) > 250e6) {
        judgement.mismatches.push_back(
            "the intro came " +
            std::to_string((introHeard - static_cast<double>(introTick)) / 1e6) +
            " ms late after the server's hold was over");
      }
      // The end waited for the farewell to be heard, and no longer than the grace
      // past its last tick (with room for the close and a loaded machine).
      if (static_cast<double>(ended) < farewellHeardEnd - 50e6) {
        judgement.mismatches.push_back("the program ended before its farewell was heard");
      }
      if (ended - lastEntryEnd > SpeakerEngine::kEndGrace.count() + 500'000'000) {
        judgement.mismatches.push_back("the end came " +
                                       std::to_string((ended - lastEntryEnd) / 1'000'000) +
                                       " ms after the farewell's last tick");
      }
    });
  }
}

TEST(SoundServers, AFreshPulseAudioHearsTheIntroAndTheWholeFarewellBeforeTheEnd) {
  AFreshPulseAudioHearsTheIntroAndTheWholeFarewellBeforeTheEnd(
      SoundBackend::Alsa, {{"started with the server, SPACE typed ahead", 0ms, 0ms},
                           {"started with the server, SPACE after 0.5 s", 0ms, 500ms},
                           {"started 1.3 s after the server, SPACE after 0.5 s", 1300ms, 500ms},
                           {"started 1.3 s after the server, SPACE after 1 s", 1300ms, 1000ms}});
}

// The same on a PulseAudio stream of the program's own.
TEST(ServerBackends, AFreshPulseAudioHearsTheIntroAndTheWholeFarewellBeforeTheEnd) {
  AFreshPulseAudioHearsTheIntroAndTheWholeFarewellBeforeTheEnd(
      SoundBackend::Pulse, {{"started with the server, SPACE typed ahead", 0ms, 0ms},
                            {"started with the server, SPACE after 0.5 s", 0ms, 500ms}});
}

// A server frozen when the program starts holds its first open for longer than the
// speaker waits: the open is left to its thread, and once the server thaws a fresh
// one is made, so the next tune sounds whole.
void AServerFrozenAtTheStartAndThawedSoundsTheNextTune(SoundBackend backend) {
  if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
  ExpectNoMismatches([backend](Judgement& judgement) {
    PrivatePulseServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.StartRecording());
    judgement.origin = RecordingOrigin(server.Recorder());
    server.Freeze();
    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
    TunePlayer player(clock, speaker);
    // The length of the freeze, longer than the speaker waits for an open.
    std::this_thread::sleep_for(3s);
    server.Thaw();
    const std::vector<const char*> tunes = {kWarning};
    player.PlayTune(tunes[0]);
    player.WaitTuneIdle();
    ASSERT_TRUE(WaitForTones(server.Recorder(), NoteCount(tunes)));
    judgement.end = MonotonicNanoseconds();
    judgement.mismatches = TuneMismatches(server.StopRecording(), tunes);
  });
}

TEST(SoundServers, FreshPulseAudioDelaysTheFirstTunesWithoutSqueezingThem) {
  FreshPulseAudioDelaysTheFirstTunesWithoutSqueezingThem(SoundBackend::Alsa);
}

TEST(SoundServers, AServerFrozenAtTheStartAndThawedSoundsTheNextTune) {
  AServerFrozenAtTheStartAndThawedSoundsTheNextTune(SoundBackend::Alsa);
}

// The same on a PulseAudio stream of the program's own.
TEST(ServerBackends, FreshPulseAudioDelaysTheFirstTunesWithoutSqueezingThem) {
  FreshPulseAudioDelaysTheFirstTunesWithoutSqueezingThem(SoundBackend::Pulse);
}

TEST(ServerBackends, AServerFrozenAtTheStartAndThawedSoundsTheNextTune) {
  AServerFrozenAtTheStartAndThawedSoundsTheNextTune(SoundBackend::Pulse);
}

// Trouble of the server while a tune plays, then three more tunes: each of them
// whole, note by note, and heard as long after its first tick as the three tunes
// before the trouble were (within 5 ms of their median). Only the tune sounding
// during the trouble may lose notes or come late.
struct TimedTune {
  const char* music;
  // The monotonic time of its first tick.
  std::int64_t firstTick;
};

// How long `music` lasts in ticks, its closing silence with it: a tune queued behind
// it begins that long after its first tick.
Tick LengthOfTune(const char* music) {
  VirtualClock clock;
  RecordingSpeaker speaker;
  TunePlayer player(clock, speaker);
  player.PlayTune(music);
  player.WaitTuneIdle();
  const std::vector<SoundSpan>& spans = speaker.Spans();
  return spans.back().start + spans.back().duration - spans.front().start;
}

// Plays `music` from an idle player and waits for it to fall silent, then `pause`.
void PlayTimed(TunePlayer& player, MonotonicTickClock& clock, const char* music,
               std::vector<TimedTune>& played, std::chrono::milliseconds pause) {
  const Tick before = clock.Now();
  player.PlayTune(music);
  played.push_back({music, NanosecondsOf(clock.TimeOf(before + 1))});
  player.WaitTuneIdle();
  std::this_thread::sleep_for(pause);
}

// The frame of each of `tunes`' first tone, their tones the first (or the last) ones
// of `recording`; nothing when it holds fewer tones than the tunes have notes.
std::vector<double> FirstOnsetsOfTunes(const std::vector<std::int16_t>& recording,
                                       const std::vector<TimedTune>& tunes, bool last) {
  const auto tones = FindTones(recording, kToneAmplitude, Frames(200));
  std::size_t count = 0;
  for (const TimedTune& tune : tunes) count += NotesOfTune(tune.music).size();
  std::vector<double> onsets;
  if (tones.size() < count) return onsets;
  std::size_t next = last ? tones.size() - count : 0;
  for (const TimedTune& tune : tunes) {
    onsets.push_back(tones[next].onset);
    next += NotesOfTune(tune.music).size();
  }
  return onsets;
}

// How long after its first tick each of `tunes` was heard, in milliseconds, each
// first tone given its monotonic time by the recorder's own accounts (a monitor falls
// silent, and its recording stops, while its server is frozen or its sink suspended,
// so a recording's length says nothing of the time).
std::vector<double> DelaysOfTunes(TimedMonitorRecorder& recorder,
                                  const std::vector<std::int16_t>& recording,
                                  const std::vector<TimedTune>& tunes, bool last) {
  std::vector<double> delays = FirstOnsetsOfTunes(recording, tunes, last);
  for (std::size_t i = 0; i < delays.size(); ++i) {
    const double heard = recorder.NanosecondsOfFrame(delays[i]);
    delays[i] = (heard - static_cast<double>(tunes[i].firstTick)) / 1e6;
  }
  return delays;
}

// Where each of `tunes` was heard against its first tick, by the recording's own
// samples: the first onset's frame as milliseconds of the sink's playing, less the
// first tick in milliseconds. Between two tunes of one unbroken stretch of the
// recording the difference is the difference of their delays, whatever the
// recorder's stream says of its timing.
std::vector<double> SampleOffsetsOfTunes(const std::vector<std::int16_t>& recording,
                                         const std::vector<TimedTune>& tunes, bool last) {
  std::vector<double> offsets = FirstOnsetsOfTunes(recording, tunes, last);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    offsets[i] = offsets[i] / 48.0 - static_cast<double>(tunes[i].firstTick) / 1e6;
  }
  return offsets;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Waits until `recorder` holds `count` tones and then half a second of nothing.
bool WaitForTimedTones(TimedMonitorRecorder& recorder, std::size_t count) {
  return WaitFor(
      [&] {
        const auto samples = recorder.Samples();
        const auto tones = FindTones(samples, kToneAmplitude, Frames(200));
        return tones.size() >= count &&
               static_cast<double>(samples.size()) - tones.back().end > 24000.0;
      },
      30s);
}

struct TroubleHooks {
  // Starts the server and points this process at it.
  std::function<bool()> start;
  // The trouble, while a tune plays; `restarts` when the recording cannot go on
  // through it.
  std::function<void()> trouble;
  bool restarts = false;
  // How much later than the usual median a tune after the trouble may be heard, and
  // how much earlier.
  double lateSlackMilliseconds = 5.0;
  double earlySlackMilliseconds = 5.0;
  // Whether the median of the tunes after the trouble is judged instead of each of
  // them: the recorder's timestamps through PipeWire scatter by 10-20 ms from tune to
  // tune (and, for a few seconds after a freeze of pipewire-pulse, come a tenth of a
  // second early, before the tune's first tick was even written), so there only a
  // delay carried on from the trouble, hundreds of milliseconds, can be caught.
  bool medianOnly = false;
  // Whether the first tune after the trouble is judged by the recording's samples
  // instead, against the tunes after it: within kFirstTuneSlackMilliseconds of their
  // median. The recording's samples run with the sink whatever the recorder's
  // stream says of its timing, so this holds however its timestamps scatter; it
  // catches a first tune that pays for the trouble (a stream opened for it, or placed
  // by an account from before), which the later tunes do not.
  bool firstBySamples = false;
  // The trouble comes 400 ms into a long tune, on a thread of its own, and a click is
  // queued behind that tune as its call returns: the click begins once the stream
  // moves again, and is judged first of the tunes after the trouble.
  bool tuneBehind = false;
};

// A tune on a stream that was paused comes as the graph's next cycle takes it, up to
// a cycle later than another (256 frames, 5.3 ms): the first tune after the trouble
// is judged against the tunes after it with about that much room.
constexpr double kFirstTuneSlackMilliseconds = 5.0;

void ExpectTheUsualDelayAfterTrouble(const TroubleHooks& hooks, SoundBackend backend) {
  ExpectNoMismatches([&hooks, backend](Judgement& judgement) {
    ASSERT_TRUE(hooks.start());
    setenv("PULSE_SOURCE", "cap.monitor", 1);
    auto recorder = std::make_unique<TimedMonitorRecorder>();
    ASSERT_TRUE(recorder->Open());
    judgement.origin = MonotonicNanoseconds();
    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
    TunePlayer player(clock, speaker);
    ASSERT_TRUE(WaitFor([&] { return speaker.DeviceOpen(); }, 10s));
    // The usual delay, from three tunes before any trouble, once the recorder's new
    // stream's account of its timing has settled (it is off by up to a tenth of a
    // second for its first seconds).
    std::this_thread::sleep_for(5s);
    std::vector<TimedTune> before;
    for (const char* music : {kClick, kIntro, kClick}) {
      PlayTimed(player, clock, music, before, 400ms);
    }
    ASSERT_TRUE(WaitForTimedTones(*recorder, NoteCount({kClick, kIntro, kClick})));
    std::vector<double> usual = DelaysOfTunes(*recorder, recorder->Samples(), before, false);
    if (hooks.restarts) recorder.reset();
    std::vector<TimedTune> after;
    if (hooks.tuneBehind) {
      std::thread trouble([&hooks] {
        std::this_thread::sleep_for(400ms);
        hooks.trouble();
      });
      const Tick started = clock.Now();
      player.PlayTune(kWarning);
      after.push_back({kClick, NanosecondsOf(clock.TimeOf(started + 1 + LengthOfTune(kWarning)))});
      player.PlayTune(kClick);
      trouble.join();
      player.WaitTuneIdle();
    } else {
      // The trouble, in the middle of a tune.
      player.PlayTune(kWarning);
      std::this_thread::sleep_for(400ms);
      hooks.trouble();
      player.WaitTuneIdle();
    }
    if (hooks.restarts) {
      recorder = std::make_unique<TimedMonitorRecorder>();
      ASSERT_TRUE(recorder->Open());
    }
    // The recorder's accounts around the trouble mix times from before and after it.
    std::this_thread::sleep_for(hooks.restarts ? 5s : 3s);
    for (const char* music : {kIntro, kClick, kWarning}) {
      PlayTimed(player, clock, music, after, 600ms);
    }
    std::vector<const char*> afterTunes;
    for (const TimedTune& tune : after) afterTunes.push_back(tune.music);
    ASSERT_TRUE(WaitForTimedTones(*recorder, NoteCount(afterTunes)));
    judgement.end = MonotonicNanoseconds();
    const std::vector<std::int16_t> recording = recorder->Samples();
    const std::vector<double> delays = DelaysOfTunes(*recorder, recording, after, true);
    std::string said = "delays before the trouble (ms):";
    char figure[32];
    for (const double delay : usual) {
      std::snprintf(figure, sizeof figure, " %.2f", delay);
      said += figure;
    }
    said += "; after it:";
    for (const double delay : delays) {
      std::snprintf(figure, sizeof figure, " %.2f", delay);
      said += figure;
    }
    // The first tune after the trouble against the median of the tunes after it, by
    // the recording's samples alone.
    const std::vector<double> offsets = SampleOffsetsOfTunes(recording, after, true);
    const double firstOff = offsets.empty() ? 0.0 : offsets.front() - Median(offsets);
    std::snprintf(figure, sizeof figure, " %.2f", firstOff);
    said += "; by the recording's samples, the first tune after it against their median:";
    said += figure;
    std::printf("%s\n", said.c_str());
    if (usual.size() != before.size() || delays.size() != after.size()) {
      judgement.mismatches.push_back("tunes missing: " + said);
      return;
    }
    // The tunes after the trouble, note by note, from the first of them on: a click
    // queued behind the troubled tune from within the silence kept in front of it.
    const auto tones = FindTones(recording, kToneAmplitude, Frames(200));
    const double lead = hooks.tuneBehind ? 240.0 : 2400.0;
    const double from = tones[tones.size() - NoteCount(afterTunes)].onset - lead;
    judgement.mismatches = TuneMismatches(
        std::vector<std::int16_t>(
            recording.begin() + static_cast<std::ptrdiff_t>(std::max(from, 0.0)), recording.end()),
        afterTunes);
    const double median = Median(usual);
    const std::vector<double> judged = hooks.medianOnly ? std::vector{Median(delays)} : delays;
    // With every note whole, a tune off its bar by less than the bar again is what
    // the server's own scatter does now and then: through ALSA's pulse plugin the
    // delay sits on one of two levels about 4 ms apart, and which one a stream takes
    // after a trouble is the server's (three runs undisturbed: 15.1, 11.4 and 12.2 ms).
    judgement.withinServerScatter = judgement.mismatches.empty();
    // The same for the first tune by the samples: a tune on a paused stream takes the
    // graph's next cycle, so two of them may lie a cycle apart.
    if (hooks.firstBySamples && std::abs(firstOff) > kFirstTuneSlackMilliseconds) {
      judgement.withinServerScatter =
          judgement.withinServerScatter && std::abs(firstOff) <= 2 * kFirstTuneSlackMilliseconds;
      judgement.mismatches.push_back("the first tune after the trouble heard " +
                                     std::to_string(firstOff) +
                                     " ms from the median of the tunes after it, by the "
                                     "recording's samples");
    }
    for (std::size_t i = 0; i < judged.size(); ++i) {
      const double late = judged[i] - median;
      const double early = median - judged[i];
      if (late > 2 * hooks.lateSlackMilliseconds || early > 2 * hooks.earlySlackMilliseconds) {
        judgement.withinServerScatter = false;
      }
      if (late > hooks.lateSlackMilliseconds || early > hooks.earlySlackMilliseconds) {
        judgement.mismatches.push_back(
            (hooks.medianOnly ? std::string("the tunes") : "tune " + std::to_string(i + 1)) +
            " after the trouble heard " + std::to_string(judged[i]) +
            " ms after the first tick, usually " + std::to_string(median) + " ms");
      }
    }
  });
}

// PulseAudio's troubles, each on ALSA's device through the pulse plugin and on a
// PulseAudio stream of the program's own.
// SuspendUnderATuneBehind: the sink suspended for 0.3 s in a long tune, a click
// queued behind it.
enum class PulseTrouble { Restart, Suspend, Freeze, SuspendUnderATuneBehind };

void UsualDelayAfterPulseAudioTrouble(PulseTrouble trouble, SoundBackend backend) {
  if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
  auto server = std::make_unique<PrivatePulseServer>();
  ExpectTheUsualDelayAfterTrouble({[&] {
                                     server = std::make_unique<PrivatePulseServer>();
                                     return server->Start(KeeperStream::None);
                                   },
                                   [&] {
                                     switch (trouble) {
                                       case PulseTrouble::Restart:
                                         server->Kill();
                                         ASSERT_TRUE(server->Start(KeeperStream::None));
                                         break;
                                       case PulseTrouble::Suspend:
                                         server->SuspendSink(true);
                                         std::this_thread::sleep_for(500ms);
                                         server->SuspendSink(false);
                                         break;
                                       case PulseTrouble::Freeze:
                                         server->Freeze();
                                         std::this_thread::sleep_for(3s);
                                         server->Thaw();
                                         break;
                                       case PulseTrouble::SuspendUnderATuneBehind:
                                         server->SuspendSink(true);
                                         std::this_thread::sleep_for(300ms);
                                         server->SuspendSink(false);
                                         break;
                                     }
                                   },
                                   trouble == PulseTrouble::Restart, 5.0, 5.0, false,
                                   trouble == PulseTrouble::SuspendUnderATuneBehind},
                                  backend);
}

TEST(SoundServers, APulseAudioRestartedInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Restart, SoundBackend::Alsa);
}

TEST(SoundServers, APulseAudioSinkSuspendedInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Suspend, SoundBackend::Alsa);
}

TEST(SoundServers, APulseAudioFrozenForThreeSecondsInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Freeze, SoundBackend::Alsa);
}

TEST(SoundServers, APulseAudioSinkSuspendedInATuneWithAClickBehindThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::SuspendUnderATuneBehind, SoundBackend::Alsa);
}

// The same on a PulseAudio stream of the program's own, which is made anew for each
// tune after a pause: the silence ahead of its first samples brings the tune to the
// delay a running stream has. Disabled in the suite, run with
// --gtest_also_run_disabled_tests: on two cores this stream's delay scatters 10-18 ms
// from tune to tune with no trouble at all (three undisturbed tunes measured 15.9,
// 12.5 and 17.8 ms), so a bar of 5 ms on each tune fails now and then whatever the
// program does; on a machine with room they pass (30 of 30 under load on more cores).
TEST(ServerBackends, DISABLED_APulseAudioRestartedInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Restart, SoundBackend::Pulse);
}

TEST(ServerBackends, DISABLED_APulseAudioSinkSuspendedInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Suspend, SoundBackend::Pulse);
}

TEST(ServerBackends, DISABLED_APulseAudioFrozenForThreeSecondsInATuneThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::Freeze, SoundBackend::Pulse);
}

TEST(ServerBackends, DISABLED_APulseAudioSinkSuspendedInATuneWithAClickBehindThenTheUsualDelay) {
  UsualDelayAfterPulseAudioTrouble(PulseTrouble::SuspendUnderATuneBehind, SoundBackend::Pulse);
}

// PipeWire's troubles: either of its processes frozen, heard through each of ALSA's
// routes, and on the program's own streams (PipeWire's, and PulseAudio's on
// PipeWire's pulse server, where ALSA's route plays no part). On the program's own
// PipeWire stream the first tune after the trouble is also judged by the recording's
// samples: there, with no trouble at all, three tunes were seen within 4.4 ms of
// their median by samples, where through ALSA's routes and on the PulseAudio stream
// they scatter by 7-12 ms.
struct PipeWireFreeze {
  PrivatePipeWireServer::Route route;
  PrivatePipeWireServer::Process process;
  SoundBackend backend = SoundBackend::Alsa;
};

class PipeWireFreezes : public testing::TestWithParam<PipeWireFreeze> {};

TEST_P(PipeWireFreezes, FrozenForThreeSecondsInATuneThenTheUsualDelay) {
  if (!PrivatePipeWireServer::Installed(GetParam().route))
    GTEST_SKIP() << "PipeWire is not installed";
  std::unique_ptr<PrivatePipeWireServer> server;
  ExpectTheUsualDelayAfterTrouble(
      {[&] {
         server.reset();
         server = std::make_unique<PrivatePipeWireServer>(GetParam().route);
         return server->Start();
       },
       [&] {
         server->Freeze(GetParam().process);
         std::this_thread::sleep_for(3s);
         server->Thaw(GetParam().process);
       },
       false, 25.0, 25.0, true, GetParam().backend == SoundBackend::PipeWire},
      GetParam().backend);
}

constexpr auto kPulseRoute = PrivatePipeWireServer::Route::Pulse;
constexpr auto kNativeRoute = PrivatePipeWireServer::Route::Native;
constexpr auto kPipeWireProcess = PrivatePipeWireServer::Process::PipeWire;
constexpr auto kPipeWirePulseProcess = PrivatePipeWireServer::Process::PipeWirePulse;

INSTANTIATE_TEST_SUITE_P(
    RoutesAndProcesses, PipeWireFreezes,
    testing::Values(PipeWireFreeze{kPulseRoute, kPipeWireProcess},
                    PipeWireFreeze{kPulseRoute, kPipeWirePulseProcess},
                    PipeWireFreeze{kNativeRoute, kPipeWireProcess},
                    PipeWireFreeze{kNativeRoute, kPipeWirePulseProcess},
                    PipeWireFreeze{kPulseRoute, kPipeWireProcess, SoundBackend::PipeWire},
                    PipeWireFreeze{kPulseRoute, kPipeWirePulseProcess, SoundBackend::PipeWire},
                    PipeWireFreeze{kPulseRoute, kPipeWireProcess, SoundBackend::Pulse},
                    PipeWireFreeze{kPulseRoute, kPipeWirePulseProcess, SoundBackend::Pulse}),
    [](const auto& test) {
      std::string name;
      switch (test.param.backend) {
        case SoundBackend::PipeWire:
          name = "PipewireStream";
          break;
        case SoundBackend::Pulse:
          name = "PulseStream";
          break;
        default:
          name = test.param.route == kPulseRoute ? "PulseRoute" : "NativeRoute";
          break;
      }
      name += test.param.process == kPipeWireProcess ? "Pipewire" : "PipewirePulse";
      return name;
    });

class PipeWireRoutes : public testing::TestWithParam<PrivatePipeWireServer::Route> {};

// Twenty tunes with short and long pauses between them (the stream is paused after
// the long ones): none missing, every note on its ticks.
void EveryTuneWholeOnPipeWire(PrivatePipeWireServer::Route route, SoundBackend backend) {
  if (!PrivatePipeWireServer::Installed(route)) GTEST_SKIP() << "PipeWire is not installed";
  ExpectNoMismatches([route, backend](Judgement& judgement) {
    PrivatePipeWireServer server(route);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.StartRecording());
    judgement.origin = RecordingOrigin(server.Recorder());
    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
    TunePlayer player(clock, speaker);
    std::vector<const char*> tunes;
    for (int i = 0; i < 20; ++i) {
      tunes.push_back(i % 5 == 0 ? kIntro : kClick);
      player.PlayTune(tunes.back());
      player.WaitTuneIdle();
      std::this_thread::sleep_for(i % 3 == 0 ? 400ms : 60ms);
    }
    ASSERT_TRUE(WaitForTones(server.Recorder(), NoteCount(tunes)));
    judgement.end = MonotonicNanoseconds();
    judgement.mismatches = TuneMismatches(server.StopRecording(), tunes);
  });
}

TEST_P(PipeWireRoutes, EveryTuneWhole) { EveryTuneWholeOnPipeWire(GetParam(), SoundBackend::Alsa); }

// The same on streams of the program's own: PipeWire's, and a PulseAudio stream on
// PipeWire's pulse server.
TEST(ServerBackends, EveryTuneWholeOnPipeWire) {
  EveryTuneWholeOnPipeWire(PrivatePipeWireServer::Route::Pulse, SoundBackend::PipeWire);
}

TEST(ServerBackends, EveryTuneWholeOnPipeWiresPulseServer) {
  EveryTuneWholeOnPipeWire(PrivatePipeWireServer::Route::Pulse, SoundBackend::Pulse);
}

INSTANTIATE_TEST_SUITE_P(Routes, PipeWireRoutes,
                         testing::Values(PrivatePipeWireServer::Route::Pulse,
                                         PrivatePipeWireServer::Route::Native),
                         [](const auto& route) {
                           return route.param == PrivatePipeWireServer::Route::Pulse ? "Pulse"
                                                                                     : "Native";
                         });

// Runs the probe program and returns how long it took from writing "end" to its exit,
// or a negative time if it never wrote it within `limit`.
std::chrono::milliseconds EndOfProbe(std::chrono::seconds limit) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return -1ms;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(KLAVIATURA_SPEAKER_EXIT_PROBE), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe[1]);
  if (spawned != 0) {
    close(pipe[0]);
    return -1ms;
  }
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  fcntl(pipe[0], F_SETFL, O_NONBLOCK);
  while (said.find("end") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char chunk[64];
    const ssize_t got = read(pipe[0], chunk, sizeof chunk);
    if (got > 0) said.append(chunk, static_cast<std::size_t>(got));
    if (got == 0) break;
    std::this_thread::sleep_for(1ms);
  }
  close(pipe[0]);
  const auto ended = std::chrono::steady_clock::now();
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline + 5s) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - ended);
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (said.find("end") == std::string::npos || !exited) return -1ms;
  return took;
}

// A server that never readies a stream holds a device call for ever; the program
// parts from its audio thread and exits within a second all the same (it waits
// about 100 ms for it).
// The program's own choice, as its environment forces it, for the probe.
class ForcedBackend {
 public:
  explicit ForcedBackend(const char* name) { setenv("KLAVIATURA_SOUND", name, 1); }
  ~ForcedBackend() { unsetenv("KLAVIATURA_SOUND"); }
  ForcedBackend(const ForcedBackend&) = delete;
  ForcedBackend& operator=(const ForcedBackend&) = delete;
};

TEST(SoundServers, AServerThatNeverReadiesAStreamCannotHoldTheExit) {
  ForcedBackend alsa("alsa");
  {
    SCOPED_TRACE("PulseAudio frozen with SIGSTOP");
    if (PrivatePulseServer::Installed()) {
      PrivatePulseServer server;
      ASSERT_TRUE(server.Start());
      server.Freeze();
      const auto took = EndOfProbe(20s);
      server.Thaw();
      EXPECT_GE(took.count(), 0) << "the probe never ended";
      EXPECT_LT(took, 1s);
    }
  }
  for (const auto route :
       {PrivatePipeWireServer::Route::Pulse, PrivatePipeWireServer::Route::Native}) {
    SCOPED_TRACE(route == PrivatePipeWireServer::Route::Pulse
                     ? "PipeWire without a session manager, pulse route"
                     : "PipeWire without a session manager, native route");
    if (!PrivatePipeWireServer::Installed(route)) continue;
    PrivatePipeWireServer server(route);
    ASSERT_TRUE(server.Start(PrivatePipeWireServer::SessionManager::None));
    const auto took = EndOfProbe(20s);
    EXPECT_GE(took.count(), 0) << "the probe never ended";
    EXPECT_LT(took, 1s);
  }
}

// The same on the program's own streams: PulseAudio's on a frozen PulseAudio and on
// PipeWire's pulse server without a session manager, and PipeWire's without one.
TEST(ServerBackends, AServerThatNeverReadiesAStreamCannotHoldTheExit) {
  if (PrivatePulseServer::Installed()) {
    SCOPED_TRACE("PulseAudio frozen with SIGSTOP");
    ForcedBackend pulse("pulse");
    PrivatePulseServer server;
    ASSERT_TRUE(server.Start());
    server.Freeze();
    const auto took = EndOfProbe(20s);
    server.Thaw();
    EXPECT_GE(took.count(), 0) << "the probe never ended";
    EXPECT_LT(took, 1s);
  }
  if (!PrivatePipeWireServer::Installed(PrivatePipeWireServer::Route::Pulse)) return;
  for (const char* backend : {"pulse", "pipewire"}) {
    SCOPED_TRACE(std::string("PipeWire without a session manager, backend ") + backend);
    ForcedBackend forced(backend);
    PrivatePipeWireServer server(PrivatePipeWireServer::Route::Pulse);
    ASSERT_TRUE(server.Start(PrivatePipeWireServer::SessionManager::None));
    const auto took = EndOfProbe(20s);
    EXPECT_GE(took.count(), 0) << "the probe never ended";
    EXPECT_LT(took, 1s);
  }
}

}  // namespace
}  // namespace klaviatura
