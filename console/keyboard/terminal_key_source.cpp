#include "console/keyboard/terminal_key_source.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "base/monotonic_time.h"
#include "base/system_time.h"

namespace klaviatura {

namespace {

constexpr std::size_t kReadSize = 4096;
// While an Esc waits to be taken, how often the reader asks how many bytes wait in
// the terminal once some have come (a poll would say "readable" at once, again and
// again): the arrival times it notes are this exact.
constexpr std::chrono::milliseconds kWatchInterval{5};

KeyTime Now() { return std::chrono::floor<std::chrono::milliseconds>(MonotonicClock::now()); }

// -1 when none can be had: then the source does without the reader thread.
int MakeEventFd() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void ClearEventFd(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

void SignalEventFd(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

// The reader's stack: it runs poll, read into a 4 KiB buffer and the decoder, whose
// keys live on the heap. A small stack of its own (not the default 8 MiB of address
// space) lets the reader be had whenever the program can start at all. Sanitizers
// make every frame larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kReaderStackBytes = std::size_t{1} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kReaderStackBytes = std::size_t{1} << 20;
#else
constexpr std::size_t kReaderStackBytes = std::size_t{128} << 10;
#endif
#else
constexpr std::size_t kReaderStackBytes = std::size_t{128} << 10;
#endif
constexpr const char* kReaderThreadName = "key reader";
constexpr int kWakeSignal = SIGURG;

// Starts `body(argument)` on a thread with a stack of `stackBytes`; the error number
// when none can be had.
int StartThread(pthread_t& thread, std::size_t stackBytes, const char* name, void* (*body)(void*),
                void* argument) {
  pthread_attr_t attributes;
  if (const int failed = pthread_attr_init(&attributes); failed != 0) return failed;
  int result = pthread_attr_setstacksize(&attributes, stackBytes);
  if (result == 0) result = pthread_create(&thread, &attributes, body, argument);
  pthread_attr_destroy(&attributes);
  if (result == 0) pthread_setname_np(thread, name);
  return result;
}

// The reader thread takes no signal sent to the process: they go to the program
// thread, whose waits they are meant to end. Faults stay deliverable where they
// happen, once the thread runs its own code: it is born with every signal held, so
// that a fault signal sent to the process from outside never lands on a thread that
// is still being set up (a thread checker's bookkeeping, for one, is not there yet).
sigset_t FaultSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigaddset(&signals, fault);
  return signals;
}

}  // namespace

KeyCollectorSettings TerminalKeySource::SettingsFromEnvironment() {
  KeyCollectorSettings settings;
  settings.decoder.escapeDelay = EscapeDelayFromSetting(std::getenv("ESCDELAY"));
  return settings;
}

TerminalKeySource::TerminalKeySource(int fd) : TerminalKeySource(fd, SettingsFromEnvironment()) {}

TerminalKeySource::TerminalKeySource(int fd, KeyCollectorSettings settings)
    : fd_(fd), wakeFd_(MakeEventFd()), stopFd_(MakeEventFd()), collector_(std::move(settings)) {}

TerminalKeySource::~TerminalKeySource() {
  StopReading();
  if (stopFd_ >= 0) close(stopFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

void TerminalKeySource::StartReader() {
  readerTried_ = true;
  if (wakeFd_ < 0 || stopFd_ < 0) return;  // nothing to wake the program thread with
  // The reader begins parked: the program thread starts it at its first wait for a
  // key or just before its first other wait, and keeps the reading until ProgramBusy.
  {
    std::lock_guard lock(mutex_);
    programReads_ = true;
    ++turn_;
  }
  sigset_t every;
  sigfillset(&every);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &every, &previous);
  const int created = StartThread(
      reader_, kReaderStackBytes, kReaderThreadName,
      [](void* source) -> void* {
        static_cast<TerminalKeySource*>(source)->ReaderLoop();
        return nullptr;
      },
      this);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Without its reader the keyboard would lose keys typed during tunes: the program
  // does not go on with less, it reports that the system lacks the means.
  if (created != 0) throw std::system_error(created, std::generic_category(), "key reader");
  readerRunning_ = true;
}

void TerminalKeySource::StopReading() {
  readerTried_ = true;  // from now on NextKey reads for itself
  if (!readerRunning_) return;
  readerRunning_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  turnChanged_.notify_one();
  SignalEventFd(stopFd_);
  pthread_join(reader_, nullptr);
}

void TerminalKeySource::ProgramBusy() {
  if (!readerRunning_) return;
  bool release = false;
  {
    std::lock_guard lock(mutex_);
    // An Esc the program thread read in its wait and has not taken yet (a signal ended
    // the wait first) holds the reader as one it collected itself would.
    const bool escapeWaiting = collector_.EscapeWaiting();
    release = escapeHeld_ && !escapeWaiting;
    if (!programReads_ && !release) return;
    programReads_ = false;
    escapeHeld_ = escapeWaiting;
  }
  turnChanged_.notify_one();
  if (release) SignalEventFd(stopFd_);  // the reader watches the terminal: it reads again
}

void TerminalKeySource::ReaderLoop() {
  const sigset_t faults = FaultSignals();
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
  try {
    for (;;) {
      std::uint64_t turn = 0;
      bool held = false;
      {
        std::unique_lock lock(mutex_);
        turnChanged_.wait(lock, [this] { return !programReads_ || stopping_; });
        if (stopping_) return;
        turn = turn_;
        held = escapeHeld_;
      }
      if (held) {
        WatchWhileHeld(turn);
        continue;
      }
      const Pumped pumped = Pump(stopFd_, &turn);
      if (pumped == Pumped::kWoken) continue;  // parked, or told to stop: see above
      Notify();
      if (pumped == Pumped::kOver) return;
    }
  } catch (...) {
    // Whatever failed here (memory, most likely) is the program's fatal error: the
    // program thread takes it at its next NextKey and reports it.
    {
      std::lock_guard lock(mutex_);
      readerFailure_ = std::current_exception();
    }
    SignalEventFd(wakeFd_);
  }
}

void TerminalKeySource::Notify() {
  bool heldBack = false;
  {
    std::lock_guard lock(mutex_);
    heldBack = collector_.TakeHeldBackCount() > 0;
  }
  // The reader runs only while the program thread is busy: the keys it keeps are found
  // by the next NextKey. What the filter acted on (the layout switched) is shown at
  // once: the next wait for a key returns at once for the Console to present it, and
  // the signal ends a wait of the program thread's own (a tune's; the session's
  // handler does nothing else; without one it is ignored and nothing happens).
  if (!heldBack) return;
  SignalEventFd(wakeFd_);
  pthread_kill(owner_, kWakeSignal);
}

void TerminalKeySource::WatchWhileHeld(std::uint64_t turn) {
  // Whether the terminal has said it has input: from then on it is asked at intervals.
  bool seen = false;
  for (;;) {
    std::optional<std::chrono::milliseconds> timeout;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || programReads_ || turn_ != turn || !escapeHeld_) return;
      if (std::optional<KeyTime> deadline = collector_.Deadline()) timeout = *deadline - Now();
      if (seen && (!timeout || *timeout > kWatchInterval)) timeout = kWatchInterval;
    }
    std::array<pollfd, 2> ready = {pollfd{stopFd_, POLLIN, 0}, pollfd{fd_, POLLIN, 0}};
    const int result = poll(ready.data(), seen ? 1 : 2, PollMilliseconds(timeout));
    const KeyTime now = Now();
    if (result > 0 && ready[0].revents != 0) {
      ClearEventFd(stopFd_);
      return;  // the Esc was taken, the reading changes hands, or the end
    }
    // Readable, hung up or failed alike: the bytes are counted, not read, from now on.
    if (result != 0) seen = true;
    std::lock_guard lock(mutex_);
    if (stopping_ || programReads_ || turn_ != turn || !escapeHeld_) return;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
      stamps_.Saw(static_cast<std::size_t>(waiting), now);
    }
    collector_.LetTimePass(now);
  }
}

