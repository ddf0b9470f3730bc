// Keys typed while the terminal session asked the terminal its questions at start:
// the session read them amid the answers, so they come first, decoded as the
// keyboard would have, then every key of the keyboard itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "console/core/key_decoder.h"
#include "console/core/key_source.h"

namespace klaviatura {

class EarlyKeysFirst final : public KeySource {
 public:
  // `bytes` as the terminal sent them, decoded with `settings`; `rest` outlives this.
  EarlyKeysFirst(std::string_view bytes, KeyDecoderSettings settings, KeySource& rest);

  KeyString NextKey() override;
  void StopReading() override { rest_.StopReading(); }

 private:
  std::vector<KeyString> early_;
  std::size_t next_ = 0;
  KeySource& rest_;
};

}  // namespace klaviatura
