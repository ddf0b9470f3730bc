// The terminal session's signal state: what its handlers use (fixed buffers and plain
// values only, prepared in advance, so that a handler needs nothing but write(),
// tcsetattr(), tcflush() and sigaction()) and the dispositions they replaced. Owned by the
// TerminalSession; internal to it.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace klaviatura::session_detail {

struct ByteString {
  char bytes[192];
  std::size_t size;
};

// How many signals the session handles (SIGPIPE, only ignored, aside).
inline constexpr std::size_t kHandledSignalCount = 24;

struct SessionState {
  int fd = -1;  // the terminal, or -1 when there is none to change
  bool haveTermios = false;
  termios saved{};
  termios raw{};
  ByteString enter{};  // modes on, from raw mode
  // What puts the terminal back. Two copies: the session rewrites the one not in use
  // when the cursor's place changes, then switches, so a handler never reads a half
  // written string.
  ByteString restore[2]{};
  std::atomic<int> activeRestore{0};
  // The flags below are read by handlers that may run on any thread (a signal sent
  // to the process lands on whichever thread does not hold it back), so they are
  // lock-free atomics rather than volatile sig_atomic_t, which is safe only within
  // one thread. `started` is set last: a handler that sees it also sees mainThread.
  std::atomic<int> started{0};
  std::atomic<int> restored{0};
  std::atomic<int> redrawRequested{0};
  // The main thread is inside a write that the terminal has not taken whole: a
  // restore then first cancels whatever sequence was cut off.
  std::atomic<int> writeCut{0};
  pthread_t mainThread{};
  // Run after the restore when a signal ends the program (TerminalSession::SetEndSignalHook).
  std::atomic<int (*)(int)> endSignalHook{nullptr};
  // The terminal's answers to the start questions are still awaited: they may wait in
  // its input, where a restore by a signal drops them, so that the shell after the
  // program does not read them as typed text.
  std::atomic<int> answersAwaited{0};
  // The waiting key source's wake-up descriptor (TerminalSession::SetKeyWaitWake), or -1.
  std::atomic<int> keyWaitWake{-1};
  // What the handlers replaced, put back when they are removed; the main thread's only.
  struct sigaction previousActions[kHandledSignalCount] {};
  struct sigaction previousPipeAction {};
  bool handlersInstalled = false;
};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");
static_assert(std::atomic<int (*)(int)>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

// Async-signal-safe: writes `restore` (after CAN when `cut`: a sequence was cut off);
// a terminal with no room for it has its pending output discarded and its output
// restarted first. Waits at most `patience`; whether all went out.
bool WriteRestore(int fd, const ByteString& restore, bool cut, std::chrono::milliseconds patience);

// Async-signal-safe: the restore bytes and the saved termios, once.
void RestoreFromSignal(SessionState& state);

// Async-signal-safe: raw termios and the enter bytes again, after a continue.
void ReenterFromSignal(SessionState& state);

// While one lives, the calling thread holds back the session's signals: the main
// thread writes the screen inside one, so that a handler runs only between updates.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // The mask from before: the signals that may land while a write waits for room.
  const sigset_t& Previous() const { return previous_; }

 private:
  sigset_t previous_;
};

// Makes `state` the one the handlers reach, then installs them (once). The handlers
// stay until RemoveSignalHandlers; `state` stays theirs until ForgetSignalState.
void InstallSignalHandlers(SessionState& state);
void RemoveSignalHandlers(SessionState& state);
// The handlers no longer reach `state` (if it is still theirs): before it goes away.
void ForgetSignalState(SessionState& state);

}  // namespace klaviatura::session_detail
