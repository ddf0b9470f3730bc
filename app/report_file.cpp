#include "app/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/command_line_output.h"
#include "base/teacher_language.h"
#include "console/terminal/write_all.h"

namespace klaviatura {

std::string KindOfFile(unsigned mode) {
  if (S_ISFIFO(mode)) return _("a named pipe (FIFO)");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return _("a device");
  if (S_ISDIR(mode)) return _("a folder");
  if (S_ISSOCK(mode)) return _("a socket");
  if (S_ISREG(mode)) return _("a file");
  return _("not a regular file");
}

ReportFile::ReportFile(const std::string& path) : path_(path) {
  const std::string shown = EscapeControlCharacters(path);
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A file that is there is appended to; one that is not is made, and this run knows
  // it made it (O_EXCL), so that it removes it again when the session never starts.
  fd_ = open(path.c_str(), kFlags);
  for (int attempt = 0; fd_ < 0 && errno == ENOENT && attempt < 2; ++attempt) {
    fd_ = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = open(path.c_str(), kFlags);
  }
  if (fd_ < 0) {
    const int error = errno;
    if (error == EISDIR) {
      problem_ =
          Formatted(_("klaviatura: the report file %s is a folder, not a file"), shown.c_str());
    } else if (error == ENXIO) {
      problem_ = Formatted(_("klaviatura: the report file %s is a named pipe (FIFO), not a file"),
                           shown.c_str());
    } else {
      problem_ = Formatted(_("klaviatura: cannot write the report to %s: %s"), shown.c_str(),
                           std::strerror(error));
    }
    return;
  }
  struct stat status {};
  if (fstat(fd_, &status) != 0) {
    problem_ = Formatted(_("klaviatura: cannot write the report to %s: %s"), shown.c_str(),
                         std::strerror(errno));
  } else if (!S_ISREG(status.st_mode)) {
    problem_ = Formatted(_("klaviatura: the report file %s is %s, not a file"), shown.c_str(),
                         KindOfFile(status.st_mode).c_str());
  }
  if (!problem_.empty()) {
    close(fd_);
    fd_ = -1;
  }
}

ReportFile::~ReportFile() {
  if (fd_ < 0) return;
  // Made by this run and never written to: the session did not start (another path was
  // refused, the terminal cannot show it), and no empty file is left behind. Only while
  // it is still the same file and still empty, so no other session's report is lost.
  struct stat opened {};
  struct stat named {};
  if (created_ && !appended_ && fstat(fd_, &opened) == 0 && opened.st_size == 0 &&
      lstat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    unlink(path_.c_str());
  }
  close(fd_);
}

int ReportFile::Append(std::span<const std::string_view> pieces) {
  if (fd_ < 0) return EBADF;
  appended_ = 1;
  return WritePieces(fd_, pieces, kNoPatience);
}

}  // namespace klaviatura
