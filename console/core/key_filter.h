// KeyFilter: a step between the key decoder and the type-ahead queue. Every decoded
// key passes through it, in order, before it waits for the trainer; the filter may
// give another key in its place or hold it back. Without a filter keys go to the
// queue as decoded. A keyboard layout of the program's own (switched by a key that
// never reaches the trainer) is such a filter.
//
// The filter runs where the keys are collected, on the keyboard reader's thread,
// with the collector's lock held: it must not block and must not call back into the
// key source.
#pragma once

#include <optional>

#include "console/core/decoded_key.h"
#include "console/core/key_string.h"

namespace klaviatura {

class KeyFilter {
 public:
  virtual ~KeyFilter() = default;
  // The key to queue for `key`, or nothing to hold it back. What it gives must be a
  // valid key (IsValidKeyString). It sees every decoded event, also those that give
  // the trainer nothing of themselves (an empty `key.key`: a modifier alone, a key
  // whose character code page 866 lacks but whose place is known).
  virtual std::optional<KeyString> Filter(const DecodedKey& key) = 0;
};

}  // namespace klaviatura
