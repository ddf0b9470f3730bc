/*
 * Settles which encoding a file's bytes are in and turns them into UTF-8. The guess goes from firm
 * evidence to weak: marks first, then a NUL byte, then UTF-8 validity, and only then a count of
 * likely letters, so each step relies on the earlier ones having found nothing. Conversion takes
 * the encoding chosen; UTF-8 is copied without validation, and the others go through iconv, where
 * one bad sequence rejects the whole text.
 */
#include "exercises/list_encoding.h"

#include <iconv.h>

#include <cstdint>

namespace klaviatura {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::uint8_t kUndefinedIn1251 = 0x98;

// Empty input is valid, so an empty file counts as UTF-8. The loop condition also keeps DecodeUtf8
// from being called on no bytes.
bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const DecodedCharacter decoded = DecodeUtf8(bytes);
    if (!decoded.character) return false;
    bytes.remove_prefix(decoded.size);
  }
  return true;
}

// A byte above 127 that a list in the encoding holds: a Russian letter, №, or a sign
// that the reader replaces by one the keyboard types.
bool IsOwnIn1251(std::uint8_t byte) {
  switch (byte) {
    case 0x84:
    case 0x85:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x96:
    case 0x97:
    case 0xA0:
    case 0xA8:
    case 0xAB:
    case 0xAD:
    case 0xB8:
    case 0xB9:
    case 0xBB:
      return true;
    default:
      return byte >= 0xC0;
  }
}

bool IsOwnIn866(std::uint8_t byte) {
  return (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1) || byte == 0xFC ||
         byte == 0xFF;
}

std::optional<ListEncoding> GuessSingleByte(std::string_view bytes) {
  int high = 0;
  int own1251 = 0;
  int own866 = 0;
  bool fits1251 = true;
  for (const char character : bytes) {
    const auto byte = static_cast<std::uint8_t>(character);
    // ASCII reads the same in both encodings and tells nothing.
    if (byte < 0x80) continue;
    ++high;
    if (byte == kUndefinedIn1251) fits1251 = false;
    if (IsOwnIn1251(byte)) ++own1251;
    if (IsOwnIn866(byte)) ++own866;
  }
  // For example, "Привет" in code page 866 is 8F E0 A8 A2 A5 E2: all six are its own, but only E0,
  // A8 and E2 are Windows-1251's, so 3 >= 6 fails and code page 866 is taken.
  const bool take1251 = fits1251 && own1251 >= own866;
  const int own = take1251 ? own1251 : own866;
  // Exactly half is enough: of 6 high bytes, 3 own ones pass and 2 do not.
  if (own * 2 < high) return std::nullopt;
  return take1251 ? ListEncoding::Windows1251 : ListEncoding::Cp866;
}

class Converter {
 public:
  explicit Converter(const char* from) : descriptor_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (IsOpen()) iconv_close(descriptor_);
  }
  // The object owns the descriptor; a copy would close it a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string_view bytes) {
    // Every input byte gives at most 3 bytes of UTF-8 (two bytes of UTF-16 at most 3,
    // four of a surrogate pair 4), and a final shift sequence none.
    std::string out(bytes.size() * 3 + 4, '\0');
    // iconv's signature wants a non-const pointer, but it moves only the pointer and does not
    // write to the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* put = out.data();
    std::size_t outLeft = out.size();
    // A sequence cut off at the end of the input also returns -1, so no partial text comes back.
    if (iconv(descriptor_, &in, &inLeft, &put, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // Drops the unused tail: "Да" in code page 866 reserves 2 * 3 + 4 = 10 bytes, uses 4 and
    // leaves 6.
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t descriptor_;
};

}  // namespace

// Needs at least one byte, as the lead is read without a check. Each refusal returns the default
// size of 1, so a caller can step over one byte and go on.
DecodedCharacter DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {char32_t{lead}, 1};
  std::size_t size = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (bytes.size() < size) return {};
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: D0 96 gives 10 hex, then (10 << 6) | 16 = 416, the
    // letter Ж.
    value = (value << 6) | (next & 0x3F);
  }
  // The first test refuses overlong forms: C1 81 decodes to 41 hex, below the 80 that two bytes
  // must reach.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, size};
}

std::optional<ListEncoding> GuessListEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return ListEncoding::Utf8WithMark;
  if (bytes.starts_with(kUtf16LeMark)) return ListEncoding::Utf16Le;
  if (bytes.starts_with(kUtf16BeMark)) return ListEncoding::Utf16Be;
  // Must come after the marks, since UTF-16 holds zero bytes for ASCII, and before the UTF-8
  // check, which accepts NUL as a character.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (IsValidUtf8(bytes)) return ListEncoding::Utf8;
  return GuessSingleByte(bytes);
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, ListEncoding encoding) {
  const char* from = nullptr;
  switch (encoding) {
    case ListEncoding::Utf8:
      return std::string(bytes);
    case ListEncoding::Utf8WithMark:
      if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
      return std::string(bytes);
    case ListEncoding::Utf16Le:
      // With the byte order named, iconv would keep the mark as a character at the start of the
      // first line.
      if (bytes.starts_with(kUtf16LeMark)) bytes.remove_prefix(kUtf16LeMark.size());
      from = "UTF-16LE";
      break;
    case ListEncoding::Utf16Be:
      if (bytes.starts_with(kUtf16BeMark)) bytes.remove_prefix(kUtf16BeMark.size());
      from = "UTF-16BE";
      break;
    case ListEncoding::Windows1251:
      from = "CP1251";
      break;
    case ListEncoding::Cp866:
      from = "CP866";
      break;
  }
  Converter converter(from);
  if (!converter.IsOpen()) return std::nullopt;
  return converter.Convert(bytes);
}

}  // namespace klaviatura
