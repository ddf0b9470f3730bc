// Any byte stream, split anywhere with gaps below the Esc delay, gives only valid keys
// and the same keys as when it comes in one piece. The first bytes choose the pieces.
#include <cstdlib>

#include "console/keyboard/key_decoder_pieces.h"
#include "console/keyboard/pc_key_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klaviatura;
  std::size_t pieceCount = size > 0 ? data[0] % 16u : 0;
  std::vector<DecodePiece> pieces;
  for (std::size_t i = 0; i < pieceCount && 2 * i + 2 < size; ++i) {
    pieces.push_back({1 + data[2 * i + 1] % 16u, data[2 * i + 2] % kDefaultEscapeDelayMs});
  }
  std::size_t skip = std::min(size, 1 + 2 * pieces.size());
  std::string_view bytes(reinterpret_cast<const char*>(data) + skip, size - skip);
  std::vector<KeyString> whole = DecodeInPieces(bytes, {});
  for (const KeyString& key : whole) {
    if (!IsValidKeyString(key)) std::abort();
  }
  if (DecodeInPieces(bytes, pieces) != whole) std::abort();
  return 0;
}
