// The sound server a benchmark runs against, chosen by name: "pulse" (a private
// PulseAudio), "pipewire-pulse" (a private PipeWire through the pulse plugin) or
// "pipewire-native" (through the pipewire ALSA plugin). The speaker's backend is ALSA,
// or the one KLAVIATURA_SOUND names (pulse, pipewire), as the program takes it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/backends/audio_speaker.h"
#include "sound/backends/backend_choice.h"
#include "sound/backends/sound_backends.h"
#include "tests/audio/private_pipewire_server.h"
#include "tests/audio/private_pulse_server.h"

namespace klaviatura {

// Speaker options from a period layout written "PERIODSxMILLISECONDS" ("3x5": three
// periods of 5 ms); the default layout for an empty text.
inline AudioSpeakerOptions OptionsOfLayout(const std::string& layout) {
  unsigned periods = 0;
  unsigned milliseconds = 0;
  std::optional<PeriodLayout> alsaLayout;
  std::optional<ServerStreamLayout> serverLayout;
  if (std::sscanf(layout.c_str(), "%ux%u", &periods, &milliseconds) == 2 && periods > 0) {
    alsaLayout = PeriodLayout{std::chrono::milliseconds(periods * milliseconds), periods};
    const Frames period = FramesIn(std::chrono::milliseconds(milliseconds));
    serverLayout = ServerStreamLayout{period * periods, period};
  }
  AudioSpeakerOptions options;
  if (std::getenv("KLAVIATURA_SOUND") != nullptr) {
    options = SpeakerOptionsFor(ChooseBackend(SessionSoundSetting()), Volume(), serverLayout);
  }
  options.layout = alsaLayout;
  return options;
}

class BenchServer {
 public:
  // The sink's monitor, recorded to a file as the tests record it.
  bool StartRecording() { return pulse_ ? pulse_->StartRecording() : pipewire_->StartRecording(); }
  std::vector<std::int16_t> StopRecording() {
    return pulse_ ? pulse_->StopRecording() : pipewire_->StopRecording();
  }
  const MonitorRecorder& Recorder() const {
    return pulse_ ? pulse_->Recorder() : pipewire_->Recorder();
  }

  // Starts the server; prints why and returns false when it cannot.
  bool Start(const std::string& name, KeeperStream keeper = KeeperStream::Run) {
    if (name == "pulse") {
      if (!PrivatePulseServer::Installed()) return Fail("pulseaudio is not installed");
      pulse_ = std::make_unique<PrivatePulseServer>();
      return pulse_->Start(keeper) || Fail("the private PulseAudio did not start");
    }
    const auto route = name == "pipewire-native" ? PrivatePipeWireServer::Route::Native
                                                 : PrivatePipeWireServer::Route::Pulse;
    if (name != "pipewire-pulse" && name != "pipewire-native") return Fail("unknown server");
    if (!PrivatePipeWireServer::Installed(route)) return Fail("PipeWire is not installed");
    pipewire_ = std::make_unique<PrivatePipeWireServer>(route);
    return pipewire_->Start() || Fail("the private PipeWire did not start");
  }

  // The server's processes.
  std::vector<pid_t> Processes() const {
    if (pulse_ != nullptr) return {pulse_->ServerProcess()};
    if (pipewire_ != nullptr) return pipewire_->ServerProcesses();
    return {};
  }

 private:
  static bool Fail(const char* why) {
    std::puts(why);
    return false;
  }

  std::unique_ptr<PrivatePulseServer> pulse_;
  std::unique_ptr<PrivatePipeWireServer> pipewire_;
};

}  // namespace klaviatura
