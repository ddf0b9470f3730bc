// TypeAheadQueue: the keys typed and not yet taken, oldest first, in a ring of fixed
// capacity allocated once: a flood of input never makes it grow. When it is full a
// further key is refused, as the PC's keyboard buffer refused keys, and the caller
// answers with the bell.
//
// A key is kept in two bytes: its character, or 0 and its extended code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/key_string.h"

namespace klaviatura {

// Many thousands: a burst of 10,000 keys typed while a tune plays still fits.
inline constexpr std::size_t kTypeAheadCapacity = 16384;

class TypeAheadQueue {
 public:
  explicit TypeAheadQueue(std::size_t capacity = kTypeAheadCapacity);

  // False when the queue is full and the key was refused. `key` is a valid key.
  bool Push(const KeyString& key);
  // The oldest key, or the empty key when none waits.
  KeyString Pop();

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return slots_.size(); }
  bool Empty() const { return size_ == 0; }

 private:
  struct StoredKey {
    std::uint8_t code = 0;
    std::uint8_t extendedCode = 0;
  };

  std::vector<StoredKey> slots_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace klaviatura
