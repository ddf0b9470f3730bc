/*
 * A ring in which first_ marks the oldest key and size_ counts the used slots from there, wrapping
 * past the end.
 */
#include "console/keyboard/type_ahead_queue.h"

#include <algorithm>

namespace klaviatura {

TypeAheadQueue::TypeAheadQueue(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

bool TypeAheadQueue::Push(const KeyString& key) {
  if (size_ == slots_.size()) return false;
  // With 4 slots, first_ 3 and size_ 2, the key goes into slot 5 % 4 = 1.
  StoredKey& slot = slots_[(first_ + size_) % slots_.size()];
  slot.code = static_cast<std::uint8_t>(key.FirstCode());
  slot.extendedCode = key.Length() > 1 ? static_cast<std::uint8_t>(key.CodeAt(1)) : 0;
  ++size_;
  return true;
}

KeyString TypeAheadQueue::Pop() {
  if (size_ == 0) return {};
  const StoredKey slot = slots_[first_];
  first_ = (first_ + 1) % slots_.size();
  --size_;
  // Code 0 marks an extended key; otherwise the second byte is ignored.
  return slot.code != 0 ? Cp866Text::FromCode(slot.code) : ExtendedKey(slot.extendedCode);
}

}  // namespace klaviatura
