/*
 * Opens the requested output files, reads the folder into session records, sums them up per pupil,
 * then writes the table, the CSV and the page in that order. The outputs are opened first so that
 * an unusable path ends the run before anything is printed, and so that their device and inode
 * numbers are known when ReadFolder has to pass them over. Each descriptor stays with a Descriptor
 * until WriteOutput takes it over and closes it. A folder entry that cannot be read or parsed
 * costs a note on standard error, while a failed write changes the exit status and lets the
 * remaining outputs go ahead.
 */
#include "app/class_summary_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_output.h"
#include "app/report_file.h"
#include "base/teacher_language.h"
#include "class/class_summary.h"
#include "class/results_format.h"
#include "class/summary_outputs.h"
#include "console/terminal/write_all.h"

namespace klaviatura {

namespace {

constexpr int kUnusablePathStatus = 2;
constexpr int kWriteFailedStatus = 1;

// Sole owner of a descriptor, closing it on whichever return is taken. Copies are deleted because
// two owners would close the same number twice, the second time perhaps after it had been given to
// another file.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Leaves -1 behind, so the destructor closes nothing once the caller has taken the descriptor
  // over.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

void Note(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// An output file opened before the folder is read: without waiting, and only a
// regular file. A missing one is made (O_EXCL: this run knows it made it); one that is
// there is emptied only when its new text is written, so that a refused run leaves
// the teacher's last CSV as it was and no empty file behind (RemoveIfMade).
struct Output {
  int fd = -1;
  bool made = false;
};

Output OpenOutput(const std::string& path) {
  const std::string shown = EscapeControlCharacters(path);
  // With O_NONBLOCK a path that names a FIFO cannot hold the program in open until a reader comes.
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Output output;
  int fd = open(path.c_str(), kFlags);
  // The file can appear or vanish between two calls. EEXIST means that another process made it
  // after the first open, so it is opened as an existing file and made stays false. If it is gone
  // again by then, ENOENT leads to the second and last attempt.
  for (int attempt = 0; fd < 0 && errno == ENOENT && attempt < 2; ++attempt) {
    fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    output.made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), kFlags);
  }
  Descriptor hold(fd);
  // A FIFO without a reader fails in open with ENXIO, so there is no descriptor for fstat to
  // examine and its kind is named by hand.
  if (fd < 0 && errno == ENXIO) {
    Note(Formatted(_("klaviatura: %s is %s, not a file"), shown.c_str(),
                   KindOfFile(S_IFIFO).c_str()));
    return {};
  }
  if (fd < 0) {
    Note(Formatted(_("klaviatura: cannot write %s: %s"), shown.c_str(), std::strerror(errno)));
    return {};
  }
  struct stat status {};
  // A FIFO that has a reader, or a device, opens without an error. The kind is asked of the
  // descriptor and not of the path, which could name another file by now.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    Note(Formatted(_("klaviatura: %s is %s, not a file"), shown.c_str(),
                   KindOfFile(status.st_mode).c_str()));
    return {};
  }
  output.fd = hold.Release();
  return output;
}

// A file OpenOutput made, removed again when the run is refused before writing it.
void RemoveIfMade(const Output& output, const std::optional<std::string>& path) {
  if (output.made && path) unlink(path->c_str());
}

bool WriteOutput(int fd, const std::string& text, const std::string& path) {
  const std::string_view whole = text;
  // An errno value, or 0 for success. Nothing is written when the truncation fails, and the first
  // failure is the one reported.
  int failure = ftruncate(fd, 0) != 0 ? errno : WritePieces(fd, std::span(&whole, 1), kNoPatience);
  // Some file systems report a delayed write error only at close, so its result counts too. EINTR
  // does not: Linux has released the descriptor by then.
  if (close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0) return true;
  Note(Formatted(_("klaviatura: cannot write %s: %s"), EscapeControlCharacters(path).c_str(),
                 std::strerror(failure)));
  return false;
}

// One file of the folder read whole; nothing, with the reason, when it cannot be.
std::optional<std::string> ReadWhole(int folderFd, const std::string& name, std::string& reason) {
  Descriptor fd(openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = Formatted(_("%s, not a file"), KindOfFile(status.st_mode).c_str());
    return std::nullopt;
  }
  // Spares reading a file whose size already rules it out. One of exactly 4194304 bytes still
  // passes.
  if (static_cast<std::size_t>(status.st_size) > kMaxResultsFileBytes) {
    reason = _("larger than any results file");
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked again because the file may grow after fstat. At most one buffer of 65536 bytes is
    // taken in beyond the limit.
    if (bytes.size() > kMaxResultsFileBytes) {
      reason = _("larger than any results file");
      return std::nullopt;
    }
  }
  return bytes;
}

