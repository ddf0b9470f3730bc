/*
 * Builds, cuts and joins texts while keeping them within kMaxLength. The constructor and += check
 * the length, + relies on +=, and Left and Right can only shorten.
 */
#include "base/cp866_text.h"

#include <algorithm>

#include "base/fatal_error.h"

namespace klaviatura {

Cp866Text::Cp866Text(std::string_view bytes) : bytes_(bytes) {
  if (bytes_.size() > kMaxLength) RaiseIllegalFunctionCall(kTextModule);
}

Cp866Text Cp866Text::FromCode(int code) {
  if (code < 0 || code > 255) RaiseIllegalFunctionCall(kTextModule);
  Cp866Text text;
  text.bytes_.push_back(static_cast<char>(code));
  return text;
}

int Cp866Text::FirstCode() const {
  if (bytes_.empty()) RaiseIllegalFunctionCall(kTextModule);
  return CodeAt(0);
}

Cp866Text Cp866Text::Left(int count) const {
  // Tested before the cast, which would turn -1 into a huge count and return the whole text.
  if (count < 0) RaiseIllegalFunctionCall(kTextModule);
  Cp866Text part;
  part.bytes_ = bytes_.substr(0, static_cast<std::size_t>(count));
  return part;
}

Cp866Text Cp866Text::Right(int count) const {
  if (count < 0) RaiseIllegalFunctionCall(kTextModule);
  Cp866Text part;
  // Keeps the subtraction from wrapping: for 5 bytes and a count of 6, n is 5 and the start 0.
  const auto n = std::min(bytes_.size(), static_cast<std::size_t>(count));
  part.bytes_ = bytes_.substr(bytes_.size() - n);
  return part;
}

Cp866Text& Cp866Text::operator+=(const Cp866Text& other) {
  // Checked before appending, so a refused join leaves this text unchanged.
  if (bytes_.size() + other.bytes_.size() > kMaxLength) RaiseIllegalFunctionCall(kTextModule);
  bytes_ += other.bytes_;
  return *this;
}

Cp866Text operator+(const Cp866Text& first, const Cp866Text& second) {
  Cp866Text joined = first;
  joined += second;
  return joined;
}

}  // namespace klaviatura
