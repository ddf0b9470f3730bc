// What the program's thread tells the audio thread: the speaker's calls, handed over
// through a small fixed ring under a lock that is held only to copy one event.
//
// Push never waits for the audio thread and never allocates; when the ring is full
// the event is dropped and the loss is reported to the reader, which then silences
// the run rather than play it wrongly. A readable eventfd (WakeDescriptor) tells the
// reader that events wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/fixed_ring.h"
#include "base/monotonic_time.h"
#include "sound/core/tick_clock.h"

namespace klaviatura {

struct SpeakerEvent {
  enum class Kind : std::uint8_t { BeginRun, Sound, Cut };
  Kind kind = Kind::Sound;
  Tick tick = 0;
  Tick durationTicks = 0;
  std::uint16_t hz = 0;
  // BeginRun: the monotonic time of `tick`.
  MonotonicTime tickAt{};
};

class SpeakerEventQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;

  SpeakerEventQueue();
  ~SpeakerEventQueue();
  SpeakerEventQueue(const SpeakerEventQueue&) = delete;
  SpeakerEventQueue& operator=(const SpeakerEventQueue&) = delete;

  void Push(const SpeakerEvent& event);

  // Reader side. Clear the wake-up first, then pop until empty.
  void ClearWake();
  bool Pop(SpeakerEvent& event);
  // Whether events were dropped since the last call.
  bool TakeLoss();
  // Wakes the reader without an event (to make it stop).
  void Wake();
  int WakeDescriptor() const { return wakeDescriptor_; }

 private:
  std::mutex mutex_;
  FixedRing<SpeakerEvent, kCapacity> events_;
  bool lost_ = false;
  int wakeDescriptor_;
};

}  // namespace klaviatura
