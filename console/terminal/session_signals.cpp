// The session's signal handlers. Each one uses only async-signal-safe calls on the
// prepared SessionState of the session that installed them.
//
//   every signal whose default action ends the process without a core dump
//   (SIGTERM SIGHUP SIGINT SIGQUIT SIGUSR1 SIGUSR2 SIGALRM SIGVTALRM SIGPROF SIGPWR
//   SIGSTKFLT)                      restore, then end as at the normal end (status 0,
//                                   or what the end-signal hook returns)
//   SIGTSTP                         restore, then stop (default action, re-raised)
//   SIGCONT                         raw mode and modes again, full redraw requested
//   SIGWINCH                        full redraw requested
//   SIGURG                          nothing: it only ends the program thread's wait
//                                   (a tune's), so that it presents what the key
//                                   reader changed (the layout's state) at once
//   faults and those whose default action dumps core (SIGSEGV SIGBUS SIGFPE SIGILL
//   SIGABRT SIGTRAP SIGSYS SIGXCPU SIGXFSZ)   restore, then the default action
//   SIGPIPE                         ignored (a write to a closed pipe just fails)
//
// A restore from a handler waits at most kRestorePatience for a terminal that has
// stopped reading, so that an end signal is acted on even then.
//
// None uses SA_RESTART, so a key wait in poll() wakes up and the Console redraws.
// The main thread writes the screen with these signals held back (HeldSignals), so a
// restore never lands inside an update; a signal sent to the process may then land on
// another thread (the tune player's), which passes it on to the main thread. Only a
// fault raised by another thread's own code is handled where it happens.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "console/keyboard/key_wait_wake.h"
#include "console/terminal/session_state.h"
#include "console/terminal/write_all.h"

namespace klaviatura::session_detail {

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,  SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                      SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::array kOtherSignals = {SIGTSTP, SIGCONT, SIGWINCH, SIGURG};
constexpr std::size_t kHandledCount =
    kEndSignals.size() + kCrashSignals.size() + kOtherSignals.size();

constexpr std::array<int, kHandledCount> AllHandledSignals() {
  std::array<int, kHandledCount> all{};
  std::size_t next = 0;
  for (int signalNumber : kEndSignals) all[next++] = signalNumber;
  for (int signalNumber : kCrashSignals) all[next++] = signalNumber;
  for (int signalNumber : kOtherSignals) all[next++] = signalNumber;
  return all;
}
constexpr std::array kAllSignals = AllHandledSignals();
static_assert(kAllSignals.size() == kHandledSignalCount, "one saved disposition per signal");

constexpr std::chrono::milliseconds kRestorePatience{250};
constexpr char kCancelSequence = '\x18';  // CAN: ends an escape sequence cut short

// The session whose state the handlers use. A handler reaches nothing but globals, so
// this is the one global of the signal state; everything else lives in the
// TerminalSession's SessionState. A lock-free atomic, read by handlers on any thread;
// set before the handlers are installed and cleared only as the session goes away.
std::atomic<SessionState*> handlersState{nullptr};
static_assert(std::atomic<SessionState*>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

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

// A signal from outside (kill, the terminal) that reached another thread goes on to
// the main thread, which deals with it once it is not writing the screen.
bool PassedToMainThread(const SessionState* state, int signalNumber, const siginfo_t* information) {
  if (state == nullptr || state->started == 0) return false;
  if (pthread_equal(pthread_self(), state->mainThread) != 0) return false;
  const bool fromOutside = information == nullptr || information->si_code <= 0;
  if (!fromOutside) return false;
  pthread_kill(state->mainThread, signalNumber);
  return true;
}

void RestoreFromSignal(SessionState* state) {
  if (state != nullptr) RestoreFromSignal(*state);
}

void OnEndSignal(int signalNumber, siginfo_t* information, void*) {
  SessionState* state = handlersState.load();
  if (PassedToMainThread(state, signalNumber, information)) return;
  RestoreFromSignal(state);
  int status = 0;
  if (state != nullptr) {
    if (int (*hook)(int) = state->endSignalHook) status = hook(signalNumber);
  }
  _exit(status);
}

void OnCrashSignal(int signalNumber, siginfo_t* information, void*) {
  SessionState* state = handlersState.load();
  if (PassedToMainThread(state, signalNumber, information)) return;
  RestoreFromSignal(state);
  // SA_NODEFER: with the default action back the re-raised signal ends the process
  // at once (a fault would also recur on return).
  SetDefault(signalNumber);
  raise(signalNumber);
}

void OnStopSignal(int signalNumber, siginfo_t* information, void*) {
  SessionState* state = handlersState.load();
  if (PassedToMainThread(state, signalNumber, information)) return;
  const int savedErrno = errno;
  RestoreFromSignal(state);
  // Held back while this handler runs, the re-raised SIGTSTP stops the process with
  // the default action as soon as it returns; SIGCONT's handler installs this again.
  SetDefault(SIGTSTP);
  raise(SIGTSTP);
  errno = savedErrno;
}

void OnContinueSignal(int signalNumber, siginfo_t* information, void*) {
  SessionState* state = handlersState.load();
  if (state == nullptr || PassedToMainThread(state, signalNumber, information)) return;
  const int savedErrno = errno;
  ReenterFromSignal(*state);
  Install(SIGTSTP, OnStopSignal, 0, nullptr);
  state->redrawRequested = 1;
  WakeKeyWait(state->keyWaitWake.load());
  errno = savedErrno;
}

void OnResizeSignal(int signalNumber, siginfo_t* information, void*) {
  SessionState* state = handlersState.load();
  if (state == nullptr) return;
  const int savedErrno = errno;
  state->redrawRequested = 1;
  // The key wait must end for the redraw, even when the signal came just before it began.
  WakeKeyWait(state->keyWaitWake.load());
  PassedToMainThread(state, signalNumber, information);
  errno = savedErrno;
}

void OnWakeSignal(int, siginfo_t*, void*) {}

}  // namespace

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signalNumber : kAllSignals) sigaddset(&held, signalNumber);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool WriteRestore(int fd, const ByteString& restore, bool cut, std::chrono::milliseconds patience) {
  char bytes[sizeof restore.bytes + 1];
  std::size_t size = 0;
  if (cut) bytes[size++] = kCancelSequence;
  for (std::size_t at = 0; at < restore.size; ++at) bytes[size++] = restore.bytes[at];
  // First behind what is already on its way: a terminal that reads, however slowly
  // (a network between), takes the last screen and then the restore.
  if (WriteAll(fd, bytes, size, {patience / 2, nullptr})) return true;
  // No room: the terminal has stopped reading, or its output is stopped. What waits
  // for it is a screen it will never need; discard it and restart the output, so
  // that the restore is the first thing the terminal reads when it reads again. The
  // bytes go out whole, after CAN (a part may be out already: then it comes twice).
  tcflush(fd, TCOFLUSH);
  tcflow(fd, TCOON);
  bytes[0] = kCancelSequence;
  for (std::size_t at = 0; at < restore.size; ++at) bytes[at + 1] = restore.bytes[at];
  return WriteAll(fd, bytes, restore.size + 1, {patience - patience / 2, nullptr});
}

