/*
 * Passes events between threads through a mutex-guarded ring, with an eventfd counter as the
 * wake-up signal.
 */
#include "sound/backends/speaker_event_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace klaviatura {

SpeakerEventQueue::SpeakerEventQueue() : wakeDescriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SpeakerEventQueue::~SpeakerEventQueue() {
  if (wakeDescriptor_ >= 0) close(wakeDescriptor_);
}

void SpeakerEventQueue::Push(const SpeakerEvent& event) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    if (events_.Full()) {
      lost_ = true;
      return;
    }
    wasEmpty = events_.Empty();
    events_.Push(event);
  }
  // Only the first event into an empty ring signals; later ones are found by the reader, which
  // pops until empty.
  if (wasEmpty) Wake();
}

void SpeakerEventQueue::Wake() {
  if (wakeDescriptor_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter or a failure leaves the reader awake or woken by its time-out.
  [[maybe_unused]] const ssize_t written = write(wakeDescriptor_, &one, sizeof one);
}

// One read resets the counter to zero however many wakes added up, and returns at once if there
// were none. Clearing after the pops instead could erase the signal of an event pushed in between.
void SpeakerEventQueue::ClearWake() {
  if (wakeDescriptor_ < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(wakeDescriptor_, &count, sizeof count);
}

bool SpeakerEventQueue::Pop(SpeakerEvent& event) {
  std::lock_guard lock(mutex_);
  if (events_.Empty()) return false;
  event = events_.Pop();
  return true;
}

bool SpeakerEventQueue::TakeLoss() {
  std::lock_guard lock(mutex_);
  const bool lost = lost_;
  lost_ = false;
  return lost;
}

}  // namespace klaviatura
