#include "console/terminal/start_replies.h"

namespace klaviatura {

namespace {

constexpr std::string_view kAnswerStart = "\x1b[?";
constexpr std::string_view kModeAnswerStart = "\x1b[?1036;";

bool IsParameter(char byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

}  // namespace

void StartReplies::Add(char byte) {
  if (complete_) {
    other_ += byte;
    return;
  }
  pending_ += byte;
  // Still a prefix of "CSI ?" followed by parameters, then "$y" or "c"?
  const std::size_t head = std::min(pending_.size(), kAnswerStart.size());
  if (pending_.compare(0, head, kAnswerStart, 0, head) != 0) {
    // Not an answer: the first byte goes to the keyboard, the rest is looked at again.
    const std::string rest = pending_.substr(1);
    other_ += pending_[0];
    pending_.clear();
    for (char next : rest) Add(next);
    return;
  }
  if (pending_.size() <= kAnswerStart.size()) return;
  if (IsParameter(byte)) return;
  if (byte == '$' && pending_.size() >= 2 && IsParameter(pending_[pending_.size() - 2])) return;
  if (byte == 'c' || (byte == 'y' && pending_[pending_.size() - 2] == '$')) {
    const std::string sequence = std::move(pending_);
    pending_.clear();
    Finish(sequence);
    return;
  }
  // Some other sequence: not ours, it goes to the keyboard whole.
  other_ += pending_;
  pending_.clear();
}

void StartReplies::Finish(std::string_view sequence) {
  if (sequence.back() == 'c') {
    complete_ = true;
    return;
  }
  if (!sequence.starts_with(kModeAnswerStart)) return;  // another mode's answer
  const std::string_view state =
      sequence.substr(kModeAnswerStart.size(), sequence.size() - kModeAnswerStart.size() - 2);
  if (state.size() == 1 && state[0] >= '0' && state[0] <= '4') metaSendsEscape_ = state[0] - '0';
}

}  // namespace klaviatura
