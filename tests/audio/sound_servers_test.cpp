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

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/audio/audio_speaker.h"
#include "sound/audio/sample_position.h"
#include "sound/audio/signal_analysis.h"
#include "sound/audio/sound_backends.h"
#include "sound/audio/tone_renderer.h"
#include "sound/audio/tune_notes.h"
#include "sound/monotonic_tick_clock.h"
#include "sound/tune_player.h"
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
// 2 ms, in samples.
constexpr double kTolerance = 96.0;

double SamplesOf(Tick ticks) { return SampleOfTick(ticks, 0, 0).Value(); }

std::size_t NoteCount(const std::vector<const char*>& tunes) {
  std::size_t count = 0;
  for (const char* tune : tunes) count += NotesOfTune(tune).size();
  return count;
}

// What differs between `recording` and the tunes in `tunes`, played one after
// another: one line per note whose pitch, sounding length or onset is off, or the
// tones found when their count is wrong. Empty when every tune is there whole.
std::vector<std::string> TuneMismatches(const std::vector<std::int16_t>& recording,
                                        const std::vector<const char*>& tunes) {
  const auto tones = FindTones(recording, kToneAmplitude, 200);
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
      check(where, "sounding length (samples)", tone.end - tone.onset, SamplesOf(notes[i].duration),
            kTolerance);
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
        const auto tones = FindTones(samples, kToneAmplitude, 200);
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
