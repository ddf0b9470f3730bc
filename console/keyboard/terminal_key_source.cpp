#include "console/keyboard/terminal_key_source.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "console/keyboard/input_wait.h"

namespace klaviatura {

namespace {

constexpr std::size_t kReadSize = 4096;
// A bound on what one call reads, so a flood of input cannot hold the trainer up.
constexpr int kReadsPerCall = 16;

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

KeyString TakeOldest(std::deque<KeyString>& waiting) {
  KeyString key = std::move(waiting.front());
  waiting.pop_front();
  return key;
}

}  // namespace

TerminalKeySource::TerminalKeySource(int fd)
    : TerminalKeySource(fd, EscapeDelayFromSetting(std::getenv("ESCDELAY"))) {}

TerminalKeySource::TerminalKeySource(int fd, int escapeDelayMs) : fd_(fd), decoder_(escapeDelayMs) {}

void TerminalKeySource::Keep(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& key : keys) {
    if (filter_ != nullptr) {
      if (std::optional<KeyString> kept = filter_->Filter(key)) waiting_.push_back(std::move(*kept));
    } else if (!key.key.Empty()) {
      waiting_.push_back(key.key);
    }
  }
}

void TerminalKeySource::TakeEarlyInput(std::string_view bytes) { Keep(decoder_.FeedDecoded(bytes, NowMs())); }

bool TerminalKeySource::TakeInput(int timeoutMs) {
  if (ended_) return true;
  bytes_.clear();
  int wait = timeoutMs;
  for (int reads = 0; reads < kReadsPerCall; ++reads) {
    InputWait ready = WaitForInput(fd_, wait);
    if (ready == InputWait::kInterrupted) {
      if (reads == 0) return false;
      break;
    }
    if (ready == InputWait::kTimedOut) break;
    InputRead outcome = ReadInput(fd_, bytes_, kReadSize);
    if (outcome == InputRead::kEnded) {
      ended_ = true;
      break;
    }
    if (outcome == InputRead::kNothing) break;
    wait = 0;
  }
  std::int64_t now = NowMs();
  Keep(decoder_.FeedDecoded(bytes_, now));
  Keep(decoder_.ExpireDecoded(now));
  if (ended_) {
    // Nothing more can come: settle what the decoder holds back (a lone Esc is Esc).
    if (std::optional<std::int64_t> deadline = decoder_.Deadline()) Keep(decoder_.ExpireDecoded(*deadline));
  }
  return true;
}

KeyString TerminalKeySource::NextKey() {
  bool interrupted = !TakeInput(0);
  if (waiting_.empty()) {
    if (interrupted) return {};
    if (ended_) throw InputExhausted{};
    int timeoutMs = static_cast<int>(idleWait_.count());
    if (std::optional<std::int64_t> deadline = decoder_.Deadline()) {
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(*deadline - NowMs(), 0, timeoutMs));
    }
    if (!TakeInput(timeoutMs) || waiting_.empty()) return {};
  }
  return TakeOldest(waiting_);
}

}  // namespace klaviatura
