#include "base/fixed_ring.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

namespace klaviatura {
namespace {

// The ring against a deque as its model, through long random mixes of every
// operation, so that the wrap of head and size at every position is crossed many
// times from both ends.
TEST(FixedRing, BehavesAsABoundedDequeAcrossEveryWrap) {
  constexpr std::size_t kCapacity = 5;
  struct Mix {
    const char* name;
    int pushWeight;  // out of 10; the rest pops from the front or the back
  };
  const Mix mixes[] = {{"mostly pushing", 8}, {"balanced", 5}, {"mostly popping", 3}};
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    FixedRing<int, kCapacity> ring;
    std::deque<int> model;
    std::mt19937 random(7);
    for (int step = 0; step < 5000; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int choice = static_cast<int>(random() % 10);
      if (choice < mix.pushWeight) {
        if (model.size() < kCapacity) {
          ring.Push(step);
          model.push_back(step);
        }
      } else if (!model.empty() && choice % 2 == 0) {
        ASSERT_EQ(ring.Pop(), model.front());
        model.pop_front();
      } else if (!model.empty()) {
        ring.PopBack();
        model.pop_back();
      }
      if (step % 997 == 0) {
        ring.Clear();
        model.clear();
      }
      ASSERT_EQ(ring.Size(), model.size());
      ASSERT_EQ(ring.Empty(), model.empty());
      ASSERT_EQ(ring.Full(), model.size() == kCapacity);
      for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(ring.At(i), model[i]);
      if (!model.empty()) {
        ASSERT_EQ(ring.Front(), model.front());
        ASSERT_EQ(ring.Back(), model.back());
      }
    }
  }
}

TEST(FixedRing, ChangesThroughReferencesStayInPlace) {
  FixedRing<int, 3> ring;
  for (int value : {1, 2, 3}) ring.Push(value);
  ring.Pop();
  ring.Push(4);  // wraps to the first slot
  ring.Back() = 40;
  ring.Front() = 20;
  ring.At(1) = 30;
  EXPECT_EQ(ring.Pop(), 20);
  EXPECT_EQ(ring.Pop(), 30);
  EXPECT_EQ(ring.Pop(), 40);
  EXPECT_TRUE(ring.Empty());
}

}  // namespace
}  // namespace klaviatura
