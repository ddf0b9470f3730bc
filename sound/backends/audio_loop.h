// The audio thread's loop, one for the program and its tests: it hands the speaker's
// events and the present time to the engine, steps it, and sleeps until the time
// the engine asks for, an event's arrival, or (when the engine awaits room) the
// device's own wake. At the end it steps the engine through its ending (what is to
// sound is let be heard, the device is closed), within the engine's deadlines, and
// returns.
//
// What the loop waits with is an AudioLoopWaiter: the program's sleeps in ppoll on
// the event queue's descriptor and the device's; the tests' moves virtual time and
// delivers their events, so the same loop runs in both.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "sound/backends/speaker_event_queue.h"
#include "sound/core/audio_device.h"
#include "sound/core/speaker_engine.h"
#include "sound/core/stream_time.h"

namespace klaviatura {

class AudioLoopWaiter {
 public:
  virtual ~AudioLoopWaiter() = default;
  // The present, on the clock the events' times are on.
  virtual MonotonicTime Now() = 0;
  // Sleeps until `wake` (for ever with SpeakerEngine::kNever), an event's arrival in
  // the queue, or, when `device` is given, the device's wake; returns whether the
  // queue woke it.
  virtual bool Sleep(MonotonicTime wake, AudioDevice* device) = 0;
};

// The program's waiter: the monotonic clock and ppoll.
class PollingWaiter final : public AudioLoopWaiter {
 public:
  explicit PollingWaiter(const SpeakerEventQueue& queue) : queue_(queue) {}
  MonotonicTime Now() override;
  bool Sleep(MonotonicTime wake, AudioDevice* device) override;

 private:
  const SpeakerEventQueue& queue_;
};

struct AudioLoop {
  SpeakerEventQueue& queue;
  SpeakerEngine& engine;
  AudioDevice& device;
  AudioLoopWaiter& waiter;
  // Set by the program's end; the queue is woken after it is set.
  const std::atomic<bool>& stopping;
  // Called after every step, with the engine as it stands (for what the speaker
  // shows of it to other threads); may be empty.
  std::function<void(const SpeakerEngine&)> stepped;
};

// Runs until the program's end and the engine's ending are over.
void RunAudioLoop(const AudioLoop& loop);

}  // namespace klaviatura
