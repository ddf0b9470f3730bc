// One ALSA playback stream as the speaker needs it: 48 kHz, mono, signed 16-bit,
// non-blocking, with a buffer of about 15 ms (25 ms under PipeWire) in as few
// periods as the device allows, and its timestamps on the monotonic clock. A thin layer: it reports
// every failure as a negative errno and decides nothing; the speaker's engine
// decides what a failure means. Any call may block inside a sound server's plugin
// (a frozen server, one without a session manager): only the audio thread, which
// the program may leave behind at its end, calls it.
//
// alsa-lib is loaded with dlopen at the first open (an open fails with -ENOENT
// where it is missing), and its own error messages are switched off for the whole
// process before that open, so nothing it says can land on the trainer's screen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sound/core/audio_device.h"
#include "sound/core/stream_time.h"

struct _snd_pcm;

namespace klaviatura {

// How the stream's buffer is cut into periods: what is asked of the device, which
// gives the nearest it can (the pulse plugin makes 15 ms in two periods into three
// of 5 ms). The audio thread wakes once per period, so fewer, longer periods cost
// less and add latency.
struct PeriodLayout {
  unsigned bufferMicroseconds = 15000;
  unsigned periods = 2;
};

// PipeWire hands a stream its samples one graph cycle at a time, and a client or
// server thread late by about a cycle leaves the stream empty for that cycle (a
// 5 ms hole in a note, seen on a busy machine on both of its routes). A stream
// served by it gets this longer buffer.
inline constexpr PeriodLayout kPipeWireLayout{25000, 2};

// The layout for a stream on this session: kPipeWireLayout where a PipeWire daemon
// serves it (its socket is in the session's runtime folder; the pulse plugin then
// reaches it through pipewire-pulse), the default elsewhere.
PeriodLayout SessionLayout();

class AlsaOutput final : public AudioDevice {
 public:
  // The device "default", or the one AUDIODEV names.
  explicit AlsaOutput(std::string device, PeriodLayout layout = {})
      : device_(std::move(device)), layout_(layout) {}
  ~AlsaOutput() override;
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  int Open(ConfigReload reload) override;
  void Close() override;

  Frames PeriodFrames() const override { return periodFrames_; }
  Frames BufferFrames() const override { return bufferFrames_; }

  Frames Available() override;
  Frames Write(const std::int16_t* samples, Frames frames) override;
  int Recover(int error) override;
  int Pause() override;
  int Resume() override;
  int Status(DeviceStatus& status) override;

  // The stream's own poll descriptors.
  int WakeDescriptors(pollfd* descriptors, int capacity) override;
  void TakeWake(pollfd* descriptors, int count) override;

 private:
  std::string device_;
  PeriodLayout layout_;
  _snd_pcm* pcm_ = nullptr;
  Frames periodFrames_;
  Frames bufferFrames_;
};

// What the environment variable AUDIODEV names, or "default".
const char* AudioDeviceName();

}  // namespace klaviatura
