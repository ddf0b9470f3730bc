// The part of the terminal session that signal handlers use: fixed buffers and plain
// values only, prepared in advance, so that a handler needs nothing but write(),
// tcsetattr() and sigaction(). Internal to the terminal session; one per process.
#pragma once

#include <pthread.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>

namespace klaviatura::session_detail {

struct ByteString {
  char bytes[192];
  std::size_t size;
};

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
};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");
static_assert(std::atomic<int (*)(int)>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

SessionState& State();

// Async-signal-safe: writes `restore` (after CAN when `cut`: a sequence was cut off);
// a terminal with no room for it has its pending output discarded and its output
// restarted first. Waits at most `patience`; whether all went out.
bool WriteRestore(int fd, const ByteString& restore, bool cut, std::chrono::milliseconds patience);

// Async-signal-safe: the restore bytes and the saved termios, once.
void RestoreFromSignal();

// Async-signal-safe: raw termios and the enter bytes again, after a continue.
void ReenterFromSignal();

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

void InstallSignalHandlers();
void RemoveSignalHandlers();

}  // namespace klaviatura::session_detail
