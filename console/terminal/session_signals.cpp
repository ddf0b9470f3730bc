// The session's signal handlers. Each one uses only async-signal-safe calls on the
// prepared SessionState.
//
//   SIGTERM SIGHUP SIGINT SIGQUIT   restore, then end as at the normal end (status 0)
//   SIGTSTP                         restore, then stop (default action, re-raised)
//   SIGCONT                         raw mode and modes again, full redraw requested
//   SIGWINCH                        full redraw requested
//   SIGSEGV SIGBUS SIGFPE SIGILL SIGABRT   restore, then the default action
//
// None uses SA_RESTART, so a key wait in poll() wakes up and the Console redraws. A
// signal may land on another thread (the tune player's): the redraw signals are then
// passed on to the main thread, whose poll() must be the one to wake.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/terminal/session_state.h"

namespace klaviatura::session_detail {

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kAllSignals = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGTSTP, SIGCONT,
                                    SIGWINCH, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

struct sigaction previousActions[kAllSignals.size()];
bool installed = false;

// The flag constants are unsigned; sa_flags is an int.
constexpr int kResetHandler = static_cast<int>(SA_RESETHAND);
constexpr int kNoDefer = static_cast<int>(SA_NODEFER);

void Install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, previous);
}

void WakeMainThread() {
  SessionState& state = State();
  if (pthread_equal(pthread_self(), state.mainThread) == 0) {
    pthread_kill(state.mainThread, SIGWINCH);
  }
}

void OnEndSignal(int) {
  RestoreFromSignal();
  _exit(0);
}

void OnCrashSignal(int signalNumber) {
  // SA_RESETHAND has put the default action back; the re-raised signal is delivered
  // as soon as this handler returns (a fault would also recur on return).
  RestoreFromSignal();
  raise(signalNumber);
}

void OnStopSignal(int);

void OnContinueSignal(int) {
  const int savedErrno = errno;
  ReenterFromSignal();
  Install(SIGTSTP, OnStopSignal, kResetHandler, nullptr);
  State().redrawRequested = 1;
  WakeMainThread();
  errno = savedErrno;
}

void OnStopSignal(int) {
  const int savedErrno = errno;
  // SA_RESETHAND: the re-raised SIGTSTP stops the process with the default action
  // when this handler returns; SIGCONT's handler installs this one again.
  RestoreFromSignal();
  raise(SIGTSTP);
  errno = savedErrno;
}

void OnResizeSignal(int) {
  const int savedErrno = errno;
  State().redrawRequested = 1;
  WakeMainThread();
  errno = savedErrno;
}

}  // namespace

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void RestoreFromSignal() {
  SessionState& state = State();
  if (state.started == 0 || state.restored != 0) return;
  state.restored = 1;
  const int savedErrno = errno;
  if (state.fd >= 0) {
    const ByteString& restore = state.restore[state.activeRestore.load()];
    WriteAll(state.fd, restore.bytes, restore.size);
    if (state.haveTermios) tcsetattr(state.fd, TCSANOW, &state.saved);
  }
  errno = savedErrno;
}

void ReenterFromSignal() {
  SessionState& state = State();
  if (state.started == 0) return;
  const int savedErrno = errno;
  if (state.fd >= 0) {
    if (state.haveTermios) tcsetattr(state.fd, TCSANOW, &state.raw);
    WriteAll(state.fd, state.enter.bytes, state.enter.size);
  }
  state.restored = 0;
  errno = savedErrno;
}

void InstallSignalHandlers() {
  if (installed) return;
  State().mainThread = pthread_self();
  std::size_t slot = 0;
  for (int signalNumber : kAllSignals) {
    struct sigaction* previous = &previousActions[slot++];
    bool isEnd = false;
    for (int end : kEndSignals) isEnd = isEnd || end == signalNumber;
    bool isCrash = false;
    for (int crash : kCrashSignals) isCrash = isCrash || crash == signalNumber;
    if (isEnd) {
      Install(signalNumber, OnEndSignal, 0, previous);
    } else if (isCrash) {
      Install(signalNumber, OnCrashSignal, kResetHandler | kNoDefer, previous);
    } else if (signalNumber == SIGTSTP) {
      Install(signalNumber, OnStopSignal, kResetHandler, previous);
    } else if (signalNumber == SIGCONT) {
      Install(signalNumber, OnContinueSignal, 0, previous);
    } else {
      Install(signalNumber, OnResizeSignal, 0, previous);
    }
  }
  installed = true;
}

void RemoveSignalHandlers() {
  if (!installed) return;
  std::size_t slot = 0;
  for (int signalNumber : kAllSignals) sigaction(signalNumber, &previousActions[slot++], nullptr);
  installed = false;
}

}  // namespace klaviatura::session_detail
