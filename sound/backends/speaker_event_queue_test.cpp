/*
 * Overfills the queue from a single thread, then checks what survives, in which order, and that
 * the loss is reported once.
 */
#include "sound/backends/speaker_event_queue.h"

#include <gtest/gtest.h>

namespace klaviatura {
namespace {

TEST(SpeakerEventQueue, KeepsOrderAndReportsWhatAFullRingDropped) {
  SpeakerEventQueue queue;
  const auto capacity = static_cast<Tick>(SpeakerEventQueue::kCapacity);
  // With a capacity of 1024, ticks 0 to 1023 are kept and 1024 to 1028 dropped: the newest events
  // are lost.
  for (Tick tick = 0; tick < capacity + 5; ++tick)
    queue.Push({SpeakerEvent::Kind::Sound, tick, 1, 440, {}});
  EXPECT_TRUE(queue.TakeLoss());
  EXPECT_FALSE(queue.TakeLoss());
  SpeakerEvent event;
  for (Tick tick = 0; tick < capacity; ++tick) {
    ASSERT_TRUE(queue.Pop(event));
    ASSERT_EQ(event.tick, tick);
  }
  EXPECT_FALSE(queue.Pop(event));
  // Room again once read.
  queue.Push({SpeakerEvent::Kind::Cut, 7, 0, 0, {}});
  ASSERT_TRUE(queue.Pop(event));
  EXPECT_EQ(event.kind, SpeakerEvent::Kind::Cut);
  EXPECT_FALSE(queue.TakeLoss());
}

}  // namespace
}  // namespace klaviatura
