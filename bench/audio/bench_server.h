// The sound server a benchmark runs against, chosen by name: "pulse" (a private
// PulseAudio), "pipewire-pulse" (a private PipeWire through the pulse plugin) or
// "pipewire-native" (through the pipewire ALSA plugin).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "sound/audio/audio_speaker.h"
#include "tests/audio/private_pipewire_server.h"
#include "tests/audio/private_pulse_server.h"

namespace klaviatura {

// Speaker options from a period layout written "PERIODSxMILLISECONDS" ("3x5": three
// periods of 5 ms); the default layout for an empty text.
inline AudioSpeakerOptions OptionsOfLayout(const std::string& layout) {
  AudioSpeakerOptions options;
  unsigned periods = 0;
  unsigned milliseconds = 0;
  if (std::sscanf(layout.c_str(), "%ux%u", &periods, &milliseconds) == 2 && periods > 0) {
    options.layout = PeriodLayout{periods * milliseconds * 1000, periods};
  }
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
  bool Start(const std::string& name) {
    if (name == "pulse") {
      if (!PrivatePulseServer::Installed()) return Fail("pulseaudio is not installed");
      pulse_ = std::make_unique<PrivatePulseServer>();
      return pulse_->Start() || Fail("the private PulseAudio did not start");
    }
    const auto route = name == "pipewire-native" ? PrivatePipeWireServer::Route::Native
                                                 : PrivatePipeWireServer::Route::Pulse;
    if (name != "pipewire-pulse" && name != "pipewire-native") return Fail("unknown server");
    if (!PrivatePipeWireServer::Installed(route)) return Fail("PipeWire is not installed");
    pipewire_ = std::make_unique<PrivatePipeWireServer>(route);
    return pipewire_->Start() || Fail("the private PipeWire did not start");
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
