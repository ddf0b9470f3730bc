#include "app/session_saving.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/command_line_output.h"
#include "app/results_format.h"
#include "base/monotonic_time.h"
#include "base/teacher_language.h"
#include "console/terminal/terminal_session.h"
#include "trainer/session_report.h"

namespace klaviatura {

namespace {

// The one saving of the process that a signal handler finishes.
std::atomic<SessionSaving*> signalSaving{nullptr};

void WriteError(const std::string& message) {
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace

SessionSaving::SessionSaving(const ProgramOptions& options, SessionIdentity identity,
                             LocalTime start)
    : identity_(std::move(identity)),
      start_(start),
      log_(MonotonicNanoseconds),
      reportPath_(options.reportFile),
      resultsPath_(options.resultsFolder) {
  if (resultsPath_) {
    results_ = std::make_unique<ResultsFolder>(
        *resultsPath_, ResultsFileName(identity_.pupil, identity_.machine, start_.time));
  }
  if (reportPath_) report_ = std::make_unique<ReportFile>(*reportPath_);
  if (!Problem().empty()) return;

  for (int number = 0; number < NSIG; ++number) {
    reportEnds_.push_back(ReportEndText({ProgramEnd::Signal, number}));
    resultsEnds_.push_back(ResultsEndText({ProgramEnd::Signal, number}));
  }
  if (reportPath_) {
    reportFailure_ = Formatted(_("klaviatura: cannot write the report to %s"),
                               EscapeControlCharacters(*reportPath_).c_str()) +
                     "\n";
  }
  if (resultsPath_) {
    resultsFailure_ = Formatted(_("klaviatura: cannot write the results into %s"),
                                EscapeControlCharacters(*resultsPath_).c_str()) +
                      "\n";
  }
  Prepare();
  log_.SetOnChange([this] { Prepare(); });
  signalSaving.store(this);
  TerminalSession::SetEndSignalHook(FinishFromSignal);
}

SessionSaving::~SessionSaving() {
  if (signalSaving.load() == this) {
    TerminalSession::SetEndSignalHook(nullptr);
    signalSaving.store(nullptr);
  }
}

std::string SessionSaving::Problem() const {
  if (results_ && !results_->Problem().empty()) return results_->Problem();
  if (report_ && !report_->Problem().empty()) return report_->Problem();
  return {};
}

void SessionSaving::Prepare() {
  const int next = 1 - activePrepared_.load();
  const SessionRecord record =
      MakeSessionRecord(log_, identity_, start_, log_.Now(), {ProgramEnd::Signal, 0});
  Prepared& prepared = prepared_[next];
  if (report_) prepared.report = FormatSessionReport(record);
  if (results_) prepared.results = FormatResults(record);
  activePrepared_.store(next);
}

int SessionSaving::Finish(ProgramEnd end) {
  if (finished_.exchange(true)) return 0;
  // A signal that comes meanwhile waits until the files are written; its handler then
  // ends the program with the status they gave.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const SessionEnd ending{end, 0};
  const SessionRecord record = MakeSessionRecord(log_, identity_, start_, log_.Now(), ending);
  int status = 0;
  if (report_) {
    if (const int failure = report_->Append(FormatSessionReport(record), ReportEndText(ending))) {
      std::fprintf(stderr, "%s\n",
                   Formatted(_("klaviatura: cannot write the report to %s: %s"),
                             EscapeControlCharacters(*reportPath_).c_str(), std::strerror(failure))
                       .c_str());
      status = kSessionNotSavedStatus;
    }
  }
  if (results_) {
    if (const int failure = results_->Publish(FormatResults(record), ResultsEndText(ending))) {
      std::fprintf(stderr, "%s\n",
                   Formatted(_("klaviatura: cannot write the results into %s: %s"),
                             EscapeControlCharacters(*resultsPath_).c_str(), std::strerror(failure))
                       .c_str());
      status = kSessionNotSavedStatus;
    }
  }
  status_.store(status);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return status;
}

int SessionSaving::FinishFromSignal(int signalNumber) {
  SessionSaving* saving = signalSaving.load();
  if (saving == nullptr) return 0;
  if (saving->finished_.exchange(true)) return saving->status_.load();
  const int savedErrno = errno;
  const Prepared& prepared = saving->prepared_[saving->activePrepared_.load()];
  const auto index =
      static_cast<std::size_t>(signalNumber > 0 && signalNumber < NSIG ? signalNumber : 0);
  int status = 0;
  if (saving->report_ &&
      saving->report_->Append(prepared.report, saving->reportEnds_[index]) != 0) {
    WriteError(saving->reportFailure_);
    status = kSessionNotSavedStatus;
  }
  if (saving->results_ &&
      saving->results_->Publish(prepared.results, saving->resultsEnds_[index]) != 0) {
    WriteError(saving->resultsFailure_);
    status = kSessionNotSavedStatus;
  }
  errno = savedErrno;
  return status;
}

}  // namespace klaviatura
