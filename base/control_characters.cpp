/*
 * Turns arbitrary bytes into text fit to show, taking one ASCII byte, one UTF-8 character or one
 * stray byte at a time off the front of the view. Utf8Length must accept the bytes before
 * CodePoint decodes them and Hidden judges the result.
 */
#include "base/control_characters.h"

#include <cstdint>

namespace klaviatura {

namespace {

void AppendEscaped(unsigned char byte, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The length of the UTF-8 character at the start of `text`, 0 when it is not one.
std::size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards lies beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The code point of a UTF-8 character of `length` bytes.
std::uint32_t CodePoint(std::string_view character) {
  // Indexed by length, 2 to 4 here. E2 80 AE gives 2, then 0x80, then 0x202E.
  constexpr std::uint32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  std::uint32_t point = static_cast<unsigned char>(character[0]) & kLeadBits[character.size()];
  for (std::size_t i = 1; i < character.size(); ++i)
    point = point << 6 | (static_cast<unsigned char>(character[i]) & 0x3F);
  return point;
}

// A control: C1, or one that lays out the text around it unseen.
bool Hidden(std::uint32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x061C ||
         (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
         (point >= 0x2060 && point <= 0x2064) || (point >= 0x2066 && point <= 0x2069) ||
         point == 0xFEFF || (point >= 0xFFF9 && point <= 0xFFFB);
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    // Doubled, so that a typed "\x1B" cannot be mistaken for an escaped ESC byte.
    if (byte == '\\') {
      out += "\\\\";
      text.remove_prefix(1);
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = byte >= 0x80 ? Utf8Length(text) : 0;
    // A byte that starts no character still counts as one, or the loop would never advance.
    const std::size_t count = length == 0 ? 1 : length;
    // A hidden character is escaped byte by byte: U+202E becomes \xE2\x80\xAE.
    if (length == 0 || Hidden(CodePoint(text.substr(0, length)))) {
      for (std::size_t i = 0; i < count; ++i)
        AppendEscaped(static_cast<unsigned char>(text[i]), out);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(count);
  }
  return out;
}

}  // namespace klaviatura
