// SessionSaving: what a session leaves behind for the teacher, the report (--report)
// and the results file in the class folder (--results). Both are opened before the
// lesson (Problem() says why one cannot be, and the trainer then does not start),
// the session is recorded on the monotonic clock, and at the end both are written
// after the terminal has been restored; a write that fails is said on standard error
// and the exit status says so (kSessionNotSavedStatus).
//
// A terminating signal leaves no time to format anything: the texts are kept ready
// after every record (up to the last thing the pupil did), with only the words for
// the end left out, and the session's end-signal hook puts in the signal's words and
// writes them with async-signal-safe calls only. Keeping them ready costs the same
// after every key however long the session (ReadyTexts), and nothing at all when the
// session writes neither a report nor results.
//
// Made before the terminal session starts and kept until its end: the session's
// end-signal hook (TerminalSession::SetEndSignalHook) is this object.
#pragma once

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "app/report_file.h"
#include "app/results_folder.h"
#include "class/ready_texts.h"
#include "console/terminal/end_signal_hook.h"
#include "trainer/session_log.h"
#include "trainer/session_record.h"

namespace klaviatura {

// The exit status when a report or results path is refused before the lesson.
inline constexpr int kBadOutputPathStatus = 2;
// The exit status of a session whose report or results could not be written.
inline constexpr int kSessionNotSavedStatus = 3;

class SessionSaving final : public EndSignalHook {
 public:
  SessionSaving(const ProgramOptions& options, SessionIdentity identity, LocalTime start);
  SessionSaving(const SessionSaving&) = delete;
  SessionSaving& operator=(const SessionSaving&) = delete;

  // The first path that cannot be written, as one line for a teacher; empty when none.
  std::string Problem() const;

  SessionRecorder& Recorder() { return log_; }

  // How many times the texts for a signal have been made ready.
  std::size_t Preparations() const { return preparations_.load(); }

  // Writes what the session leaves, once, the first end wins; says every failure on
  // standard error. The exit status: 0, or kSessionNotSavedStatus.
  int Finish(ProgramEnd end);

  // The session's end-signal hook: writes the texts kept ready for `signalNumber`, with
  // async-signal-safe calls only, on whichever thread the signal came to; once, the
  // first end wins. 0, or kSessionNotSavedStatus.
  int FinishFromSignal(int signalNumber) override;

 private:
  struct Prepared {
    ReadyText report;
    ReadyText results;
  };

  void Prepare();

  SessionIdentity identity_;
  LocalTime start_;
  SessionLog log_;
  std::optional<std::string> reportPath_;
  std::optional<std::string> resultsPath_;
  std::unique_ptr<ReportFile> report_;
  std::unique_ptr<ResultsFolder> results_;
  std::optional<ReadyTexts> ready_;
  // The texts for a signal, two copies: the one not in use is brought up to date, then
  // made the one in use, so a handler never reads a half-written text. Once a handler
  // has begun (finished_), neither is touched again, so one on another thread can
  // take its time over the copy it read.
  Prepared prepared_[2];
  std::atomic<std::size_t> preparations_{0};
  std::atomic<int> activePrepared_{0};
  // The words for each signal's end, and the messages a handler writes on a failure.
  std::vector<std::string> reportEnds_;
  std::vector<std::string> resultsEnds_;
  std::string reportFailure_;
  std::string resultsFailure_;
  // Every path could be opened and the texts for a signal are ready: only then does
  // the end-signal hook write anything. Set in the constructor, read-only after.
  bool armed_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<int> status_{0};  // what Finish gave, for a signal that came after it
};

}  // namespace klaviatura
