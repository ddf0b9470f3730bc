#include "console/core/start_replies.h"

#include <cstddef>

namespace klaviatura {

namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kModeAnswerStart = "\x1b[?1036;";
constexpr std::string_view kVersionStart = "\x1bP>|";
// No answer of these is longer; a longer one is not one of them.
constexpr std::size_t kLongestAnswer = 256;

bool IsParameter(char byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

}  // namespace

std::string StartQueries(StartQuestions questions) {
  std::string queries = "\x1b[?1036$p";
  if (questions.keyboardProtocol) queries += "\x1b[?u";
  if (questions.identity) queries += "\x1b[>0q\x1b[>c";
  queries += "\x1b[c";
  return queries;
}

void StartReplies::Add(char byte) {
  if (complete_) {
    other_ += byte;
    return;
  }
  if (pending_.empty() && byte != kEscape) {
    other_ += byte;
    return;
  }
  pending_ += byte;
  if (Judge()) return;
  // Not an answer: the first byte goes to the keyboard, the rest is looked at again.
  const std::string rest = pending_.substr(1);
  other_ += pending_[0];
  pending_.clear();
  for (char next : rest) Add(next);
}

void StartReplies::GiveUp() {
  other_ += pending_;
  pending_.clear();
}

bool StartReplies::Judge() {
  const std::string_view text = pending_;
  const std::size_t size = text.size();
  if (size > kLongestAnswer) return false;
  if (size == 1) return true;  // ESC
  if (text[1] == 'P') {
    // XTVERSION: ESC P > | text ESC backslash.
    if (size <= kVersionStart.size()) return text == kVersionStart.substr(0, size);
    const char last = text.back();
    if (text[size - 2] == kEscape) {
      if (last != '\\') return false;
      version_ = std::string(text.substr(kVersionStart.size(), size - kVersionStart.size() - 2));
      pending_.clear();
      return true;
    }
    return last == kEscape || (static_cast<unsigned char>(last) >= 0x20 && last != '\x7f');
  }
  if (text[1] != '[') return false;
  if (size == 2) return true;
  const char kind = text[2];
  if (kind != '?' && kind != '>') return false;
  if (size == 3) return true;
  const char last = text.back();
  if (IsParameter(last)) return true;
  const char before = text[size - 2];
  if (kind == '?' && last == '$') return IsParameter(before);
  if (!(last == 'c' || (kind == '?' && last == 'u') ||
        (kind == '?' && last == 'y' && before == '$')))
    return false;
  Finish();
  return true;
}

void StartReplies::Finish() {
  const std::string_view text = pending_;
  const char kind = text[2];
  const char last = text.back();
  if (kind == '>') {
    secondary_ = std::string(text.substr(3, text.size() - 4));
  } else if (last == 'c') {
    complete_ = true;
  } else if (last == 'u') {
    keyboardProtocol_ = true;
  } else if (text.starts_with(kModeAnswerStart)) {
    const std::string_view state =
        text.substr(kModeAnswerStart.size(), text.size() - kModeAnswerStart.size() - 2);
    if (state.size() == 1 && state[0] >= '0' && state[0] <= '4') metaSendsEscape_ = state[0] - '0';
  }
  // Another mode's answer is nothing to the session.
  pending_.clear();
}

}  // namespace klaviatura
