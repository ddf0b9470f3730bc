// Any byte stream gives only valid keys, and:
//   - split anywhere with gaps below the Esc delay, the same keys as in one piece;
//   - split anywhere with any gaps (milliseconds up to seconds), then left alone for
//     longer than the decoder ever holds bytes back, an Esc typed next reads as Esc:
//     no input leaves the keyboard deaf;
//   - every decoded event through the built-in layout switch (F9 or Right Ctrl) gives
//     only valid keys, and never the switch key itself.
// The first bytes choose the pieces.
#include <cstdlib>

#include "console/core/key_decoder_pieces.h"
#include "console/core/layout_switch.h"
#include "console/core/pc_key_codes.h"

namespace {

using namespace klaviatura;

void ExpectValid(const std::vector<KeyString>& keys) {
  for (const KeyString& key : keys) {
    if (!IsValidKeyString(key)) std::abort();
  }
}

// A gap byte as time: below 128 up to 127 ms (the Esc delay and the sequence gap), from
// 128 up to 12.7 s (the paste's time cap).
std::chrono::milliseconds WideGap(std::uint8_t gap) {
  return std::chrono::milliseconds((gap & 0x80u) != 0 ? (gap & 0x7F) * 100 : gap);
}

void EscReadsAsEscAfterAnyInput(std::string_view bytes, const std::vector<DecodePiece>& pieces,
                                const std::vector<std::uint8_t>& gaps) {
  KeyDecoder decoder;
  KeyTime now{};
  for (std::size_t i = 0; i < pieces.size() && !bytes.empty(); ++i) {
    now += WideGap(gaps[i]);
    std::size_t length = std::min(pieces[i].length, bytes.size());
    ExpectValid(decoder.Feed(bytes.substr(0, length), now));
    bytes.remove_prefix(length);
  }
  ExpectValid(decoder.Feed(bytes, now));
  now += decoder.LongestHold() + std::chrono::milliseconds(1);
  ExpectValid(decoder.Expire(now));
  if (!decoder.Feed("\x1b", now).empty()) std::abort();
  if (decoder.Expire(now + decoder.EscapeDelay()) != std::vector{Cp866Text::FromCode(27)})
    std::abort();
}

void ThroughTheLayoutSwitch(std::string_view bytes, SwitchKey switchKey) {
  KeyDecoder decoder;
  std::vector<DecodedKey> decoded = decoder.FeedDecoded(bytes, KeyTime{});
  for (DecodedKey& key :
       decoder.ExpireDecoded(KeyTime{} + decoder.LongestHold() + std::chrono::milliseconds(1)))
    decoded.push_back(key);
  LayoutSwitch layoutSwitch(switchKey);
  for (const DecodedKey& key : decoded) {
    const std::optional<KeyString> given = layoutSwitch.Filter(key);
    if (given && (!IsValidKeyString(*given) || IsSwitchKeyPress(switchKey, DecodedKey{*given})))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pieceCount = size > 0 ? data[0] % 16u : 0;
  std::vector<DecodePiece> pieces;
  std::vector<std::uint8_t> gaps;
  for (std::size_t i = 0; i < pieceCount && 2 * i + 2 < size; ++i) {
    pieces.push_back({1 + data[2 * i + 1] % 16u,
                      std::chrono::milliseconds(data[2 * i + 2] % kDefaultEscapeDelay.count())});
    gaps.push_back(data[2 * i + 2]);
  }
  std::size_t skip = std::min(size, 1 + 2 * pieces.size());
  std::string_view bytes(reinterpret_cast<const char*>(data) + skip, size - skip);
  std::vector<KeyString> whole = DecodeInPieces(bytes, {});
  ExpectValid(whole);
  if (DecodeInPieces(bytes, pieces) != whole) std::abort();
  EscReadsAsEscAfterAnyInput(bytes, pieces, gaps);
  ThroughTheLayoutSwitch(bytes, kFunctionSwitchKey);
  ThroughTheLayoutSwitch(bytes, kRightCtrlSwitchKey);
  return 0;
}
