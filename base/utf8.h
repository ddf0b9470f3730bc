// UTF-8 encoding of one character, for everything that turns code page 866 glyphs into
// terminal bytes or test dumps. Usable while compiling, so tables can be built once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace klaviatura {

struct Utf8Bytes {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  constexpr std::string_view View() const { return {bytes.data(), size}; }
};

constexpr Utf8Bytes EncodeUtf8(char32_t character) {
  Utf8Bytes encoded;
  auto put = [&encoded](std::uint32_t value) {
    encoded.bytes[encoded.size++] = static_cast<char>(value);
  };
  const auto value = static_cast<std::uint32_t>(character);
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
  return encoded;
}

inline void AppendUtf8(std::string& out, char32_t character) {
  out += EncodeUtf8(character).View();
}

}  // namespace klaviatura
