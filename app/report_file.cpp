#include "app/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/command_line_output.h"
#include "base/monotonic_time.h"
#include "base/teacher_language.h"
#include "console/terminal/terminal_session.h"

namespace klaviatura {

namespace {

// The one report of the process that a signal handler appends.
std::atomic<ReportFile*> signalReport{nullptr};

CalendarTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Async-signal-safe: one append of the whole text. Gives 0 or the errno of the failure.
int AppendAll(const char* path, const char* bytes, std::size_t size) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int failure = 0;
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure = written < 0 ? errno : ENOSPC;
      break;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  return failure;
}

}  // namespace

ReportFile::ReportFile(std::string path)
    : path_(std::move(path)),
      started_(LocalTimeNow()),
      log_(MonotonicNanoseconds),
      signalFailure_(Formatted(_("klaviatura: cannot write the report to %s\n"),
                               EscapeControlCharacters(path_).c_str())) {
  Prepare();
  log_.SetOnChange([this] { Prepare(); });
  signalReport.store(this);
  TerminalSession::SetEndSignalHook(AppendFromSignal);
}

ReportFile::~ReportFile() {
  TerminalSession::SetEndSignalHook(nullptr);
  signalReport.store(nullptr);
}

void ReportFile::Prepare() {
  const int next = 1 - activePrepared_.load();
  prepared_[next] = FormatSessionReport(log_, {started_, log_.Now(), ProgramEnd::Signal});
  activePrepared_.store(next);
}

void ReportFile::Append(ProgramEnd end) {
  if (appended_.exchange(true)) return;
  const std::string report = FormatSessionReport(log_, {started_, log_.Now(), end});
  if (const int failure = AppendAll(path_.c_str(), report.data(), report.size())) {
    std::fprintf(stderr, "%s",
                 Formatted(_("klaviatura: cannot write the report to %s: %s\n"),
                           EscapeControlCharacters(path_).c_str(), std::strerror(failure))
                     .c_str());
  }
}

void ReportFile::AppendFromSignal() {
  ReportFile* report = signalReport.load();
  if (report == nullptr || report->appended_.exchange(true)) return;
  const int savedErrno = errno;
  const std::string& text = report->prepared_[report->activePrepared_.load()];
  if (AppendAll(report->path_.c_str(), text.data(), text.size()) != 0) {
    const std::string& message = report->signalFailure_;
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
  }
  errno = savedErrno;
}

}  // namespace klaviatura