void RestoreFromSignal(SessionState& state) {
  if (state.started == 0 || state.restored != 0) return;
  state.restored = 1;
  const int savedErrno = errno;
  if (state.fd >= 0) {
    const ByteString& restore = state.restore[state.activeRestore.load()];
    WriteRestore(state.fd, restore, state.writeCut != 0, kRestorePatience);
    // Dropped before the terminal's own mode is back, which would echo them.
    if (state.answersAwaited != 0) tcflush(state.fd, TCIFLUSH);
    if (state.haveTermios) tcsetattr(state.fd, TCSANOW, &state.saved);
  }
  errno = savedErrno;
}

void ReenterFromSignal(SessionState& state) {
  if (state.started == 0) return;
  const int savedErrno = errno;
  if (state.fd >= 0) {
    if (state.haveTermios) tcsetattr(state.fd, TCSANOW, &state.raw);
    WriteAll(state.fd, state.enter.bytes, state.enter.size, {kRestorePatience, nullptr});
  }
  state.restored = 0;
  errno = savedErrno;
}

void InstallSignalHandlers(SessionState& state) {
  if (state.handlersInstalled) return;
  state.mainThread = pthread_self();
  handlersState.store(&state);
  std::size_t slot = 0;
  for (int signalNumber : kAllSignals) {
    struct sigaction* previous = &state.previousActions[slot++];
    if (IsOneOf(signalNumber, kEndSignals)) {
      Install(signalNumber, OnEndSignal, 0, previous);
    } else if (IsOneOf(signalNumber, kCrashSignals)) {
      Install(signalNumber, OnCrashSignal, kNoDefer, previous);
    } else if (signalNumber == SIGTSTP) {
      Install(signalNumber, OnStopSignal, 0, previous);
    } else if (signalNumber == SIGCONT) {
      Install(signalNumber, OnContinueSignal, 0, previous);
    } else if (signalNumber == SIGURG) {
      Install(signalNumber, OnWakeSignal, 0, previous);
    } else {
      Install(signalNumber, OnResizeSignal, 0, previous);
    }
  }
  // The fatal error report may go to a pipe whose reader is gone: that write fails
  // (EPIPE) instead of ending the program with a signal and no restore.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &state.previousPipeAction);
  state.handlersInstalled = true;
}

void RemoveSignalHandlers(SessionState& state) {
  if (!state.handlersInstalled) return;
  std::size_t slot = 0;
  for (int signalNumber : kAllSignals)
    sigaction(signalNumber, &state.previousActions[slot++], nullptr);
  sigaction(SIGPIPE, &state.previousPipeAction, nullptr);
  state.handlersInstalled = false;
}

void ForgetSignalState(SessionState& state) {
  // Another session may have installed the handlers since: its state stays theirs.
  SessionState* expected = &state;
  handlersState.compare_exchange_strong(expected, nullptr);
}

}  // namespace klaviatura::session_detail
