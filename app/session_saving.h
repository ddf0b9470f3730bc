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
// writes them with async-signal-safe calls only.
//
// One per process, made before the terminal session starts and kept until its end.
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
#include "trainer/session_log.h"
#include "trainer/session_record.h"

namespace klaviatura {

// The exit status when a report or results path is refused before the lesson.
inline constexpr int kBadOutputPathStatus = 2;
// The exit status of a session whose report or results could not be written.
inline constexpr int kSessionNotSavedStatus = 3;

class SessionSaving {
 public:
  SessionSaving(const ProgramOptions& options, SessionIdentity identity, LocalTime start);
  ~SessionSaving();
  SessionSaving(const SessionSaving&) = delete;
  SessionSaving& operator=(const SessionSaving&) = delete;

  // The first path that cannot be written, as one line for a teacher; empty when none.
  std::string Problem() const;

  SessionRecorder& Recorder() { return log_; }

  // Writes what the session leaves, once, the first end wins; says every failure on
  // standard error. The exit status: 0, or kSessionNotSavedStatus.
  int Finish(ProgramEnd end);

 private:
  struct Prepared {
    TextAroundEnd report;
    TextAroundEnd results;
  };

  static int FinishFromSignal(int signalNumber);
  void Prepare();

  SessionIdentity identity_;
  LocalTime start_;
  SessionLog log_;
  std::optional<std::string> reportPath_;
  std::optional<std::string> resultsPath_;
  std::unique_ptr<ReportFile> report_;
  std::unique_ptr<ResultsFolder> results_;
  // The texts for a signal, two copies: the one not in use is rewritten, then made
  // the one in use, so a handler never reads a half-written text.
  Prepared prepared_[2];
  std::atomic<int> activePrepared_{0};
  // The words for each signal's end, and the messages a handler writes on a failure.
  std::vector<std::string> reportEnds_;
  std::vector<std::string> resultsEnds_;
  std::string reportFailure_;
  std::string resultsFailure_;
  std::atomic<bool> finished_{false};
  std::atomic<int> status_{0};  // what Finish gave, for a signal that came after it
};

}  // namespace klaviatura
