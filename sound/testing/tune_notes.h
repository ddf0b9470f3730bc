// The notes a tune sounds, worked out by the tune player itself on a virtual clock:
// what a recording of the tune through a real device is measured against.
#pragma once

#include <vector>

#include "sound/testing/recording_speaker.h"

namespace klaviatura {

// The tune's sounding spans in order (its rests left out), each with its start
// counted in ticks from the start of the first one.
std::vector<SoundSpan> NotesOfTune(const char* music);

// The silence between each note of `notes` and the next, in ticks.
std::vector<Tick> SilencesBetween(const std::vector<SoundSpan>& notes);

}  // namespace klaviatura
