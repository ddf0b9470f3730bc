/*
 * Turns a backend choice into speaker options whose makeDevice callback builds the matching output
 * when it is called, so no device is made here.
 */
#include "sound/backends/sound_backends.h"

#include <memory>

#include "sound/backends/alsa_output.h"

namespace klaviatura {

AudioSpeakerOptions SpeakerOptionsFor(const BackendChoice& choice, Volume volume,
                                      std::optional<ServerStreamLayout> serverLayout) {
  AudioSpeakerOptions options;
  options.volume = volume;
  switch (choice.backend) {
    case SoundBackend::Pulse:
      // Captured by value, since the callback outlives this call. The PeriodLayout it is handed
      // goes unused: a server stream keeps its own layout unless serverLayout replaces it.
      options.makeDevice = [layout = serverLayout.value_or(kPulseStreamLayout)](
                               const PeriodLayout&) { return MakePulseOutput(layout); };
      break;
    case SoundBackend::PipeWire:
      options.makeDevice = [layout = serverLayout.value_or(kPipeWireStreamLayout)](
                               const PeriodLayout&) { return MakePipeWireOutput(layout); };
      break;
    case SoundBackend::Alsa:
    case SoundBackend::None:
      options.makeDevice = [device = choice.alsaDevice](const PeriodLayout& layout) {
        return std::make_shared<AlsaOutput>(device, layout);
      };
      break;
  }
  return options;
}

}  // namespace klaviatura
