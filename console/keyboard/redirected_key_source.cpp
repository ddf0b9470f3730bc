/*
 * Hands out keys one per call from a block of bytes read earlier, and waits for more input only
 * once that block is used up.
 */
#include "console/keyboard/redirected_key_source.h"

#include "console/core/pc_key_codes.h"
#include "console/keyboard/input_wait.h"

namespace klaviatura {

namespace {

constexpr std::size_t kReadSize = 4096;

}  // namespace

KeyString RedirectedKeySource::KeyOfByte(unsigned char byte) {
  return byte == 0 ? NullKey() : Cp866Text::FromCode(byte);
}

KeyString RedirectedKeySource::NextKey() {
  if (next_ == bytes_.size()) {
    if (ended_) throw InputExhausted{};
    // Emptied before the wait, so a call that a signal cuts short leaves nothing pending and the
    // next one waits again.
    bytes_.clear();
    next_ = 0;
    if (WaitForInput(fd_, std::nullopt) != InputWait::kReady) return {};
    InputRead outcome = ReadInput(fd_, bytes_, kReadSize);
    if (outcome == InputRead::kEnded) {
      // Kept so that later calls throw at once, without polling or reading again.
      ended_ = true;
      throw InputExhausted{};
    }
    if (outcome == InputRead::kNothing) return {};
  }
  return KeyOfByte(static_cast<unsigned char>(bytes_[next_++]));
}

}  // namespace klaviatura
