// InputCharset: how the bytes of one character the terminal's keyboard sends, in the
// terminal's character set, become a Unicode character. The key decoder hands it every
// byte from 0x80 up (and the bytes that follow while a character goes on); ASCII never
// reaches it, as every character set a terminal uses here keeps ASCII as it is. The
// decoder then turns the character into its code page 866 key.
//
// UTF-8 is built in; a locale with another character set (KOI8-R, ISO-8859-5, CP866)
// plugs in its own converter (for instance one over iconv), given to the decoder
// through KeyDecoderSettings.
#pragma once

#include <cstdint>
#include <memory>

namespace klaviatura {

enum class CharsetStep : std::uint8_t {
  kMore,       // the character goes on: give the next byte
  kCharacter,  // the character is complete: `character` holds it
  kInvalid,    // the bytes so far, this one included, make no character: all dropped
  kBrokenOff,  // the character broke off before this byte: the bytes before it are
               // dropped, and this byte must be taken afresh (it may be ASCII)
};

struct CharsetResult {
  CharsetStep step = CharsetStep::kInvalid;
  char32_t character = 0;
};

class InputCharset {
 public:
  virtual ~InputCharset() = default;
  // The next byte of a character; the first one is 0x80 or above.
  virtual CharsetResult Add(unsigned char byte) = 0;
  // Forgets a character begun and not finished (its bytes stopped coming).
  virtual void Reset() = 0;
};

// The terminal's keyboard speaks UTF-8: overlong forms, surrogates and code points
// above U+10FFFF are invalid.
std::unique_ptr<InputCharset> MakeUtf8InputCharset();

}  // namespace klaviatura
