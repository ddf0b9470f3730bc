/*
 * Counts and extracts UTF-8 characters by taking each byte of the form 10xxxxxx as part of the
 * character before it.
 */
#include "bench/peer/subject.h"

namespace klaviatura {
namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

}  // namespace

// In "aé" (bytes 61 C3 A9) index 1 spans bytes 1 to 2, and index 2 gives an empty string.
std::string Utf8CharacterAt(const std::string& text, std::size_t index) {
  std::size_t character = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i + 1;
    while (end < text.size() && IsContinuation(text[end])) ++end;
    if (character == index) return text.substr(i, end - i);
    ++character;
    i = end;
  }
  return {};
}

std::size_t Utf8Length(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if (!IsContinuation(byte)) ++count;
  }
  return count;
}

}  // namespace klaviatura
