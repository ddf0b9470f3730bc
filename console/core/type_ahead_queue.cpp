/*
 * Packs a key into two bytes on Push and rebuilds it on Pop, where code 0 tells an extended key
 * from a character.
 */
#include "console/core/type_ahead_queue.h"

#include <algorithm>

namespace klaviatura {

// Capacity 0 becomes 1, so one key always fits.
TypeAheadQueue::TypeAheadQueue(std::size_t capacity)
    : capacity_(std::clamp<std::size_t>(capacity, 1, kTypeAheadCapacity)) {}

bool TypeAheadQueue::Push(const KeyString& key) {
  if (ring_.Size() == capacity_) return false;
  ring_.Push({static_cast<std::uint8_t>(key.FirstCode()),
              static_cast<std::uint8_t>(key.Length() > 1 ? key.CodeAt(1) : 0)});
  return true;
}

KeyString TypeAheadQueue::Pop() {
  if (ring_.Empty()) return {};
  const StoredKey key = ring_.Pop();
  return key.code != 0 ? Cp866Text::FromCode(key.code) : ExtendedKey(key.extendedCode);
}

}  // namespace klaviatura
