// What decoded keys pass through on their way from the terminal to the type-ahead
// queue: it gives the key to keep, or nothing to drop it (a key it acted on itself).
#pragma once

#include <optional>

#include "console/key_string.h"
#include "console/keyboard/decoded_key.h"

namespace klaviatura {

class KeyFilter {
 public:
  virtual ~KeyFilter() = default;
  virtual std::optional<KeyString> Filter(const DecodedKey& key) = 0;
};

}  // namespace klaviatura
