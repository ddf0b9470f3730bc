// TerminalKeySource: the keys typed on the terminal, for a descriptor that the
// terminal session has put in raw mode (it owns the modes; this only reads).
//
// Contract:
//   - While the program thread is busy (a tune, a screen being drawn) a reader thread
//     of its own drains the terminal as bytes arrive and stamps each chunk with its
//     arrival on the monotonic clock; the KeyCollector decodes it with those times and
//     keeps the keys in the bounded type-ahead queue. So an Esc typed during a tune is
//     judged by when it came, not by when the trainer next looks.
//   - NextKey returns at once when a key waits. With none, the program thread takes the
//     reading over for the wait: the reader is parked, and the program thread itself
//     waits on the terminal, reads, stamps and decodes what comes the same way, and
//     returns the key with no thread between the read and the answer. It keeps the
//     reading until ProgramBusy says it is about to wait for something else (a tune,
//     a delay: the program's clock says so before each of its waits); then the reader
//     takes it back. Bytes are read by one thread at a time, each under the
//     collector's lock, so their order is kept. Between a key and the next wait (the
//     trainer answering it, microseconds) what is typed waits in the terminal and is
//     stamped when it is read. The wait has no time-out (a lone Esc is settled on
//     time): an idle trainer never wakes. A signal ends the wait early with the empty
//     key (EINTR, or WakeKeyWait from the handler).
//   - Once the reader has collected an Esc, it reads no more until the program thread
//     has taken that Esc and says what comes next: an Esc may end the program, and
//     what is typed after the one that does belongs to the shell. Meanwhile it only
//     watches the terminal: it asks how many bytes wait each time more come, and
//     notes when each batch arrived (ArrivalStamps), to within a few milliseconds.
//     ProgramBusy after the Esc was taken lets the reader go on (the Esc did not end
//     the program: the continue menu beeps); NextKey reads for itself as always;
//     either reads the waiting bytes and decodes them batch by batch with their
//     arrival times, so Esc, Esc, a typed during a tune keep their meaning. StopReading
//     (the farewell) ends the reader with the later keys never read. Only bytes that
//     came in the same read as the Esc, or within its Esc delay, are read with it.
//   - A key the filter holds back (the layout switch's key) wakes the program thread's
//     wait too, with the empty key, so the Console presents what it changed; and it
//     sends SIGURG to the program thread (the thread that built the source), which
//     ends any other wait of it (a tune's) for the same.
//   - Keys the full queue refused are answered with the refusal bell, once per
//     NextKey that finds some, on the program thread.
//   - When the terminal is gone (end of input, hang-up), the keys still waiting are
//     given, then NextKey throws InputExhausted: the program ends as at its normal end.
//   - The reader starts at the first NextKey (the session has set raw mode by then),
//     or at StartReading, on a small stack of its own, parked: the program thread
//     keeps the reading until the next ProgramBusy. When no thread can be had, that NextKey throws
//     std::system_error (the program's "Out of memory"); anything that fails inside
//     the reader (memory running out in the decoder) ends it, and the next NextKey
//     throws that failure on the program thread. When no eventfd can be had, NextKey
//     reads the terminal itself, in its wait.
//   - StopReading ends the reader, so that another reader may take the next key (the
//     fatal report's wait for one key); keys already collected stay for NextKey.
//   - The Esc delay is the ESCDELAY environment variable's (ms), else 50 ms.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "console/core/arrival_stamps.h"
#include "console/core/key_collector.h"
#include "console/core/key_source.h"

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
  // Starts the reader now rather than at the first NextKey (which does so itself),
  // parked until the next ProgramBusy; throws as NextKey would when no thread can be
  // had.
  void StartReading() {
    if (!readerTried_) StartReader();
  }

  // The program thread is about to wait for something other than a key: the reader
  // reads from now on, until the next NextKey that finds no key waiting.
  void ProgramBusy();

  // Bytes read from the terminal before the source took over (keys typed while the
  // program asked the terminal something), taken as if the source had read them at
  // `arrival` (not later than now).
  void TakeEarlyInput(std::string_view bytes, KeyTime arrival);

  // What answers a key refused by the full queue (the display's bell).
  void SetRefusalBell(std::function<void()> bell) { refusalBell_ = std::move(bell); }

  // The descriptor that ends the program thread's wait with the empty key when written
  // (WakeKeyWait): for a signal handler, while this source lives.
  int WakeDescriptor() const { return wakeFd_; }

  // Settings from the environment: ESCDELAY.
  static KeyCollectorSettings SettingsFromEnvironment();

 private:
  enum class Pumped : std::uint8_t { kInput, kWoken, kInterrupted, kOver };

  void StartReader();
  void ReaderLoop();
  // Waits for input, or for `wakeFd`, at most until the collector's deadline; hands
  // what came (or the time that passed) to the collector. The reader passes the turn
  // it read under: when the program thread has taken the reading over since, it reads
  // nothing and is kWoken.
  Pumped Pump(int wakeFd, const std::uint64_t* readerTurn = nullptr);
  // The reader's wait while an Esc it collected waits to be taken: notes the arrival
  // of what is typed meanwhile, reads nothing; returns when it is woken.
  void WatchWhileHeld(std::uint64_t turn);
  // The program thread's wait while the reader is parked: until a key, the end, a key
  // the filter held back, a wake or a signal.
  Pumped ReadForKey();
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
  // Under mutex_: who reads. The program thread sets programReads_ for its wait and
  // counts a new turn each time; the reader waits on turnChanged_ while it is set.
  bool programReads_ = false;
  bool stopping_ = false;
  // Under mutex_: the reader collected an Esc and waits until it has been taken and
  // the program thread hands the reading back (ProgramBusy) or takes it (NextKey).
  bool escapeHeld_ = false;
  // Under mutex_: when the bytes that waited unread during the hold arrived.
  ArrivalStamps stamps_;
  std::uint64_t turn_ = 0;
  std::condition_variable turnChanged_;
  std::exception_ptr readerFailure_;  // what ended the reader, for the program thread
  std::function<void()> refusalBell_;
};

}  // namespace klaviatura
