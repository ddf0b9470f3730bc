#include "sound/backends/audio_loop.h"

#include <poll.h>

#include <algorithm>
#include <array>

#include "base/monotonic_time.h"
#include "base/system_time.h"

namespace klaviatura {
namespace {

void HandleEvents(SpeakerEventQueue& queue, SpeakerEngine& engine, AudioLoopWaiter& waiter) {
  if (queue.TakeLoss()) engine.EventsLost();
  SpeakerEvent event;
  while (queue.Pop(event)) {
    const MonotonicTime now = waiter.Now();
    switch (event.kind) {
      case SpeakerEvent::Kind::BeginRun:
        engine.BeginRun(event.tick, event.tickAt, now);
        break;
      case SpeakerEvent::Kind::Sound:
        engine.Sound(event.tick, event.durationTicks, event.hz, now);
        break;
      case SpeakerEvent::Kind::Cut:
        engine.Cut(event.tick, now);
        break;
    }
  }
}

}  // namespace

MonotonicTime PollingWaiter::Now() { return MonotonicClock::now(); }

bool PollingWaiter::Sleep(MonotonicTime wake, AudioDevice* device) {
  std::array<pollfd, 8> descriptors{};
  descriptors[0] = {queue_.WakeDescriptor(), POLLIN, 0};
  int count = 1;
  if (device != nullptr) {
    count += std::clamp(
        device->WakeDescriptors(descriptors.data() + 1, static_cast<int>(descriptors.size()) - 1),
        0, static_cast<int>(descriptors.size()) - 1);
  }
  timespec timeout{};
  timespec* limit = nullptr;
  if (wake != SpeakerEngine::kNever) {
    timeout = TimespecOf(std::max(wake - Now(), Nanoseconds(0)));
    limit = &timeout;
  }
  if (ppoll(descriptors.data(), static_cast<nfds_t>(count), limit, nullptr) <= 0) return false;
  if (count > 1) device->TakeWake(descriptors.data() + 1, count - 1);
  return descriptors[0].revents != 0;
}

void RunAudioLoop(const AudioLoop& loop) {
  SpeakerEngine& engine = loop.engine;
  // Events are looked for only when the queue woke the thread: it does so whenever
  // an event arrives in an empty queue, so an event pushed after the wait ended
  // wakes the next wait at once. The program's end wakes it too: the player's last
  // word (the cut of StopTunes, as a rule) is taken before the ending begins, and the
  // wake is cleared, so that the ending sleeps between its looks.
  bool woken = true;
  while (true) {
    if (woken) {
      loop.queue.ClearWake();
      const bool stopping = loop.stopping.load();
      HandleEvents(loop.queue, engine, loop.waiter);
      if (stopping && !engine.Ending()) engine.End(loop.waiter.Now());
    }
    const MonotonicTime wake = engine.Step(loop.waiter.Now());
    if (loop.stepped) loop.stepped(engine);
    if (engine.Ended()) return;
    woken = loop.waiter.Sleep(wake, engine.AwaitingRoom() ? &loop.device : nullptr);
  }
}

}  // namespace klaviatura
