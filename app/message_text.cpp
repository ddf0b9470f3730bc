/*
 * Makes message text printable and writes a stream with its outcome turned into an exit status.
 */
#include "app/message_text.h"

#include <cerrno>
#include <cstring>

namespace klaviatura {

std::string EscapeControlCharacters(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char byte : bytes) {
    // Where char is signed, a UTF-8 byte would be negative and pass for a control without this
    // cast.
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) {
      escaped += "\\x";
      escaped += kHex[code >> 4];
      escaped += kHex[code & 0xF];
    } else {
      escaped += byte;
    }
  }
  return escaped;
}

int WriteOrReport(std::FILE* stream, std::string_view text) {
  // Cleared so that an old error is not reported; EIO fills in if none gets set.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) == 0 && written && std::ferror(stream) == 0) return 0;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "klaviatura: cannot write the output: %s\n", std::strerror(error));
  return 1;
}

}  // namespace klaviatura
