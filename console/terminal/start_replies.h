// What the terminal answers to the session's start queries: the state of mode 1036
// (metaSendsEscape, asked with DECRQM, "CSI ? 1036 $ p", answered "CSI ? 1036 ; Ps $ y")
// and, last, the primary device attributes ("CSI c", answered "CSI ? ... c"), which
// every terminal answers and so marks the end of the answers. Fed byte by byte as
// they are read; any byte that is no part of an answer (a key typed just then) is
// kept for the keyboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klaviatura {

// The queries, in the order their answers come.
inline constexpr std::string_view kStartQueries = "\x1b[?1036$p\x1b[c";

class StartReplies {
 public:
  void Add(char byte);
  // The device attributes have been answered: nothing more is to come.
  bool Complete() const { return complete_; }
  // The DECRQM state of mode 1036 (0 not recognised, 1 set, 2 reset, 3 permanently
  // set, 4 permanently reset), when it was answered.
  std::optional<int> MetaSendsEscapeState() const { return metaSendsEscape_; }
  // Whether the terminal had mode 1036 on before the session.
  bool MetaSendsEscapeWasSet() const { return metaSendsEscape_ == 1 || metaSendsEscape_ == 3; }
  // Bytes that were no part of an answer, in the order they came.
  const std::string& OtherBytes() const { return other_; }

 private:
  void Finish(std::string_view sequence);

  std::string pending_;  // a possible answer, not yet whole
  std::string other_;
  std::optional<int> metaSendsEscape_;
  bool complete_ = false;
};

}  // namespace klaviatura
