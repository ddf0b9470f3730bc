// The audio device as the speaker's engine sees it: one playback stream of 48 kHz
// mono signed 16-bit samples, non-blocking. ALSA is one implementation; a simulated
// device in virtual time is another, for the tests. Every call reports failure as a
// negative errno and decides nothing; a call that counts frames says its failure as a
// negative count, Frames(-errno) (FramesError, ErrorOf).
//
// Opening and closing may block for ever inside a sound server's library (a frozen
// server, one without a session manager): the engine never makes those calls itself
// but asks a DeviceWorker to make them away from its thread.
//
// The audio thread sleeps between its steps; a device may wake it when it has room
// through descriptors of its own (ALSA's poll descriptors; a backend whose sound
// library calls back from a thread of its own signals an eventfd it owns). A device
// without any is woken by time alone.
#pragma once

#include <poll.h>

#include <cstdint>

#include "base/monotonic_time.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

enum class ConfigReload { Keep, Reload };

// A failed count of frames: the negative errno `error` as a negative count, and back.
constexpr Frames FramesError(int error) { return Frames(error); }
constexpr int ErrorOf(Frames failed) { return static_cast<int>(failed.Count()); }

// What the device says of itself at one instant.
struct DeviceStatus {
  // The monotonic time the status stands for.
  MonotonicTime time{};
  // Frames written but not yet heard, by the device's own account. A sound server's
  // plugin may say 0 here for a stream that is far from empty.
  Frames delayFrames;
  // Frames the stream takes now.
  Frames availableFrames;
  bool running = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens and prepares the stream; nothing sounds until frames are written. Reload
  // first drops cached configuration that may describe a sound server that has
  // gone. 0 or a negative errno. Either may block: only a DeviceWorker calls them.
  virtual int Open(ConfigReload reload) = 0;
  virtual void Close() = 0;

  virtual Frames PeriodFrames() const = 0;
  virtual Frames BufferFrames() const = 0;

  // Frames the stream takes now, or a negative errno (-EPIPE after an underrun).
  virtual Frames Available() = 0;
  // Frames written of the `frames` at `samples` (maybe fewer), or a negative errno;
  // -EAGAIN when full. The stream starts once its buffer is full.
  virtual Frames Write(const std::int16_t* samples, Frames frames) = 0;
  // After an underrun or a suspend: the stream is ready again and starts with the
  // next full buffer. 0 or a negative errno.
  virtual int Recover(int error) = 0;
  // Holds the stream where it is, or, where it cannot pause, drops what it holds and
  // leaves it ready; 0 or a negative errno.
  virtual int Pause() = 0;
  // Lets a paused stream go on; 0 or a negative errno.
  virtual int Resume() = 0;
  virtual int Status(DeviceStatus& status) = 0;

  // Descriptors whose readiness (as each one's `events` say) means the stream may
  // have room; returns how many were filled, at most `capacity`. Asked only while
  // the device is the engine's, and only when the engine awaits room.
  virtual int WakeDescriptors(pollfd* /*descriptors*/, int /*capacity*/) { return 0; }
  // Takes what the polled descriptors said, once a wait on them ended (a plugin's
  // descriptors stay ready until asked).
  virtual void TakeWake(pollfd* /*descriptors*/, int /*count*/) {}
  // Whether the room comes only in steps that the descriptors signal, each as the
  // device takes a cycle's worth at once (a stream written from its library's process
  // callback), rather than growing at the sample rate: the engine then waits for the
  // signal whenever the stream has no room for a period, not for a time reckoned from
  // the sample rate, which would wake it at a phase of its own against the cycles.
  virtual bool SignalsEachRoom() const { return false; }
};

// Makes the device's calls that may block (Open, Close) one at a time, away from the
// engine's thread, and tells the engine how they went when it asks. While the worker
// is Busy the device is not the engine's; once it says Opened, the device is the
// engine's alone until the engine hands it back with BeginClose.
class DeviceWorker {
 public:
  enum class Report {
    // Nothing under way; the last open, if any, came to nothing or was closed.
    Idle,
    // An open or a close is under way, or an abandoned open has not come back.
    Busy,
    Opened,
    // The last open failed; as Idle otherwise.
    Failed,
  };

  virtual ~DeviceWorker() = default;

  // Begins to open the device; only when the worker is Idle or Failed.
  virtual void BeginOpen(ConfigReload reload) = 0;
  // Begins to close the device the engine holds; only when the worker said Opened.
  virtual void BeginClose() = 0;
  // The engine waits no longer for the open under way: the worker goes on alone,
  // closes whatever it opens, and stays Busy until it has come back.
  virtual void Abandon() = 0;
  virtual Report Poll() = 0;
};

}  // namespace klaviatura
