// TerminalKeySource: the keys typed on the terminal, for a descriptor that the
// terminal session has put in raw mode (it owns the modes; this only reads).
//
// Contract:
//   - Every key typed is kept, in order, in a type-ahead queue that nothing flushes
//     and that grows as needed; NextKey takes the oldest.
//   - NextKey returns at once when a key waits. With none it waits in poll() for
//     input, at most until a pending Esc must be settled, else at most the idle wait
//     (1 s unless set), and returns the empty key if none came: a trainer that polls in
//     a loop then wakes about once a second and costs no measurable CPU. A signal ends
//     the wait early with the empty key.
//   - When the terminal is gone (end of input, hang-up), the keys still waiting are
//     given, then NextKey throws InputExhausted: the program ends as at its normal end.
//   - The Esc delay is the ESCDELAY environment variable's (ms), else 50 ms.
//   - The clock is CLOCK_MONOTONIC, read here only; the decoding is KeyDecoder's.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "console/key_source.h"
#include "console/keyboard/key_decoder.h"
#include "console/keyboard/key_filter.h"

namespace klaviatura {

class TerminalKeySource : public KeySource {
 public:
  static constexpr std::chrono::milliseconds kDefaultIdleWait{1000};

  explicit TerminalKeySource(int fd);
  TerminalKeySource(int fd, int escapeDelayMs);

  KeyString NextKey() override;

  void SetIdleWait(std::chrono::milliseconds idleWait) { idleWait_ = idleWait; }

  // Every decoded key passes `filter` before the type-ahead queue (the built-in layout
  // switch); none unless set. It must outlive the source.
  void SetFilter(KeyFilter* filter) { filter_ = filter; }
  // Bytes read from the terminal before the source took over (keys typed while the
  // program asked the terminal something), decoded as if they arrived now.
  void TakeEarlyInput(std::string_view bytes);

 private:
  // Reads what the descriptor has (after waiting at most `timeoutMs` for the first
  // byte) and decodes it. False when a signal cut the wait short.
  bool TakeInput(int timeoutMs);
  void Keep(const std::vector<DecodedKey>& keys);

  int fd_;
  KeyDecoder decoder_;
  std::deque<KeyString> waiting_;
  std::chrono::milliseconds idleWait_ = kDefaultIdleWait;
  std::string bytes_;
  KeyFilter* filter_ = nullptr;
  bool ended_ = false;
};

}  // namespace klaviatura
