#include "app/command_line_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/teacher_language.h"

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

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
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
    // U+0080..U+009F, the C1 controls, come as C2 80..C2 9F.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (length == 0 || c1) {
      const std::size_t count = c1 ? 2 : 1;
      for (std::size_t i = 0; i < count; ++i)
        AppendEscaped(static_cast<unsigned char>(text[i]), out);
      text.remove_prefix(count);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

bool WriteStandardOutput(std::string_view text, std::string_view what) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed) return true;
  const int error = errno;
  // TRANSLATORS: the first value is "help", "version", "summary" or "settings" as
  // translated on its own, the second what went wrong.
  const std::string message =
      Formatted(_("klaviatura: cannot write the %s: %s\n"), Translated(std::string(what).c_str()),
                std::strerror(error));
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace klaviatura
