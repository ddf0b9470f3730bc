/*
 * Builds the start queries and sorts the bytes that come back into answers and keys, one byte at a
 * time. AddAt collects bytes from an ESC on in pending_, and Judge decides after each one whether
 * they can still become an answer. Whole answers are recorded and dropped from pending_; bytes
 * that fit no answer go to Keep with their own arrival times. After the primary attributes,
 * further bytes go straight to Keep.
 */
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

void StartReplies::AddAt(char byte, ArrivalTime arrival) {
  if (complete_ || (pending_.empty() && byte != kEscape)) {
    Keep(byte, arrival);
    return;
  }
  pending_ += byte;
  pendingArrivals_.push_back(arrival);
  if (Judge()) return;
  // Not an answer: the first byte goes to the keyboard, the rest is looked at again.
  const std::string rest = pending_.substr(1);
  const std::vector<ArrivalTime> restArrivals(pendingArrivals_.begin() + 1, pendingArrivals_.end());
  Keep(pending_[0], pendingArrivals_[0]);
  ClearPending();
  for (std::size_t at = 0; at < rest.size(); ++at) AddAt(rest[at], restArrivals[at]);
}

void StartReplies::Keep(char byte, ArrivalTime arrival) {
  other_ += byte;
  // A new run starts only when the arrival time differs from that of the last run.
  if (otherArrivals_.empty() || otherArrivals_.back().arrival != arrival)
    otherArrivals_.push_back({{}, arrival});
  otherArrivals_.back().bytes += byte;
}

void StartReplies::ClearPending() {
  pending_.clear();
  pendingArrivals_.clear();
}

void StartReplies::GiveUp() {
  // The bytes are not looked at again, so an ESC inside them starts no new candidate.
  for (std::size_t at = 0; at < pending_.size(); ++at) Keep(pending_[at], pendingArrivals_[at]);
  ClearPending();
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
    // After an ESC inside the text only the backslash that closes the string may follow.
    if (text[size - 2] == kEscape) {
      if (last != '\\') return false;
      version_ = std::string(text.substr(kVersionStart.size(), size - kVersionStart.size() - 2));
      ClearPending();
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
    // Drops ESC [ > in front and the final c: four bytes.
    secondary_ = std::string(text.substr(3, text.size() - 4));
  } else if (last == 'c') {
    complete_ = true;
  } else if (last == 'u') {
    keyboardProtocol_ = true;
  } else if (text.starts_with(kModeAnswerStart)) {
    // Judge lets a 'y' through only after '$', so the last two bytes are "$y" and "ESC [?1036;1$y"
    // leaves "1".
    const std::string_view state =
        text.substr(kModeAnswerStart.size(), text.size() - kModeAnswerStart.size() - 2);
    if (state.size() == 1 && state[0] >= '0' && state[0] <= '4') metaSendsEscape_ = state[0] - '0';
  }
  // Another mode's answer is nothing to the session.
  ClearPending();
}

}  // namespace klaviatura
