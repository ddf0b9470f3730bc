// TypeAheadQueue: the keys typed and not yet taken, oldest first, in the program's
// fixed ring: a flood of input never makes it grow or allocate. When it is full a
// further key is refused, as the PC's keyboard buffer refused keys, and the caller
// answers with the bell.
//
// A key is kept in two bytes: its character, or 0 and its extended code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/fixed_ring.h"
#include "console/core/key_string.h"

namespace klaviatura {

// Many thousands: a burst of 10,000 keys typed while a tune plays still fits.
inline constexpr std::size_t kTypeAheadCapacity = 16384;

class TypeAheadQueue {
 public:
  // A smaller capacity than the ring's, for tests of a full queue.
  explicit TypeAheadQueue(std::size_t capacity = kTypeAheadCapacity);

  // False when the queue is full and the key was refused. `key` is a valid key.
  bool Push(const KeyString& key);
  // The oldest key, or the empty key when none waits.
  KeyString Pop();
  void Clear() { ring_.Clear(); }

  std::size_t Size() const { return ring_.Size(); }
  bool Empty() const { return ring_.Empty(); }

 private:
  struct StoredKey {
    std::uint8_t code = 0;
    std::uint8_t extendedCode = 0;
  };

  FixedRing<StoredKey, kTypeAheadCapacity> ring_;
  std::size_t capacity_;
};

}  // namespace klaviatura
