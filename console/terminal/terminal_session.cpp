#include "console/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "console/terminal/session_state.h"

namespace klaviatura {

namespace session_detail {

SessionState& State() {
  static SessionState state;
  return state;
}

}  // namespace session_detail

namespace {

using session_detail::ByteString;
using session_detail::State;

constexpr std::string_view kEnterModes = "\x1b[?2004h\x1b[?1036h";
// A crash may come inside a synchronized update: end it first, or the terminal would
// keep holding back its display.
constexpr std::string_view kLeaveModes = "\x1b[?2026l\x1b[?2004l\x1b[?1036l\x1b[0m";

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

TerminalSession::TerminalSession() {
  standardInputIsTerminal_ = isatty(STDIN_FILENO) == 1;
  standardOutputIsTerminal_ = isatty(STDOUT_FILENO) == 1;
  if (standardOutputIsTerminal_) {
    outputFd_ = STDOUT_FILENO;
  } else {
    outputFd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownsOutputFd_ = outputFd_ >= 0;
  }
  traits_ = DetectTerminalTraits();
}

TerminalSession::~TerminalSession() {
  Restore();
  if (ownsOutputFd_) close(outputFd_);
}

int TerminalSession::InputFd() const { return STDIN_FILENO; }

std::string SessionEnterBytes(const TerminalTraits& traits) {
  return traits.autowrapOff + traits.hideCursor + std::string(kEnterModes);
}

std::string SessionRestoreBytes(const TerminalTraits& traits, TerminalPosition place) {
  std::string bytes(kLeaveModes);
  bytes += "\x1b[" + std::to_string(place.row) + ';' + std::to_string(place.column) + 'H';
  bytes += traits.autowrapOn;
  bytes += traits.showCursor;
  return bytes;
}

void TerminalSession::BuildRestoreBytes(TerminalPosition place) {
  std::string bytes = extraLeave_ + SessionRestoreBytes(traits_, place);
  if (outputFd_ < 0) bytes.clear();  // a terminal only for keys: nothing was drawn
  session_detail::SessionState& state = State();
  const int spare = 1 - state.activeRestore.load();
  Store(bytes, state.restore[spare]);
  state.activeRestore.store(spare);
}

void TerminalSession::BuildEnterBytes() {
  std::string enter = SessionEnterBytes(traits_) + extraEnter_;
  if (outputFd_ < 0) enter.clear();  // a terminal only for keys: nothing to draw on
  Store(enter, State().enter);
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

void TerminalSession::Start() {
  if (started_) return;
  started_ = true;
  session_detail::SessionState& state = State();
  state.fd = outputFd_;
  if (outputFd_ < 0 && standardInputIsTerminal_) state.fd = STDIN_FILENO;
  state.haveTermios = state.fd >= 0 && tcgetattr(state.fd, &state.saved) == 0;
  if (state.haveTermios) state.raw = RawFrom(state.saved);
  BuildEnterBytes();
  BuildRestoreBytes(cursorPlace_);
  state.restored = 0;
  state.redrawRequested = 0;
  session_detail::InstallSignalHandlers();
  state.started = 1;
  session_detail::ReenterFromSignal();
}

void TerminalSession::SetEndSignalHook(void (*hook)()) { session_detail::State().endSignalHook = hook; }

void TerminalSession::Restore() {
  if (!started_) return;
  started_ = false;
  session_detail::SessionState& state = State();
  {
    // A signal that comes meanwhile waits, then finds the session over: an end signal
    // still ends with status 0, a continue no longer goes back to raw mode.
    const session_detail::HeldSignals held;
    if (state.restored == 0 && state.fd >= 0) {
      state.restored = 1;
      const ByteString& restore = state.restore[state.activeRestore.load()];
      session_detail::WriteAll(state.fd, restore.bytes, restore.size);
      // After the bytes have gone out: echo comes back only behind the last screen.
      if (state.haveTermios) tcsetattr(state.fd, TCSADRAIN, &state.saved);
    }
    state.restored = 1;
    state.started = 0;
  }
  session_detail::RemoveSignalHandlers();
}

void TerminalSession::Write(std::string_view bytes) {
  if (outputFd_ < 0) return;
  const session_detail::HeldSignals held;
  session_detail::WriteAll(outputFd_, bytes.data(), bytes.size());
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

bool TerminalSession::RedrawRequested() const { return State().redrawRequested != 0; }

bool TerminalSession::TakeRedrawRequest() {
  session_detail::SessionState& state = State();
  if (state.redrawRequested == 0) return false;
  state.redrawRequested = 0;
  return true;
}

}  // namespace klaviatura
