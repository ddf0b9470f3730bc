// Cp866Text: the system's text value, a string of bytes each of which is one code page
// 866 character. It is at most 32767 characters long; a longer concatenation, a
// negative count and the code of the first character of an empty text are fatal
// errors ("Illegal function call"), as is a one-character text made from a code
// outside 0..255. Equality is exact: no case folding, and a one-character text never
// equals a two-character one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace klaviatura {

class Cp866Text {
 public:
  static constexpr int kMaxLength = 32767;

  Cp866Text() = default;
  // The bytes as they stand, one character each.
  explicit Cp866Text(std::string_view bytes);

  // The one-character text of a code 0..255.
  static Cp866Text FromCode(int code);

  int Length() const { return static_cast<int>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  // The code 0..255 of the first character; the text must not be empty.
  int FirstCode() const;
  // The code of the character at index 0..Length()-1.
  int CodeAt(int index) const {
    return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(index)]);
  }

  // The first or last `count` characters: 0 gives the empty text, a count at or above
  // the length gives the whole text.
  Cp866Text Left(int count) const;
  Cp866Text Right(int count) const;

  std::string_view Bytes() const { return bytes_; }

  friend Cp866Text operator+(const Cp866Text& first, const Cp866Text& second);
  Cp866Text& operator+=(const Cp866Text& other);
  friend bool operator==(const Cp866Text&, const Cp866Text&) = default;

 private:
  std::string bytes_;
};

}  // namespace klaviatura
