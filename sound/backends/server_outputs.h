// Playback streams of the program's own on the desktop's sound server, each an
// AudioDevice in the server's own terms, each in a file of its own:
// - pulse_output.cpp: a PulseAudio stream (libpulse's asynchronous API under its
//   threaded main loop), which also serves PipeWire's pulse server;
// - pipewire_output.cpp: a PipeWire stream (libpipewire's thread loop), its samples
//   handed over from its process callback.
// Each loads its library with dlopen on the first open, so a process that never opens
// one maps none of it; a library that is not installed makes every open fail with
// -ENOENT. Neither ever blocks the thread that writes: the library's own thread talks
// to the server, and only Open (waiting for the server's answer) may wait, which
// only a DeviceWorker calls.
#pragma once

#include <memory>

#include "sound/core/audio_device.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

// How much the stream holds ahead of what is heard, and how much the audio thread
// writes at a time.
struct ServerStreamLayout {
  Frames bufferFrames{480};
  Frames periodFrames{240};
};

// PulseAudio: 15 ms asked (the server keeps part of it as the sink's own latency),
// written 5 ms at a time.
inline constexpr ServerStreamLayout kPulseStreamLayout{Frames(720), Frames(240)};
// PipeWire: graph cycles of 256 frames (the node latency is the period) and a ring
// of two of them.
inline constexpr ServerStreamLayout kPipeWireStreamLayout{Frames(512), Frames(256)};

std::shared_ptr<AudioDevice> MakePulseOutput(ServerStreamLayout layout = {});
std::shared_ptr<AudioDevice> MakePipeWireOutput(ServerStreamLayout layout = {});

}  // namespace klaviatura
