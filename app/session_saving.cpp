/*
 * Opens a session's outputs, keeps a finished text of them up to date, and writes them at the end
 * by one of two ways. Finish formats a fresh record on the normal path; FinishFromSignal only
 * writes text prepared earlier. Both claim finished_ with an atomic exchange, so just one of them
 * writes. Each change in log_ calls Prepare, which refreshes the idle copy and then switches
 * activePrepared_ to it.
 */
#include "app/session_saving.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/command_line_output.h"
#include "base/monotonic_time.h"
#include "base/teacher_language.h"
#include "class/results_format.h"
#include "trainer/session_report.h"

namespace klaviatura {

namespace {

// The result is dropped on purpose: when standard error itself fails, there is nowhere left to say
// so.
void WriteError(const std::string& message) {
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace

SessionSaving::SessionSaving(const ProgramOptions& options, SessionIdentity identity,
                             LocalTime start)
    : identity_(std::move(identity)),
      start_(start),
      log_(MonotonicClock::now),
      reportPath_(options.reportFile),
      resultsPath_(options.resultsFolder) {
  if (resultsPath_) {
    results_ = std::make_unique<ResultsFolder>(
        *resultsPath_, ResultsFileName(identity_.pupil, identity_.machine, start_.time));
  }
  // The report, a file other sessions may share, is made only when the folder is fine.
  if (reportPath_ && Problem().empty()) report_ = std::make_unique<ReportFile>(*reportPath_);
  // armed_ stays false here, so a signal makes FinishFromSignal return 0 without touching a file.
  if (!Problem().empty()) return;

  // The vectors are indexed by signal number, so a handler looks its words up without formatting.
  // Entry 0 serves numbers out of range.
  for (int number = 0; number < NSIG; ++number) {
    reportEnds_.push_back(ReportEndText({ProgramEnd::Signal, number}));
    resultsEnds_.push_back(ResultsEndText({ProgramEnd::Signal, number}));
  }
  // These messages leave out the system's reason, unlike those in Finish, because strerror and
  // formatting are not async-signal-safe.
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
  if (report_ || results_) {
    ready_.emplace(log_, identity_, start_, report_ != nullptr, results_ != nullptr);
    // The first call fills a copy before anything is recorded, so a signal that comes before the
    // first key still finds a text. The callback holds this, so the object must stay where it is;
    // copying is deleted.
    Prepare();
    log_.SetOnChange([this] { Prepare(); });
  }
  armed_ = true;
}

std::string SessionSaving::Problem() const {
  if (results_ && !results_->Problem().empty()) return results_->Problem();
  if (report_ && !report_->Problem().empty()) return report_->Problem();
  return {};
}

void SessionSaving::Prepare() {
  // A handler that has begun reads the copy in use, and the other may be the one it
  // read before the last change: neither may be touched.
  if (finished_.load()) return;
  // The index goes from 0 to 1 and back. It is stored only after Update has returned, so a handler
  // that loads it gets a complete copy.
  const int next = 1 - activePrepared_.load();
  Prepared& prepared = prepared_[next];
  ready_->Update(log_.Now(), report_ ? &prepared.report : nullptr,
                 results_ ? &prepared.results : nullptr);
  activePrepared_.store(next);
  ++preparations_;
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
    const TextAroundEnd text = FormatSessionReport(record);
    const std::string endText = ReportEndText(ending);
    // The pieces are only views, so endText has to be a named variable that lives until Append
    // returns.
    const std::array<std::string_view, 3> pieces = {text.before, endText, text.after};
    if (const int failure = report_->Append(pieces)) {
      std::fprintf(stderr, "%s\n",
                   Formatted(_("klaviatura: cannot write the report to %s: %s"),
                             EscapeControlCharacters(*reportPath_).c_str(), std::strerror(failure))
                       .c_str());
      status = kSessionNotSavedStatus;
    }
  }
  // A failed report does not stop the results from being written; either failure sets the same
  // status.
  if (results_) {
    const TextAroundEnd text = FormatResults(record);
    const std::string endText = ResultsEndText(ending);
    const std::array<std::string_view, 3> pieces = {text.before, endText, text.after};
    if (const int failure = results_->Publish(pieces)) {
      std::fprintf(stderr, "%s\n",
                   Formatted(_("klaviatura: cannot write the results into %s: %s"),
                             EscapeControlCharacters(*resultsPath_).c_str(), std::strerror(failure))
                       .c_str());
      status = kSessionNotSavedStatus;
    }
  }
  // Stored before the mask is restored: a signal held back until then is delivered at that point,
  // and its handler reads this value.
  status_.store(status);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return status;
}

int SessionSaving::FinishFromSignal(int signalNumber) {
  if (!armed_) return 0;
  if (finished_.exchange(true)) return status_.load();
  // The handler may interrupt code that is about to look at errno, so the value is put back before
  // returning.
  const int savedErrno = errno;
  // finished_ is already set, so no new Prepare starts changing a copy. The index is loaded once,
  // so the report and the results come from the same copy.
  const Prepared& prepared = prepared_[activePrepared_.load()];
  const auto index =
      static_cast<std::size_t>(signalNumber > 0 && signalNumber < NSIG ? signalNumber : 0);
  int status = 0;
  if (report_ && report_->Append(prepared.report.Pieces(reportEnds_[index])) != 0) {
    WriteError(reportFailure_);
    status = kSessionNotSavedStatus;
  }
  if (results_ && results_->Publish(prepared.results.Pieces(resultsEnds_[index])) != 0) {
    WriteError(resultsFailure_);
    status = kSessionNotSavedStatus;
  }
  errno = savedErrno;
  return status;
}

}  // namespace klaviatura
