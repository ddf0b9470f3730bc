// The wiring of the sound backends: the device each choice of backend_choice.h
// makes, for AudioSpeakerOptions. A new backend is a file of its own and a line here.
#pragma once

#include <optional>

#include "sound/backends/audio_speaker.h"
#include "sound/backends/backend_choice.h"
#include "sound/backends/server_outputs.h"

namespace klaviatura {

// The speaker's options for `choice`; `serverLayout`, for measurements, replaces a
// server stream's own buffer and period. SoundBackend::None has no device: the
// program makes no speaker for it.
AudioSpeakerOptions SpeakerOptionsFor(const BackendChoice& choice, Volume volume = {},
                                      std::optional<ServerStreamLayout> serverLayout = {});

}  // namespace klaviatura
