#include "app/early_keys.h"

#include <utility>

namespace klaviatura {

EarlyKeysFirst::EarlyKeysFirst(std::string_view bytes, KeyDecoderSettings settings, KeySource& rest)
    : rest_(rest) {
  KeyDecoder decoder(std::move(settings));
  early_ = decoder.Feed(bytes, KeyTime{});
  // They all came before the keyboard's first byte: whatever waits on time is settled.
  const KeyTime settled = KeyTime{} + decoder.LongestHold() + std::chrono::milliseconds(1);
  for (KeyString& key : decoder.Expire(settled)) early_.push_back(std::move(key));
}

KeyString EarlyKeysFirst::NextKey() {
  if (next_ < early_.size()) return early_[next_++];
  return rest_.NextKey();
}

}  // namespace klaviatura
