/*
 * Decodes UTF-8 a byte at a time: a lead byte sets how many continuations must follow and the
 * smallest code point that length may carry, and each continuation adds six bits. The range check
 * waits for the last byte, so a bad three-byte form is reported only there.
 */
#include "console/core/input_charset.h"

namespace klaviatura {

namespace {

class Utf8InputCharset final : public InputCharset {
 public:
  CharsetResult Add(unsigned char byte) override {
    if (continuationsLeft_ == 0) return Start(byte);
    if ((byte & 0xC0u) != 0x80u) {
      Reset();
      return {CharsetStep::kBrokenOff, 0};
    }
    // E2 82 AC grows from 0x2 to 0x82 to 0x20AC, the euro sign.
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--continuationsLeft_ > 0) return {CharsetStep::kMore, 0};
    const bool valid = codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF &&
                       (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
    if (!valid) return {CharsetStep::kInvalid, 0};
    return {CharsetStep::kCharacter, codePoint_};
  }

  void Reset() override { continuationsLeft_ = 0; }

 private:
  CharsetResult Start(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF4) {
      Begin(3, byte & 0x07u, 0x10000);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      Begin(2, byte & 0x0Fu, 0x800);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      // C0 and C1 are no leads: with one continuation they reach at most 0x7F, which is overlong.
      Begin(1, byte & 0x1Fu, 0x80);
    } else {
      // A continuation byte with no start, or a byte no UTF-8 character starts with.
      return {CharsetStep::kInvalid, 0};
    }
    return {CharsetStep::kMore, 0};
  }

  void Begin(int continuations, char32_t leadBits, char32_t smallest) {
    continuationsLeft_ = continuations;
    codePoint_ = leadBits;
    smallestCodePoint_ = smallest;
  }

  char32_t codePoint_ = 0;
  char32_t smallestCodePoint_ = 0;
  int continuationsLeft_ = 0;
};

}  // namespace

std::unique_ptr<InputCharset> MakeUtf8InputCharset() {
  return std::make_unique<Utf8InputCharset>();
}

}  // namespace klaviatura
