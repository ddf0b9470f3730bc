// The tune player through the program's speaker into a private PulseAudio server:
// what arrives at the server's sink is checked note by note; a server that dies in
// the middle of a tune costs the player no time and the next tune its sound; a
// stream paused while nothing plays wakes for the next tune.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/backends/audio_speaker.h"
#include "sound/backends/monotonic_tick_clock.h"
#include "sound/backends/sound_backends.h"
#include "sound/core/stream_time.h"
#include "sound/core/tone_renderer.h"
#include "sound/core/tune_player.h"
#include "sound/testing/signal_analysis.h"
#include "tests/audio/private_pulse_server.h"
#include "tests/audio/recording_judge.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

constexpr const char* kIntroTune = "O4L13EFGA.GA.";
constexpr const char* kWarningTune = "o4l11FFFGFECCCGGABA";

// Sample count of `ticks` player ticks.
double SamplesOf(Tick ticks) { return SampleOfTick(ticks, 0, Frames(0)).Value(); }

// Everything written to standard error while it lives goes to a file instead.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    char pattern[] = "/tmp/klaviatura-audio-stderr-XXXXXX";
    const int made = mkstemp(pattern);
    if (made >= 0) close(made);
    path_ = pattern;
    std::fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
  }
  ~StandardErrorCapture() {
    Restore();
    std::filesystem::remove(path_);
  }
  // Puts standard error back and returns what was written to it.
  std::string Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::string text;
    if (std::FILE* file = std::fopen(path_.c_str(), "rb")) {
      char chunk[4096];
      std::size_t got = 0;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
      std::fclose(file);
    }
    return text;
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

// The intro tune, note by note: Hz, sounding and silent ticks.
struct Note {
  double hz;
  Tick sounding;
  Tick silent;
};
const Note kIntroNotes[] = {{1319, 79, 10},  {1397, 79, 10}, {1568, 79, 10},
                            {1760, 118, 16}, {1568, 79, 10}, {1760, 118, 16}};

// What differs between `recording` and the intro tune, one line per note off in
// pitch, sounding length or the silence after it, each led by `label`; or the tones
// found when their count is wrong. Empty when the tune is there whole.
std::vector<std::string> IntroMismatches(const std::vector<std::int16_t>& recording,
                                         const std::string& label) {
  // Two milliseconds, in samples.
  constexpr double kTolerance = 96.0;
  const auto tones = FindTones(recording, kToneAmplitude, Frames(400));
  if (tones.size() != std::size(kIntroNotes)) {
    std::string found = label + ": " + std::to_string(tones.size()) + " tones instead of " +
                        std::to_string(std::size(kIntroNotes)) + ":\n";
    for (const FoundTone& tone : tones) {
      found += std::to_string(tone.onset) + ".." + std::to_string(tone.end) + " at " +
               std::to_string(tone.hz * 48000.0) + " Hz\n";
    }
    return {found};
  }
  std::vector<std::string> mismatches;
  const auto check = [&](std::size_t i, const char* what, double got, double wanted,
                         double tolerance) {
    if (!(std::abs(got - wanted) <= tolerance)) {
      mismatches.push_back(label + ", note " + std::to_string(i + 1) + ": " + what + " " +
                           std::to_string(got) + " instead of " + std::to_string(wanted));
    }
  };
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const Note& note = kIntroNotes[i];
    // The steady part: away from the edges, where a server's resampler may ring.
    const double steadyHz = FrequencyBetween(recording, tones[i].onset + 480.0,
                                             tones[i].end - 480.0, kToneAmplitude / 2) *
                            48000.0;
    check(i, "pitch (Hz)", steadyHz, note.hz, 1.0);
    check(i, "sounding length (samples)", tones[i].end - tones[i].onset, SamplesOf(note.sounding),
          kTolerance);
    if (i + 1 < tones.size()) {
      check(i, "silence after it (samples)", tones[i + 1].onset - tones[i].end,
            SamplesOf(note.silent), kTolerance);
    }
  }
  return mismatches;
}

// Records the intro tune and adds what is wrong with it to `judgement`, whose span
// then reaches from its first recording's start to the end of this one.
void RecordIntroTune(PrivatePulseServer& server, TunePlayer& player, const std::string& label,
                     Judgement& judgement) {
  // Returns once the recorder's stream is connected and recording.
  EXPECT_TRUE(server.StartRecording());
  if (judgement.origin == 0) judgement.origin = RecordingOrigin(server.Recorder());
  player.PlayTune(kIntroTune);
  player.WaitTuneIdle();
  // Until the whole tune has arrived, and a while of silence after it.
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto samples = server.Recorder().Samples();
        const auto tones = FindTones(samples, kToneAmplitude, Frames(400));
        return tones.size() >= std::size(kIntroNotes) &&
               static_cast<double>(samples.size()) - tones.back().end > 9600.0;
      },
      10s));
  judgement.end = MonotonicNanoseconds();
  for (std::string& mismatch : IntroMismatches(server.StopRecording(), label)) {
    judgement.mismatches.push_back(std::move(mismatch));
  }
}

void TunesSoundAndComeBackAfterTheServerRestartsAndAfterPauses(SoundBackend backend) {
  if (!PrivatePulseServer::Installed()) GTEST_SKIP() << "pulseaudio is not installed";
  ExpectNoMismatches([backend](Judgement& judgement) {
    StandardErrorCapture standardError;
    PrivatePulseServer server;
    ASSERT_TRUE(server.Start());

    MonotonicTickClock clock;
    AudioSpeaker speaker(clock, SpeakerOptionsFor({backend, "default"}));
    TunePlayer player(clock, speaker);
    ASSERT_TRUE(WaitFor([&] { return speaker.DeviceOpen(); }, 5000ms));

    RecordIntroTune(server, player, "first intro tune", judgement);

    // The server dies 0.6 s into the warning tune and comes back at once.
    std::thread crash([&] {
      std::this_thread::sleep_for(600ms);
      server.Kill();
      EXPECT_TRUE(server.Start());
    });
    const Tick before = clock.Now();
    player.PlayTune(kWarningTune);
    const Tick returned = clock.Now();
    player.WaitTuneIdle();
    const Tick idle = clock.Now();
    crash.join();
    // The player keeps its own time: it returns at tick 1377 of the tune and falls
    // idle after 1498; the upper bounds only show that nothing held it up.
    EXPECT_GE(returned - before, 1377);
    EXPECT_LE(returned - before, 1377 + 300);
    EXPECT_GE(idle - before, 1498);
    EXPECT_LE(idle - before, 1498 + 300);

    RecordIntroTune(server, player, "intro tune after the restart", judgement);
    // After a while of silence the speaker pauses its stream; the next tune wakes it.
    std::this_thread::sleep_for(2500ms);
    RecordIntroTune(server, player, "intro tune after a pause", judgement);
    EXPECT_TRUE(speaker.DeviceOpen());
    EXPECT_EQ(standardError.Restore(), "") << "something was printed to standard error";
  });
}

TEST(AudioEndToEnd, TunesSoundAndComeBackAfterTheServerRestartsAndAfterPauses) {
  TunesSoundAndComeBackAfterTheServerRestartsAndAfterPauses(SoundBackend::Alsa);
}

// The same on a PulseAudio stream of the program's own.
TEST(AudioEndToEnd, OnItsOwnPulseAudioStreamTunesComeBackAfterRestartsAndPauses) {
  TunesSoundAndComeBackAfterTheServerRestartsAndAfterPauses(SoundBackend::Pulse);
}

}  // namespace
}  // namespace klaviatura