TerminalKeySource::Pumped TerminalKeySource::Pump(int wakeFd, const std::uint64_t* readerTurn) {
  std::optional<std::chrono::milliseconds> timeout;
  {
    std::lock_guard lock(mutex_);
    if (collector_.Ended()) return Pumped::kOver;
    if (std::optional<KeyTime> deadline = collector_.Deadline()) timeout = *deadline - Now();
  }
  std::array<pollfd, 2> ready = {pollfd{fd_, POLLIN, 0}, pollfd{wakeFd, POLLIN, 0}};
  const int result = poll(ready.data(), ready.size(), PollMilliseconds(timeout));
  const KeyTime now = Now();
  if (result < 0 && errno == EINTR) return Pumped::kInterrupted;
  if (result > 0 && ready[1].revents != 0) {
    ClearEventFd(wakeFd);
    return Pumped::kWoken;
  }
  std::lock_guard lock(mutex_);
  // An Esc may end the program: what is typed after one the reader collected stays in
  // the terminal until the program thread has taken it and goes on. Decided under the
  // lock the Esc came under, so that the program thread cannot take it in between.
  const auto collected = [this, readerTurn] {
    if (readerTurn != nullptr && collector_.EscapeWaiting()) escapeHeld_ = true;
    return Pumped::kInput;
  };
  // The reader reads only in the turn it polled in: once the program thread has taken
  // the reading over (even if it has handed it back since), what the poll saw may be
  // gone, and a read would wait with the lock held.
  if (readerTurn != nullptr && (programReads_ || turn_ != *readerTurn)) return Pumped::kWoken;
  if (result == 0) {
    collector_.LetTimePass(now);
    return collected();
  }
  if (readerTurn != nullptr) {
    // An Esc whose delay is up is settled before more is read: if it is one, the
    // bytes after it stay in the terminal (see the hold above).
    if (std::optional<KeyTime> deadline = collector_.Deadline(); deadline && *deadline <= now) {
      collector_.LetTimePass(now);
      if (collector_.EscapeWaiting()) return collected();
    }
  }
  std::array<char, kReadSize> bytes;
  const ssize_t count = result > 0 ? read(fd_, bytes.data(), bytes.size()) : -1;
  const int readError = errno;
  if (count > 0) {
    // Bytes that waited while an Esc did arrived at the times noted then.
    stamps_.Split(
        std::string_view(bytes.data(), static_cast<std::size_t>(count)), now,
        [this](std::string_view piece, KeyTime arrival) { collector_.Arrive(piece, arrival); });
    return collected();
  }
  if (count < 0 && (readError == EINTR || readError == EAGAIN)) return Pumped::kInput;
  // The end of input, a hung-up terminal or an unreadable descriptor.
  collector_.End();
  return Pumped::kOver;
}

