// ReportFile: --report FILE. It records the session (a SessionLog on the monotonic
// clock) and appends the report to FILE at the program's end, in one write of the
// whole text, after the terminal has been restored. A write that fails is said on
// standard error and changes nothing else.
//
// A terminating signal leaves no time to format a report: the text for that end is
// kept ready after every record (up to the last thing the pupil did) and the
// session's end-signal hook appends it with async-signal-safe calls only.
//
// One per process, made before the terminal session starts and kept until its end.
#pragma once

#include <atomic>
#include <string>

#include "trainer/session_log.h"
#include "trainer/session_report.h"

namespace klaviatura {

class ReportFile {
 public:
  explicit ReportFile(std::string path);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  SessionRecorder& Recorder() { return log_; }

  // Appends the report of the session that ended so; once, the first end wins.
  void Append(ProgramEnd end);

 private:
  static void AppendFromSignal();
  void Prepare();

  std::string path_;
  CalendarTime started_;
  SessionLog log_;
  // The report for a signal, two copies: the one not in use is rewritten, then made
  // the one in use, so a handler never reads a half-written text.
  std::string prepared_[2];
  std::atomic<int> activePrepared_{0};
  std::string signalFailure_;  // the message a handler writes when its append fails
  std::atomic<bool> appended_{false};
};

}  // namespace klaviatura
