// TerminalKeySource: the keys typed on the terminal, for a descriptor that the
// terminal session has put in raw mode (it owns the modes; this only reads).
//
// Contract:
//   - A reader thread of its own drains the terminal as bytes arrive, whatever the
//     program thread is doing (a tune, a screen being drawn), and stamps each chunk
//     with its arrival on the monotonic clock; the KeyCollector decodes it with those
//     times and keeps the keys in the bounded type-ahead queue. So an Esc typed during
//     a tune is judged by when it came, not by when the trainer next looks.
//   - NextKey returns at once when a key waits. With none it waits without a time-out
//     until one comes (the reader settles a lone Esc on time itself): an idle trainer
//     never wakes. A signal ends the wait early with the empty key (EINTR, or
//     WakeKeyWait from the handler).
//   - A key the filter holds back (the layout switch's key) wakes the program thread's
//     wait too, with the empty key, so the Console presents what it changed; and it
//     sends SIGURG to the program thread (the thread that built the source), which
//     ends any other wait of it (a tune's) for the same.
//   - Keys the full queue refused are answered with the refusal bell, once per
//     NextKey that finds some, on the program thread.
//   - When the terminal is gone (end of input, hang-up), the keys still waiting are
//     given, then NextKey throws InputExhausted: the program ends as at its normal end.
//   - The reader starts at the first NextKey (the session has set raw mode by then),
//     on a small stack of its own. When no thread can be had, that NextKey throws
//     std::system_error (the program's "Out of memory"); anything that fails inside
//     the reader (memory running out in the decoder) ends it, and the next NextKey
//     throws that failure on the program thread. When no eventfd can be had, NextKey
//     reads the terminal itself, in its wait.
//   - StopReading ends the reader, so that another reader may take the next key (the
//     fatal report's wait for one key); keys already collected stay for NextKey.
//   - The Esc delay is the ESCDELAY environment variable's (ms), else 50 ms.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "console/key_source.h"
#include "console/keyboard/key_collector.h"

namespace klaviatura {

class TerminalKeySource final : public KeySource {
 public:
  // UTF-8, the Esc delay from ESCDELAY, no filter.
  explicit TerminalKeySource(int fd);
  TerminalKeySource(int fd, KeyCollectorSettings settings);
  ~TerminalKeySource() override;
  TerminalKeySource(const TerminalKeySource&) = delete;
  TerminalKeySource& operator=(const TerminalKeySource&) = delete;

  KeyString NextKey() override;
  void StopReading() override;
  // Starts the reader now rather than at the first NextKey (which does so itself);
  // throws as NextKey would when no thread can be had.
  void StartReading() {
    if (!readerTried_) StartReader();
  }

  // Bytes read from the terminal before the source took over (keys typed while the
  // program asked the terminal something), taken as if they arrived now.
  void TakeEarlyInput(std::string_view bytes);

  // What answers a key refused by the full queue (the display's bell).
  void SetRefusalBell(std::function<void()> bell) { refusalBell_ = std::move(bell); }

  // Settings from the environment: ESCDELAY.
  static KeyCollectorSettings SettingsFromEnvironment();

 private:
  enum class Pumped : std::uint8_t { kInput, kWoken, kInterrupted, kOver };

  void StartReader();
  void ReaderLoop();
  // Waits for input, or for `wakeFd`, at most until the collector's deadline; hands
  // what came (or the time that passed) to the collector.
  Pumped Pump(int wakeFd);
  // The oldest key under the lock; rings the refusal bell for keys refused meanwhile.
  KeyString TakeKey(bool& ended);
  void Notify();

  int fd_;
  int wakeFd_ = -1;  // the reader (and signals) wake the program thread's wait
  int stopFd_ = -1;  // the program thread stops the reader
  std::mutex mutex_;
  KeyCollector collector_;
  pthread_t owner_ = pthread_self();  // the program thread, which takes the keys
  pthread_t reader_{};
  bool readerRunning_ = false;
  bool readerTried_ = false;
  std::exception_ptr readerFailure_;  // what ended the reader, for the program thread
  std::function<void()> refusalBell_;
};

}  // namespace klaviatura