TerminalKeySource::Pumped TerminalKeySource::ReadForKey() {
  for (;;) {
    const Pumped pumped = Pump(wakeFd_);
    if (pumped != Pumped::kInput) return pumped;
    std::lock_guard lock(mutex_);
    if (collector_.Waiting() > 0 || collector_.Ended() || readerFailure_) return pumped;
    // The filter acted (the layout switched): the Console shows it at once.
    if (collector_.TakeHeldBackCount() > 0) return pumped;
  }
}

void TerminalKeySource::TakeEarlyInput(std::string_view bytes, KeyTime arrival) {
  std::lock_guard lock(mutex_);
  collector_.Arrive(bytes, arrival);
}

KeyString TerminalKeySource::TakeKey(bool& ended) {
  std::size_t refused = 0;
  KeyString key;
  {
    std::lock_guard lock(mutex_);
    if (readerFailure_) std::rethrow_exception(readerFailure_);
    refused = collector_.TakeRefusedCount();
    key = collector_.Take();
    ended = key.Empty() && collector_.Ended();
  }
  if (refused > 0 && refusalBell_) refusalBell_();
  return key;
}

KeyString TerminalKeySource::NextKey() {
  if (!readerTried_) StartReader();
  bool ended = false;
  KeyString key = TakeKey(ended);
  if (!key.Empty()) return key;
  if (ended) throw InputExhausted{};
  Pumped pumped = Pumped::kInput;
  if (readerRunning_) {
    // The wait is the program thread's: it reads the terminal itself, so a key is
    // answered by the thread that read it. The reader leaves its poll and parks
    // (whatever it was reading is in the collector before the turn changes hands).
    // The turn stays with the program thread until ProgramBusy: between one key and
    // the next wait for one there is nothing the reader would do sooner.
    if (!programReads_) {
      {
        std::lock_guard lock(mutex_);
        programReads_ = true;
        escapeHeld_ = false;
        ++turn_;
      }
      SignalEventFd(stopFd_);
      key = TakeKey(ended);  // what the reader brought just before
      if (!key.Empty()) return key;
      if (ended) throw InputExhausted{};
    }
    pumped = ReadForKey();
  } else {
    pumped = Pump(wakeFd_);
  }
  if (pumped == Pumped::kWoken || pumped == Pumped::kInterrupted) return {};
  key = TakeKey(ended);
  if (ended) throw InputExhausted{};
  return key;
}

}  // namespace klaviatura
