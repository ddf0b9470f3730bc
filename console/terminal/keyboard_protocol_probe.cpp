/*
 * Asks a terminal whether it speaks the keyboard protocol and sorts what comes back into answers
 * and keys. AskKeyboardProtocol writes the query, then polls and reads until a verdict or the
 * deadline, passing each chunk to ProbeAnswers::Take. Scan works through pending_, leaves an
 * unfinished sequence there for the next chunk and moves other bytes to leftover_. A flags answer
 * only sets flagsAnswered_; the attributes' answer settles the verdict.
 */
#include "console/terminal/keyboard_protocol_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/monotonic_time.h"

namespace klaviatura {

namespace {

constexpr std::string_view kAnswerStart = "\x1b[?";
// An answer longer than this is not one of the two.
constexpr std::size_t kLongestAnswer = 64;

bool IsParameterByte(char byte) {
  return (byte >= '0' && byte <= '9') || byte == ';' || byte == ':';
}

}  // namespace

// Once the verdict is in, pending_ is empty, so appending straight to leftover_ keeps the typing
// order.
void ProbeAnswers::Take(std::string_view bytes) {
  if (verdict_ != Verdict::kWaiting) {
    leftover_.append(bytes);
    return;
  }
  pending_.append(bytes);
  Scan();
}

void ProbeAnswers::Scan() {
  std::size_t at = 0;
  while (at < pending_.size() && verdict_ == Verdict::kWaiting) {
    if (pending_[at] != '\x1b') {
      leftover_.push_back(pending_[at++]);
      continue;
    }
    // A possible answer: ESC [ ? parameters, then u or c.
    std::size_t end = at;
    while (end < pending_.size() && end - at < kAnswerStart.size() &&
           pending_[end] == kAnswerStart[end - at])
      ++end;
    if (end - at < kAnswerStart.size()) {
      // A lone ESC from the Escape key waits here too; Leftover hands it back if nothing more
      // comes.
      if (end == pending_.size()) break;  // cut short: wait for more
      // Gives up only the ESC. The bytes after it are scanned afresh, so another ESC among them
      // can still open an answer.
      leftover_.push_back(pending_[at++]);
      continue;
    }
    while (end < pending_.size() && IsParameterByte(pending_[end]) && end - at < kLongestAnswer)
      ++end;
    // At 64 bytes the waiting ends, and a sequence with no final byte yet is passed on as keys.
    if (end == pending_.size() && end - at < kLongestAnswer) break;
    const char finalByte = end < pending_.size() ? pending_[end] : '\0';
    if (finalByte == 'u') {
      flagsAnswered_ = true;
    } else if (finalByte == 'c') {
      verdict_ = flagsAnswered_ ? Verdict::kSupported : Verdict::kUnsupported;
    } else {
      // The byte at `end` is left for the next round, because it may be the ESC of a real answer.
      leftover_.append(pending_, at, end - at);
      at = end;
      continue;
    }
    at = end + 1;
  }
  pending_.erase(0, at);
  if (verdict_ != Verdict::kWaiting) {
    leftover_ += pending_;
    pending_.clear();
  }
}

std::string ProbeAnswers::Leftover() const { return leftover_ + pending_; }

KeyboardProtocolAnswer AskKeyboardProtocol(int inputFd,
                                           const std::function<void(std::string_view)>& write,
                                           std::chrono::milliseconds timeout) {
  write(kKeyboardProtocolQuery);
  ProbeAnswers answers;
  // One fixed deadline for the whole exchange: interrupted calls and partial answers do not extend
  // it.
  const std::int64_t deadline = MonotonicNanoseconds() + std::chrono::nanoseconds(timeout).count();
  char buffer[256];
  while (answers.Result() == ProbeAnswers::Verdict::kWaiting) {
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) break;
    pollfd ready{inputFd, POLLIN, 0};
    // Rounded up to whole milliseconds: with 400000 ns left this waits 1 ms, where 0 would make
    // the loop spin.
    const int polled = poll(&ready, 1, static_cast<int>(left / 1000000 + 1));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t got = read(inputFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    answers.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return {answers.Result() == ProbeAnswers::Verdict::kSupported, answers.Leftover()};
}

}  // namespace klaviatura
