// KeyString: what PollKey returns. Empty when no key was waiting; one character (its
// code page 866 code, 1..255) for a key that produces a character; two characters,
// code 0 and the key's extended code, for a key that produces none.
#pragma once

#include "base/cp866_text.h"

namespace klaviatura {

using KeyString = Cp866Text;

// The two-character key string of a key that produces no character.
inline KeyString ExtendedKey(int extendedCode) {
  return Cp866Text::FromCode(0) + Cp866Text::FromCode(extendedCode);
}

}  // namespace klaviatura
