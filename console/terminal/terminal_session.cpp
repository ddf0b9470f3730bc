#include "console/terminal/terminal_session.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/write_all.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/monotonic_time.h"
#include "base/system_time.h"
#include "console/core/start_replies.h"
#include "console/terminal/session_state.h"

namespace klaviatura {

namespace {

using session_detail::ByteString;

// How long the normal end waits for a terminal that has stopped reading.
constexpr std::chrono::milliseconds kRestorePatience{1000};
// How long the start waits for the terminal's answers. Every terminal answers the
// device attributes, and only one that answers nothing costs this. Measured, the
// whole exchange asked by a program the terminal has just started: xterm 0.1-0.2 ms,
// Konsole 1.2-1.9 ms, tmux and screen 0.2 ms, kitty 11-15 ms (140 ms on its first
// start after boot, building its caches), VTE 32 ms (10 ms later on), ssh on the same
// machine 0.5 ms; over a network add the link's round trip. 200 ms covers the slowest
// of these and the round trip of all but the longest links; an answer that comes later
// is swallowed by the key decoder as the terminal answer it is, and only what it said
// is lost. KLAVIATURA_ANSWER_WAIT sets it (milliseconds; 0: ask nothing, wait for
// nothing).
constexpr int kStartAnswerWait = 200;          // milliseconds
constexpr int kLongestStartAnswerWait = 5000;  // milliseconds

void Store(const std::string& bytes, ByteString& target) {
  const std::size_t size = std::min(bytes.size(), sizeof target.bytes);
  std::memcpy(target.bytes, bytes.data(), size);
  target.size = size;
}

termios RawFrom(const termios& saved) {
  termios raw = saved;
  // A break is dropped (Ctrl+Break never reaches the trainer); CR stays 13.
  raw.c_iflag |= IGNBRK;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // No echo, no line editing, no signal keys: Ctrl+C is key 3, Ctrl+Z 26, Ctrl+\ 28.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Output processing stays as it was: the renderer never writes a line end.
  return raw;
}

}  // namespace

TerminalSession::TerminalSession(ClosedStandardDescriptors closed)
    : signals_(std::make_unique<session_detail::SessionState>()) {
  standardOutputIsTerminal_ = isatty(STDOUT_FILENO) == 1;
  const char* terminalPath = "/dev/tty";
  if (standardOutputIsTerminal_) {
    const char* name = ttyname(STDOUT_FILENO);
    if (name != nullptr) terminalPath = name;
  }
  outputFd_ = open(terminalPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ownsOutputFd_ = outputFd_ >= 0;
  // A terminal that cannot be opened anew is written as it is (blocking).
  if (outputFd_ < 0 && standardOutputIsTerminal_) outputFd_ = STDOUT_FILENO;

  inputFd_ = STDIN_FILENO;
  if (closed.input) {
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
      inputFd_ = terminal;
      ownsInputFd_ = true;
    }
  }
  standardInputIsTerminal_ = isatty(inputFd_) == 1;
  traits_ = DetectTerminalTraits();
}

int StartAnswerWait() {
  const char* setting = std::getenv("KLAVIATURA_ANSWER_WAIT");
  if (setting == nullptr || *setting == '\0') return kStartAnswerWait;
  char* end = nullptr;
  const long value = std::strtol(setting, &end, 10);
  if (*end != '\0' || value < 0) return kStartAnswerWait;
  return static_cast<int>(std::min<long>(value, kLongestStartAnswerWait));
}

void TerminalSession::AskAtStart(StartQuestions questions) {
  const int waitMs = StartAnswerWait();
  if (waitMs == 0) return;  // asked not to ask: nothing is known of the terminal
  const std::string queries = StartQueries(questions);
  if (!WriteAll(outputFd_, queries.data(), queries.size(),
                {std::chrono::milliseconds(waitMs), nullptr}))
    return;
  answerDeadline_ = MonotonicClock::now() + std::chrono::milliseconds(waitMs);
  signals_->answersAwaited = 1;
}

void TerminalSession::TakeKeysTypedBeforeRawMode() {
  const session_detail::SessionState& state = *signals_;
  if (!state.haveTermios || !standardInputIsTerminal_) return;
  // What the terminal holds now was typed before raw mode, in the mode the shell left:
  // the terminal has already made each CR a line feed there (ICRNL), so an Enter typed
  // as the program started would reach the trainer as Ctrl+J. Those bytes are read now
  // and given back the key they were typed as.
  int queued = 0;
  if (ioctl(inputFd_, FIONREAD, &queued) != 0 || queued <= 0) return;
  std::string bytes(static_cast<std::size_t>(queued), '\0');
  const ssize_t count = read(inputFd_, bytes.data(), bytes.size());
  if (count <= 0) return;
  bytes.resize(static_cast<std::size_t>(count));
  const tcflag_t input = state.saved.c_iflag;
  if ((input & ICRNL) != 0 && (input & (INLCR | IGNCR)) == 0)
    std::ranges::replace(bytes, '\n', '\r');
  earlyInput_.push_back(
      {std::move(bytes), std::chrono::floor<std::chrono::milliseconds>(MonotonicClock::now())});
}

void TerminalSession::ReadStartAnswers() {
  if (!answerDeadline_) return;
  const MonotonicTime deadline = *answerDeadline_;
  answerDeadline_.reset();
  // Raw mode is on, so every byte that comes is read as it comes: the answers, and
  // any key typed meanwhile (kept, in order, for the keyboard). The terminal answers
  // in one write or a few; each read takes all that is there.
  const int inputFd = outputFd_;
  while (!replies_.Complete()) {
    const std::chrono::nanoseconds left = deadline - MonotonicClock::now();
    if (left <= std::chrono::nanoseconds::zero()) break;
    pollfd ready{inputFd, POLLIN, 0};
    const int polled =
        poll(&ready, 1, PollMilliseconds(std::chrono::ceil<std::chrono::milliseconds>(left)));
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    char bytes[512];
    const ssize_t count = read(inputFd, bytes, sizeof bytes);
    if (count > 0) {
      replies_.Arrive(std::string_view(bytes, static_cast<std::size_t>(count)),
                      std::chrono::floor<std::chrono::milliseconds>(MonotonicClock::now()));
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  replies_.GiveUp();
  signals_->answersAwaited = 0;
  metaSendsEscapeWasSet_ = replies_.MetaSendsEscapeWasSet();
  const std::vector<TimedBytes>& typedMeanwhile = replies_.OtherArrivals();
  earlyInput_.insert(earlyInput_.end(), typedMeanwhile.begin(), typedMeanwhile.end());
}

void TerminalSession::TakeStartAnswers() {
  if (!answerDeadline_) return;
  ReadStartAnswers();
  if (!started_ || !metaSendsEscapeWasSet_) return;
  // The restore leaves mode 1036 on, as the terminal had it.
  const session_detail::HeldSignals held;
  BuildRestoreBytes(cursorPlace_);
}

TerminalSession::~TerminalSession() {
  Restore();
  session_detail::ForgetSignalState(*signals_);
  if (ownsOutputFd_) close(outputFd_);
  if (ownsInputFd_) close(inputFd_);
}

void TerminalSession::BuildRestoreBytes(std::optional<TerminalPosition> place) {
  std::string bytes = extraLeave_ + SessionRestoreBytes(traits_, place, metaSendsEscapeWasSet_);
  if (outputFd_ < 0) bytes.clear();  // a terminal only for keys: nothing was drawn
  session_detail::SessionState& state = *signals_;
  const int spare = 1 - state.activeRestore.load();
  Store(bytes, state.restore[spare]);
  state.activeRestore.store(spare);
}

void TerminalSession::BuildEnterBytes() {
  std::string enter = SessionEnterBytes(traits_) + extraEnter_;
  if (outputFd_ < 0) enter.clear();  // a terminal only for keys: nothing to draw on
  Store(enter, signals_->enter);
}

void TerminalSession::SetExtraModes(std::string enter, std::string leave) {
  extraEnter_ = std::move(enter);
  extraLeave_ = std::move(leave);
  if (!started_) return;
  // The continue handler reads the entry bytes: none may land while they change.
  const session_detail::HeldSignals held;
  BuildEnterBytes();
  BuildRestoreBytes(cursorPlace_);
}

void TerminalSession::Start(StartQuestions questions, StartAnswers answers) {
  if (started_) return;
  started_ = true;
  session_detail::SessionState& state = *signals_;
  state.fd = outputFd_;
  if (outputFd_ < 0 && standardInputIsTerminal_) state.fd = inputFd_;
  state.haveTermios = state.fd >= 0 && tcgetattr(state.fd, &state.saved) == 0;
  if (state.haveTermios) state.raw = RawFrom(state.saved);
  // The restore is armed before the terminal changes at all: while the terminal is
  // asked its questions only raw mode is on, and an end signal puts back the termios
  // alone (the entry bytes have not gone out yet).
  Store({}, state.enter);
  const int spare = 1 - state.activeRestore.load();
  Store({}, state.restore[spare]);
  state.activeRestore.store(spare);
  state.restored = 0;
  state.redrawRequested = 0;
  session_detail::InstallSignalHandlers(state);
  state.started = 1;
  session_detail::ReenterFromSignal(state);
  TakeKeysTypedBeforeRawMode();
  if (outputFd_ >= 0 && traits_.cursorAddressing) AskAtStart(questions);
  if (answers == StartAnswers::kAtOnce) ReadStartAnswers();
  {
    // The entry bytes and the full restore, together: a signal sees neither or both.
    const session_detail::HeldSignals held;
    BuildEnterBytes();
    BuildRestoreBytes(cursorPlace_);
    if (state.restored == 0 && outputFd_ >= 0)
      WriteAll(state.fd, state.enter.bytes, state.enter.size, {kRestorePatience, nullptr});
  }
}

void TerminalSession::SetEndSignalHook(int (*hook)(int signalNumber)) {
  signals_->endSignalHook = hook;
}

void TerminalSession::SetKeyWaitWake(int eventFd) { signals_->keyWaitWake = eventFd; }

void TerminalSession::Restore() {
  if (!started_) return;
  // Answers still to come decide how mode 1036 is put back.
  TakeStartAnswers();
  started_ = false;
  session_detail::SessionState& state = *signals_;
  {
    // A signal that comes meanwhile waits, then finds the session over: an end signal
    // still ends with status 0, a continue no longer goes back to raw mode.
    const session_detail::HeldSignals held;
    if (state.restored == 0 && state.fd >= 0) {
      state.restored = 1;
      const ByteString& restore = state.restore[state.activeRestore.load()];
      const bool written = session_detail::WriteRestore(state.fd, restore, false, kRestorePatience);
      // After the bytes have gone out: echo comes back only behind the last screen. A
      // terminal that takes nothing more is not waited for.
      if (state.haveTermios) tcsetattr(state.fd, written ? TCSADRAIN : TCSANOW, &state.saved);
    }
    state.restored = 1;
    state.started = 0;
  }
  session_detail::RemoveSignalHandlers(state);
}

void TerminalSession::Write(std::string_view bytes) {
  if (outputFd_ < 0) return;
  const session_detail::HeldSignals held;
  // While the write waits for room the held signals may land: an end signal then
  // restores and ends the program at once, whatever the terminal does.
  session_detail::SessionState& state = *signals_;
  state.writeCut = 1;
  WriteAll(outputFd_, bytes.data(), bytes.size(), {std::nullopt, &held.Previous()});
  state.writeCut = 0;
}

void TerminalSession::SetCursorPlace(TerminalPosition place) {
  if (place == cursorPlace_) return;
  cursorPlace_ = place;
  if (started_ && outputFd_ >= 0) BuildRestoreBytes(place);
}

TerminalSize TerminalSession::QuerySize() const {
  winsize size{};
  if (outputFd_ < 0 || ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
      size.ws_col == 0) {
    return {};
  }
  return {size.ws_row, size.ws_col};
}

bool TerminalSession::RedrawRequested() const { return signals_->redrawRequested != 0; }

bool TerminalSession::TakeRedrawRequest() {
  session_detail::SessionState& state = *signals_;
  if (state.redrawRequested == 0) return false;
  state.redrawRequested = 0;
  return true;
}

}  // namespace klaviatura
