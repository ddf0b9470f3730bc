// What the terminal answers to the session's start questions, all asked in one write
// and answered in one round trip:
//   - the state of mode 1036 (metaSendsEscape), DECRQM "CSI ? 1036 $ p", answered
//     "CSI ? 1036 ; Ps $ y";
//   - with the built-in layout, the keyboard protocol's flags, "CSI ? u", answered
//     "CSI ? flags u" by a terminal that speaks it, and who the terminal is: its name
//     and version (XTVERSION, "CSI > 0 q", answered "DCS > | text ST") and its
//     secondary device attributes (DA2, "CSI > c", answered "CSI > Pp ; Pv ; Pc c");
//   - last, the primary device attributes ("CSI c", answered "CSI ? ... c"), which
//     every terminal answers and so marks the end of the answers.
// Fed the bytes as they are read, in chunks of any size; any byte that is no part of
// an answer (a key typed just then) is kept for the keyboard, in order, with the time
// it arrived, so that the keyboard judges a lone Esc as if it had read it itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/monotonic_time.h"

namespace klaviatura {

// Which questions to ask beside mode 1036 and the attributes that end the answers.
struct StartQuestions {
  bool keyboardProtocol = false;  // the keyboard protocol's flags
  bool identity = false;          // XTVERSION and DA2
};

// The queries, in the order their answers come.
std::string StartQueries(StartQuestions questions);

// The queries without the layout: what the program has always asked.
inline constexpr std::string_view kStartQueries = "\x1b[?1036$p\x1b[c";

// When bytes arrived, on the program's clock, to the millisecond (the keys' time).
using ArrivalTime = std::chrono::time_point<MonotonicClock, std::chrono::milliseconds>;

// Bytes that arrived together.
struct TimedBytes {
  std::string bytes;
  ArrivalTime arrival{};
  bool operator==(const TimedBytes&) const = default;
};

class StartReplies {
 public:
  // Bytes that arrived at `arrival`.
  void Arrive(std::string_view bytes, ArrivalTime arrival) {
    arrival_ = arrival;
    Add(bytes);
  }
  // Bytes that arrived with the last ones.
  void Add(char byte) { AddAt(byte, arrival_); }
  void Add(std::string_view bytes) {
    for (char byte : bytes) Add(byte);
  }
  // No more answers will be waited for: a possible answer not yet whole is keys.
  void GiveUp();

  // The device attributes have been answered: nothing more is to come.
  bool Complete() const { return complete_; }
  // The DECRQM state of mode 1036 (0 not recognised, 1 set, 2 reset, 3 permanently
  // set, 4 permanently reset), when it was answered.
  std::optional<int> MetaSendsEscapeState() const { return metaSendsEscape_; }
  // Whether the terminal had mode 1036 on before the session.
  bool MetaSendsEscapeWasSet() const { return metaSendsEscape_ == 1 || metaSendsEscape_ == 3; }
  // The terminal answered the keyboard protocol's flags: it speaks the protocol.
  bool KeyboardProtocolAnswered() const { return keyboardProtocol_; }
  // XTVERSION's text ("XTerm(379)", "kitty(0.26.5)", "tmux 3.3a"), when answered.
  const std::optional<std::string>& TerminalVersion() const { return version_; }
  // DA2's parameters ("41;379;0"), when answered.
  const std::optional<std::string>& SecondaryAttributes() const { return secondary_; }
  // Bytes that were no part of an answer, in the order they came.
  const std::string& OtherBytes() const { return other_; }
  // The same, in runs of bytes that arrived together, each with its arrival.
  const std::vector<TimedBytes>& OtherArrivals() const { return otherArrivals_; }

 private:
  void AddAt(char byte, ArrivalTime arrival);
  // A byte for the keyboard.
  void Keep(char byte, ArrivalTime arrival);
  // Whether `pending_` may still grow into an answer; finishes one that is whole.
  bool Judge();
  void Finish();
  void ClearPending();

  ArrivalTime arrival_{};
  std::string pending_;                       // a possible answer, not yet whole
  std::vector<ArrivalTime> pendingArrivals_;  // of each byte of pending_
  std::string other_;
  std::vector<TimedBytes> otherArrivals_;
  std::optional<int> metaSendsEscape_;
  bool keyboardProtocol_ = false;
  std::optional<std::string> version_;
  std::optional<std::string> secondary_;
  bool complete_ = false;
};

}  // namespace klaviatura
