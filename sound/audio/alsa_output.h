// One ALSA playback stream as the speaker needs it: 48 kHz, mono, signed 16-bit,
// non-blocking, with a buffer of about 15 ms in as few periods as the device
// allows, and its timestamps on the monotonic clock. A thin layer: it reports
// every failure as a negative errno and decides nothing; the audio thread decides
// what a failure means.
//
// alsa-lib's own error messages are switched off for the whole process before the
// first open, so nothing it says can land on the trainer's screen.
#pragma once

#include <poll.h>

#include <cstdint>

struct _snd_pcm;

namespace klaviatura {

enum class ConfigReload { Keep, Reload };

struct StreamPosition {
  // Frames written but not yet heard, at monotonic time `nanoseconds`.
  std::int64_t queuedFrames = 0;
  std::int64_t nanoseconds = 0;
};

class AlsaOutput {
 public:
  AlsaOutput() = default;
  ~AlsaOutput();
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  // Opens `device` ("default" or what AUDIODEV names). Reload first drops alsa-lib's
  // cached configuration, which may still describe an audio server that has gone.
  // Returns 0 or a negative errno.
  int Open(const char* device, ConfigReload reload);
  void Close();
  bool IsOpen() const { return pcm_ != nullptr; }

  std::int64_t PeriodFrames() const { return periodFrames_; }
  std::int64_t BufferFrames() const { return bufferFrames_; }

  // Frames the stream takes now, or a negative errno.
  std::int64_t Available();
  // Frames written (maybe fewer than asked), or a negative errno; -EAGAIN when full.
  std::int64_t Write(const std::int16_t* samples, std::int64_t frames);
  // After an underrun or a suspend; 0 or a negative errno.
  int Recover(int error);
  // Holds the stream where it is, so that it costs nothing while there is nothing to
  // play, and lets it go on; 0 or a negative errno (a device that cannot pause).
  int Pause();
  // For a device that cannot pause: drops what the stream holds and leaves it ready,
  // not running, until the next write fills it. 0 or a negative errno.
  int Stop();
  int Resume();
  // 0, or a negative errno when the stream cannot say where it is.
  int Measure(StreamPosition& position);

  // Descriptors to poll for room in the buffer; returns how many were filled.
  int PollDescriptors(pollfd* descriptors, int capacity);
  // Whether the polled descriptors say the stream wants attention.
  bool Ready(pollfd* descriptors, int count);

 private:
  _snd_pcm* pcm_ = nullptr;
  std::int64_t periodFrames_ = 0;
  std::int64_t bufferFrames_ = 0;
};

// What the environment variable AUDIODEV names, or "default".
const char* AudioDeviceName();

}  // namespace klaviatura
