// A click written into an empty PipeWire stream of the program's own, for the
// benchmarks' floor: the stream has the program's layout (so the graph runs at the
// program's cycle), already takes part in the graph and has run dry, so the click
// waits for nothing but the next cycle.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/monotonic_time.h"
#include "sound/backends/server_outputs.h"
#include "sound/core/tone_renderer.h"

namespace klaviatura {

// 5 ms of a 1 kHz square wave.
inline std::vector<std::int16_t> Click() {
  std::vector<std::int16_t> click(240);
  for (std::size_t i = 0; i < click.size(); ++i) {
    click[i] = static_cast<std::int16_t>((i / 24) % 2 == 0 ? kToneAmplitude : -kToneAmplitude);
  }
  return click;
}

// Opens a stream, starts it with a buffer of silence and waits until it has played
// that and run dry, then a little longer: the stream goes on taking part in the
// graph, empty. Null when that fails.
inline std::shared_ptr<AudioDevice> OpenEmptyPipeWireStream() {
  using namespace std::chrono_literals;
  auto device = MakePipeWireOutput(kPipeWireStreamLayout);
  if (device->Open(ConfigReload::Keep) < 0) return nullptr;
  const std::vector<std::int16_t> silence(static_cast<std::size_t>(device->BufferFrames().Count()),
                                          0);
  const Frames silent(static_cast<std::int64_t>(silence.size()));
  if (device->Write(silence.data(), silent) <= Frames(0)) return nullptr;
  const std::int64_t giveUp = MonotonicNanoseconds() + 2'000'000'000;
  while (device->Available() != FramesError(-EPIPE)) {
    if (MonotonicNanoseconds() > giveUp) return nullptr;
    std::this_thread::sleep_for(1ms);
  }
  if (device->Recover(-EPIPE) < 0) return nullptr;
  std::this_thread::sleep_for(100ms);
  if (device->Available() != device->BufferFrames()) return nullptr;
  return device;
}

// Writes the click into such a stream, with silence after it to the buffer's end,
// which starts the stream; returns the monotonic time of the write, or -1.
inline std::int64_t WriteClick(AudioDevice& device, const std::vector<std::int16_t>& click) {
  std::vector<std::int16_t> filled(static_cast<std::size_t>(device.Available().Count()), 0);
  std::copy_n(click.begin(), std::min(click.size(), filled.size()), filled.begin());
  const std::int64_t at = MonotonicNanoseconds();
  const Frames frames(static_cast<std::int64_t>(filled.size()));
  return device.Write(filled.data(), frames) == frames ? at : -1;
}

}  // namespace klaviatura