// Every results file of the folder, by name; nothing when the folder cannot be read.
// The files this run writes, which the folder may hold: passed over.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// Device and inode together identify a file, so an output is recognised under any of its hard
// links as well.
bool IsOneOf(const struct stat& status, const std::vector<FileIdentity>& files) {
  return std::any_of(files.begin(), files.end(), [&status](const FileIdentity& file) {
    return file.device == status.st_dev && file.inode == status.st_ino;
  });
}

std::optional<std::vector<SessionFile>> ReadFolder(const std::string& path,
                                                   const std::vector<FileIdentity>& outputs) {
  const std::string shown = EscapeControlCharacters(path);
  const int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folderFd < 0) {
    Note(Formatted(_("klaviatura: cannot read the class folder %s: %s"), shown.c_str(),
                   std::strerror(errno)));
    return std::nullopt;
  }
  // From here the stream owns folderFd and closedir closes it. Only when fdopendir fails does the
  // descriptor still have to be closed by hand.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(folderFd), closedir);
  if (!folder) {
    close(folderFd);
    Note(Formatted(_("klaviatura: cannot read the class folder %s: %s"), shown.c_str(),
                   std::strerror(errno)));
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder.get())) {
    struct stat status {};
    if (entry->d_name[0] == '.') continue;
    // Flags of 0 follow a symbolic link, so a link to an output is passed over too. An entry whose
    // status cannot be read stays in the list, and ReadWhole then finds the reason for the note.
    if (fstatat(dirfd(folder.get()), entry->d_name, &status, 0) == 0 && IsOneOf(status, outputs))
      continue;
    names.emplace_back(entry->d_name);
  }
  // readdir promises no order. Sorting makes the order of the records and of the notes the same
  // from run to run.
  std::sort(names.begin(), names.end());
  std::vector<SessionFile> files;
  for (const std::string& name : names) {
    std::string reason;
    const auto bytes = ReadWhole(dirfd(folder.get()), name, reason);
    if (bytes) {
      ResultsReading reading = ReadResults(*bytes);
      if (reading.record) {
        files.push_back({name, std::move(*reading.record)});
        continue;
      }
      reason = reading.fault;
    }
    Note(Formatted(_("klaviatura: skipped %s: %s"), EscapeControlCharacters(name).c_str(),
                   reason.c_str()));
  }
  return files;
}

// The decimal sign of the teacher's locale (LC_NUMERIC from the environment, which the
// program itself never sets: its own figures keep the point); "." when it has none.
std::string TeachersDecimalSign() {
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (numeric == static_cast<locale_t>(nullptr)) return ".";
  // Copied before freelocale, because the returned characters belong to the locale object.
  std::string sign = nl_langinfo_l(RADIXCHAR, numeric);
  freelocale(numeric);
  return sign;
}

}  // namespace

int RunClassSummary(const ClassSummaryRequest& request) {
  Output csv;
  Output html;
  if (request.csvFile && (csv = OpenOutput(*request.csvFile)).fd < 0) return kUnusablePathStatus;
  Descriptor csvHold(csv.fd);
  if (request.htmlFile && (html = OpenOutput(*request.htmlFile)).fd < 0) {
    RemoveIfMade(csv, request.csvFile);
    return kUnusablePathStatus;
  }
  Descriptor htmlHold(html.fd);
  const int csvFd = csv.fd;
  const int htmlFd = html.fd;

  std::vector<FileIdentity> outputs;
  for (const int fd : {csvFd, htmlFd}) {
    struct stat status {};
    if (fd >= 0 && fstat(fd, &status) == 0) outputs.push_back({status.st_dev, status.st_ino});
  }
  const auto files = ReadFolder(request.folder, outputs);
  if (!files) {
    RemoveIfMade(csv, request.csvFile);
    RemoveIfMade(html, request.htmlFile);
    return kUnusablePathStatus;
  }
  const std::vector<PupilSummary> pupils = SummariseClass(*files);
  std::string table = FormatSummaryTable(pupils);
  if (pupils.empty()) {
    table +=
        Formatted(_("No results in %s yet."), EscapeControlCharacters(request.folder).c_str()) +
        "\n";
  }
  // A failure here does not return: the CSV and the page are still written, and the status keeps
  // the failure.
  int status = WriteStandardOutput(table, _("table")) ? 0 : kWriteFailedStatus;
  if (csvFd >= 0 &&
      !WriteOutput(csvHold.Release(),
                   FormatSessionsCsv(SessionsInOrder(*files), CsvSeparator(TeachersDecimalSign())),
                   *request.csvFile)) {
    status = kWriteFailedStatus;
  }
  if (htmlFd >= 0) {
    std::string name = request.folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // The last part of the path, so "class/5a/" loses its closing slash above and gives "5a". A
    // path without a slash is taken whole.
    name =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    const std::string title = Formatted(_("Class results: %s"), name.c_str());
    if (!WriteOutput(htmlHold.Release(), FormatSummaryPage(title, pupils), *request.htmlFile)) {
      status = kWriteFailedStatus;
    }
  }
  return status;
}

}  // namespace klaviatura
