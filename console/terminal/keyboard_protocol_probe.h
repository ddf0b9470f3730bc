// Whether the terminal speaks the progressive keyboard protocol, asked the way the
// protocol asks to be asked: the query for its flags (`CSI ? u`) and, behind it, the
// primary device attributes (`CSI c`), which nearly every terminal answers. A flags
// answer (`CSI ? flags u`) before the attributes' (`CSI ? ... c`) means yes; the
// attributes alone mean no. Bytes that are neither answer are keys typed meanwhile and
// are handed back, in order, for the key source.
//
// ProbeAnswers is the pure part: bytes in, verdict out. AskKeyboardProtocol writes the
// queries and reads the answers, waiting at most the time it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace klaviatura {

inline constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u\x1b[c";

class ProbeAnswers {
 public:
  enum class Verdict : std::uint8_t { kWaiting, kSupported, kUnsupported };

  // Takes the next bytes the terminal sent.
  void Take(std::string_view bytes);
  Verdict Result() const { return verdict_; }
  // What came that was no answer, and the bytes of an answer not yet complete once
  // the verdict is in.
  std::string Leftover() const;

 private:
  void Scan();

  std::string pending_;   // bytes not yet scanned to an end
  std::string leftover_;  // keys typed meanwhile
  bool flagsAnswered_ = false;
  Verdict verdict_ = Verdict::kWaiting;
};

struct KeyboardProtocolAnswer {
  bool supported = false;
  std::string typedMeanwhile;  // keys that came with the answers
};

// Writes the queries with `write` and reads `inputFd` (a terminal in raw mode) until
// the attributes' answer or `timeout`.
KeyboardProtocolAnswer AskKeyboardProtocol(int inputFd,
                                           const std::function<void(std::string_view)>& write,
                                           std::chrono::milliseconds timeout);

}  // namespace klaviatura
