// RedirectedKeySource: keys from a standard input redirected away from the terminal
// (a file or a pipe). Each byte is one key, given as the one-character KeyString of
// its code, with one exception: byte 0, which is no key code, gives the key that
// types it on a keyboard, Ctrl+2 (code 0 and extended code 3), so every key stays a
// valid KeyString. Byte 254 is the character 254 like any other byte; bytes are not
// translated (LF stays 10).
//
// NextKey returns at once while read bytes wait; otherwise it waits in poll() for
// more, without a time-out, and returns the empty key when a signal ends the wait.
// At the end of input, after the last byte has been given, it throws InputExhausted.
#pragma once

#include <cstddef>
#include <string>

#include "console/core/key_source.h"

namespace klaviatura {

class RedirectedKeySource : public KeySource {
 public:
  explicit RedirectedKeySource(int fd) : fd_(fd) {}

  KeyString NextKey() override;

  // The key a byte of redirected input stands for.
  static KeyString KeyOfByte(unsigned char byte);

 private:
  int fd_;
  std::string bytes_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace klaviatura
