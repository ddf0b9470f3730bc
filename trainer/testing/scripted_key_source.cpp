/*
 * Moves keys from the waiting queue to the taken list in script order, so a key's index stays the
 * same throughout.
 */
#include "trainer/testing/scripted_key_source.h"

#include <algorithm>

namespace klaviatura::testing {

std::size_t ScriptedKeySource::Press(const KeyString& key, Tick arrival) {
  if (!waiting_.empty()) arrival = std::max(arrival, waiting_.back().arrival);
  waiting_.push_back(TakenKey{key, arrival, 0});
  return ScriptLength() - 1;
}

KeyString ScriptedKeySource::NextKey() {
  if (waiting_.empty()) throw InputExhausted{};
  if (waiting_.front().arrival > clock_.Now()) {
    ++emptyPolls_;
    clock_.WaitUntil(waiting_.front().arrival);
    return KeyString();
  }
  // Runs before the key is moved, so the number taken so far is the index of this key.
  if (beforeTake_) beforeTake_(taken_.size());
  TakenKey key = std::move(waiting_.front());
  waiting_.pop_front();
  key.taken = clock_.Now();
  taken_.push_back(key);
  return taken_.back().key;
}

}  // namespace klaviatura::testing
