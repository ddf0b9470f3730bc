// The report file of --report: opened (created when missing) before the lesson, so
// that a path it cannot write is refused before anything is drawn, and appended to at
// the end. It is opened so that nothing can block the program: without waiting
// (O_NONBLOCK), and refused unless it is a regular file (a named pipe, a device, a
// folder). The append is one write of the whole report (O_APPEND), so reports of
// sessions ending together stay whole, and it uses async-signal-safe calls only. A
// file that this run made and never wrote to (the session did not start) is removed
// again when the ReportFile goes.
#pragma once

#include <csignal>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "trainer/session_report.h"

namespace klaviatura {

class ReportFile {
 public:
  explicit ReportFile(const std::string& path);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Why the file cannot take the report, as one line for a teacher; empty when it can.
  const std::string& Problem() const { return problem_; }

  // Async-signal-safe: appends the pieces, one after the other, in one write as far as
  // the system allows. 0, or the errno of the failure.
  int Append(std::span<const std::string_view> pieces);

 private:
  int fd_ = -1;
  std::string path_;
  bool created_ = false;                     // by this run
  volatile std::sig_atomic_t appended_ = 0;  // set by Append, from a signal's handler too
  std::string problem_;
};

// What a path that is not a regular file is, for the teacher: "a named pipe (FIFO)",
// "a device", "a folder"; `mode` is stat's st_mode.
std::string KindOfFile(unsigned mode);

}  // namespace klaviatura
