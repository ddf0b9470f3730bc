#include "app/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "app/command_line_output.h"
#include "base/teacher_language.h"

namespace klaviatura {

int WritePieces(int fd, std::string_view first, std::string_view second, std::string_view third) {
  const std::array<std::string_view, 3> pieces = {first, second, third};
  return WritePieces(fd, pieces);
}

int WritePieces(int fd, std::span<const std::string_view> texts) {
  if (texts.size() > kMaxPieces) return EINVAL;
  std::array<iovec, kMaxPieces> pieces{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    pieces[i] = iovec{const_cast<char*>(texts[i].data()), texts[i].size()};
  const std::size_t count = texts.size();
  std::size_t next = 0;
  while (next < count) {
    if (pieces[next].iov_len == 0) {
      ++next;
      continue;
    }
    const ssize_t written = writev(fd, &pieces[next], static_cast<int>(count - next));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    auto left = static_cast<std::size_t>(written);
    while (next < count && left >= pieces[next].iov_len) {
      left -= pieces[next].iov_len;
      ++next;
    }
    if (next < count) {
      pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
      pieces[next].iov_len -= left;
    }
  }
  return 0;
}

std::string KindOfFile(unsigned mode) {
  if (S_ISFIFO(mode)) return _("a named pipe (FIFO)");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return _("a device");
  if (S_ISDIR(mode)) return _("a folder");
  if (S_ISSOCK(mode)) return _("a socket");
  if (S_ISREG(mode)) return _("a file");
  return _("not a regular file");
}

ReportFile::ReportFile(const std::string& path) {
  const std::string shown = EscapeControlCharacters(path);
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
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
  if (fd_ >= 0) close(fd_);
}

int ReportFile::Append(std::span<const std::string_view> pieces) const {
  if (fd_ < 0) return EBADF;
  return WritePieces(fd_, pieces);
}

}  // namespace klaviatura
