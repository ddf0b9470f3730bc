// The audio device as the speaker's engine sees it: one playback stream of 48 kHz
// mono signed 16-bit samples, non-blocking. ALSA is one implementation; a simulated
// device in virtual time is another, for the tests. Every call reports failure as a
// negative errno and decides nothing.
#pragma once

#include <cstdint>

namespace klaviatura {

enum class ConfigReload { Keep, Reload };

// What the device says of itself at one instant.
struct DeviceStatus {
  // The monotonic time the status stands for, in nanoseconds.
  std::int64_t nanoseconds = 0;
  // Frames written but not yet heard, by the device's own account. A sound server's
  // plugin may say 0 here for a stream that is far from empty.
  std::int64_t delayFrames = 0;
  // Frames the stream takes now.
  std::int64_t availableFrames = 0;
  bool running = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens and prepares the stream; nothing sounds until frames are written. Reload
  // first drops cached configuration that may describe a sound server that has
  // gone. 0 or a negative errno.
  virtual int Open(ConfigReload reload) = 0;
  virtual void Close() = 0;

  virtual std::int64_t PeriodFrames() const = 0;
  virtual std::int64_t BufferFrames() const = 0;

  // Frames the stream takes now, or a negative errno (-EPIPE after an underrun).
  virtual std::int64_t Available() = 0;
  // Frames written (maybe fewer than asked), or a negative errno; -EAGAIN when full.
  // The stream starts once its buffer is full.
  virtual std::int64_t Write(const std::int16_t* samples, std::int64_t frames) = 0;
  // After an underrun or a suspend: the stream is ready again and starts with the
  // next full buffer. 0 or a negative errno.
  virtual int Recover(int error) = 0;
  // Holds the stream where it is, or, where it cannot pause, drops what it holds and
  // leaves it ready; 0 or a negative errno.
  virtual int Pause() = 0;
  // Lets a paused stream go on; 0 or a negative errno.
  virtual int Resume() = 0;
  virtual int Status(DeviceStatus& status) = 0;
};

}  // namespace klaviatura
