// Decoding a byte stream in pieces with time gaps between them, as reads from a
// terminal arrive: shared by the split tests and the fuzz target, which check that
// the pieces give the same keys as the whole stream at once, and that timing cannot
// leave the decoder deaf.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "console/core/key_decoder.h"

namespace klaviatura {

struct DecodePiece {
  std::size_t length = 0;
  std::chrono::milliseconds gap{0};  // time since the previous piece
};

// Feeds the pieces (the bytes they leave over go last), then lets all time pass. A
// CR LF pair is never pulled apart in time: a terminal sends it in one write, and
// an LF that comes later is another key.
inline std::vector<KeyString> DecodeInPieces(
    std::string_view bytes, const std::vector<DecodePiece>& pieces,
    std::chrono::milliseconds escapeDelay = kDefaultEscapeDelay) {
  KeyDecoder decoder(escapeDelay);
  std::vector<KeyString> keys;
  auto take = [&keys](std::vector<KeyString> more) {
    keys.insert(keys.end(), more.begin(), more.end());
  };
  KeyTime now{};
  bool lastWasCarriageReturn = false;
  for (const DecodePiece& piece : pieces) {
    if (bytes.empty()) break;  // a gap with no bytes after it would add to the next one
    if (!(lastWasCarriageReturn && bytes.front() == '\n')) now += piece.gap;
    std::size_t length = piece.length < bytes.size() ? piece.length : bytes.size();
    take(decoder.Feed(bytes.substr(0, length), now));
    lastWasCarriageReturn = length > 0 && bytes[length - 1] == '\r';
    bytes.remove_prefix(length);
  }
  take(decoder.Feed(bytes, now));
  if (std::optional<KeyTime> deadline = decoder.Deadline()) take(decoder.Expire(*deadline));
  return keys;
}

}  // namespace klaviatura
