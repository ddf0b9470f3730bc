// The session's signal handlers. Each one uses only async-signal-safe calls on the
// prepared SessionState.
//
//   SIGTERM SIGHUP SIGINT SIGQUIT   restore, then end as at the normal end (status 0)
//   SIGTSTP                         restore, then stop (default action, re-raised)
//   SIGCONT                         raw mode and modes again, full redraw requested
//   SIGWINCH                        full redraw requested
//   SIGSEGV SIGBUS SIGFPE SIGILL SIGABRT   restore, then the default action
//   SIGPIPE                         ignored (a write to a closed pipe just fails)
//
// None uses SA_RESTART, so a key wait in poll() wakes up and the Console redraws.
// The main thread writes the screen with these signals held back (HeldSignals), so a
// restore never lands inside an update; a signal sent to the process may then land on
// another thread (the tune player's), which passes it on to the main thread. Only a
// fault raised by another thread's own code is handled where it happens.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/keyboard/key_wait_wake.h"
#include "console/terminal/session_state.h"

namespace klaviatura::session_detail {

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kAllSignals = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGTSTP, SIGCONT,
                                    SIGWINCH, SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

struct sigaction previousActions[kAllSignals.size()];
struct sigaction previousPipeAction;
bool installed = false;

// The flag constant is unsigned; sa_flags is an int.
constexpr int kNoDefer = static_cast<int>(SA_NODEFER);

template <std::size_t N>
bool IsOneOf(int signalNumber, const std::array<int, N>& signals) {
  for (int candidate : signals) {
    if (candidate == signalNumber) return true;
  }
  return false;
}

void Install(int signalNumber, void (*handler)(int, siginfo_t*, void*), int flags,
             struct sigaction* previous) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags | SA_SIGINFO;
  sigaction(signalNumber, &action, previous);
}

void SetDefault(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

bool OnMainThread() { return pthread_equal(pthread_self(), State().mainThread) != 0; }

// A signal from outside (kill, the terminal) that reached another thread goes on to
// the main thread, which deals with it once it is not writing the screen.
bool PassedToMainThread(int signalNumber, const siginfo_t* information) {
  if (OnMainThread() || State().started == 0) return false;
  const bool fromOutside = information == nullptr || information->si_code <= 0;
  if (!fromOutside) return false;
  pthread_kill(State().mainThread, signalNumber);
  return true;
}

void OnEndSignal(int signalNumber, siginfo_t* information, void*) {
  if (PassedToMainThread(signalNumber, information)) return;
  RestoreFromSignal();
  if (void (*hook)() = State().endSignalHook) hook();
  _exit(0);
}

void OnCrashSignal(int signalNumber, siginfo_t* information, void*) {
  if (PassedToMainThread(signalNumber, information)) return;
  RestoreFromSignal();
  // SA_NODEFER: with the default action back the re-raised signal ends the process
  // at once (a fault would also recur on return).
  SetDefault(signalNumber);
  raise(signalNumber);
}

void OnStopSignal(int signalNumber, siginfo_t* information, void*) {
  if (PassedToMainThread(signalNumber, information)) return;
  const int savedErrno = errno;
  RestoreFromSignal();
  // Held back while this handler runs, the re-raised SIGTSTP stops the process with
  // the default action as soon as it returns; SIGCONT's handler installs this again.
  SetDefault(SIGTSTP);
  raise(SIGTSTP);
  errno = savedErrno;
}

void OnContinueSignal(int signalNumber, siginfo_t* information, void*) {
  if (PassedToMainThread(signalNumber, information)) return;
  const int savedErrno = errno;
  ReenterFromSignal();
  Install(SIGTSTP, OnStopSignal, 0, nullptr);
  State().redrawRequested = 1;
  WakeKeyWait();
  errno = savedErrno;
}

void OnResizeSignal(int signalNumber, siginfo_t* information, void*) {
  const int savedErrno = errno;
  State().redrawRequested = 1;
  // The key wait must end for the redraw, even when the signal came just before it began.
  WakeKeyWait();
  PassedToMainThread(signalNumber, information);
  errno = savedErrno;
}

}  // namespace

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signalNumber : kAllSignals) sigaddset(&held, signalNumber);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Someone else's non-blocking flag on the shared terminal: wait for room.
        pollfd room{fd, POLLOUT, 0};
        poll(&room, 1, 1000);
        continue;
      }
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
    if (IsOneOf(signalNumber, kEndSignals)) {
      Install(signalNumber, OnEndSignal, 0, previous);
    } else if (IsOneOf(signalNumber, kCrashSignals)) {
      Install(signalNumber, OnCrashSignal, kNoDefer, previous);
    } else if (signalNumber == SIGTSTP) {
      Install(signalNumber, OnStopSignal, 0, previous);
    } else if (signalNumber == SIGCONT) {
      Install(signalNumber, OnContinueSignal, 0, previous);
    } else {
      Install(signalNumber, OnResizeSignal, 0, previous);
    }
  }
  // The fatal error report may go to a pipe whose reader is gone: that write fails
  // (EPIPE) instead of ending the program with a signal and no restore.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipeAction);
  installed = true;
}

void RemoveSignalHandlers() {
  if (!installed) return;
  std::size_t slot = 0;
  for (int signalNumber : kAllSignals) sigaction(signalNumber, &previousActions[slot++], nullptr);
  sigaction(SIGPIPE, &previousPipeAction, nullptr);
  installed = false;
}

}  // namespace klaviatura::session_detail
