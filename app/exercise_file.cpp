/*
 * Turns a path into a checked exercise list together with messages ready to print, or into
 * messages alone when the list cannot be used. LoadExerciseFile opens the path, looks at what it
 * opened, reads it within a size limit and hands the bytes to ReadTeacherList. Each finding is
 * then translated and put behind the escaped path. An empty `list` is the sign of failure, whether
 * the file could not be read or its contents were refused. CheckExerciseFile builds on this and
 * chooses the output stream and the exit status.
 */
#include "app/exercise_file.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_line_output.h"
#include "base/teacher_language.h"

namespace klaviatura {

namespace {

// Leaves `list` empty, which is how callers recognise a failure. The path is escaped because a
// file name may itself hold control characters.
ExerciseFile FileFault(const std::string& path, const std::string& what) {
  ExerciseFile file;
  file.messages.push_back(EscapeControlCharacters(path) + ": " + what);
  return file;
}

std::string CannotRead(int error) {
  const std::string reason = std::strerror(error);
  return FillIn(_("cannot be read: %s"), std::span(&reason, 1));
}

// What a path that is not a regular file is instead.
const char* NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return _("is a directory, not a file");
  if (S_ISFIFO(mode)) return _("is a named pipe (FIFO), not a file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return _("is a device, not a file");
  if (S_ISSOCK(mode)) return _("is a socket, not a file");
  return _("is not a regular file");
}

// Owns the descriptor, so each early return of the loader closes it. Copying is deleted because
// two owners would close the same number twice, and by then it could belong to another file.
class OpenFile {
 public:
  // O_NONBLOCK: opening a FIFO with no writer, or a device, never waits.
  explicit OpenFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// A count in the plural form its number takes ("1 text", "2 texts"; three forms in
// Russian), from dngettext with the forms written where it is called.
std::string Counted(const char* form, int count) {
  const std::string number = std::to_string(count);
  return FillIn(form, std::span(&number, 1));
}

unsigned long Count(int count) { return static_cast<unsigned long>(count); }

}  // namespace

std::string FormatListMessage(std::string_view shownPath, const ListMessage& message) {
  std::string text = FillIn(_(message.format), message.values);
  if (message.kind == ListMessage::Kind::Note) text = FillIn(_(kNoteFormat), std::span(&text, 1));
  std::string formatted(shownPath);
  if (message.line > 0) formatted.append(":").append(std::to_string(message.line));
  return formatted.append(": ").append(text);
}

std::string SummariseTeacherList(std::string_view shownPath, const TeacherList& list) {
  const std::string values[] = {
      std::string(shownPath),
      Counted(dngettext(kTextDomain, "%s text", "%s texts", Count(list.TextCount())),
              list.TextCount()),
      Counted(dngettext(kTextDomain, "%s group", "%s groups", Count(list.GroupCount())),
              list.GroupCount()),
      Counted(dngettext(kTextDomain, "%s character", "%s characters", Count(list.LongestText())),
              list.LongestText()),
  };
  // The numbered places let a translation put the counts in another order.
  return FillIn(_("%1$s: %2$s in %3$s, the longest %4$s"), values);
}

ExerciseFile LoadExerciseFile(const std::string& path) {
  const OpenFile opened(path);
  if (opened.Fd() < 0) return FileFault(path, CannotRead(errno));
  struct stat status {};
  // Asks about the open descriptor, not the path, so the answer concerns the very file that is
  // read below even if the path is replaced meanwhile.
  if (fstat(opened.Fd(), &status) != 0) return FileFault(path, CannotRead(errno));
  if (!S_ISREG(status.st_mode)) return FileFault(path, NotAFile(status.st_mode));
  const std::string tooLarge = _("is larger than 1 MiB; an exercise list is far smaller");
  if (static_cast<std::size_t>(status.st_size) > kMaxExerciseFileBytes) {
    return FileFault(path, tooLarge);
  }
  // A file that grows while it is read is read only up to the limit.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(opened.Fd(), buffer, sizeof buffer);
    // A signal can interrupt a read before any data arrives; that is no fault of the file, so the
    // read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileFault(path, CannotRead(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked after each piece, so the text in memory passes the limit by at most one buffer.
    if (bytes.size() > kMaxExerciseFileBytes) return FileFault(path, tooLarge);
  }
  TeacherListReading reading = ReadTeacherList(bytes);
  ExerciseFile file;
  file.list = std::move(reading.list);
  const std::string shownPath = EscapeControlCharacters(path);
  for (const ListMessage& message : reading.messages) {
    file.messages.push_back(FormatListMessage(shownPath, message));
  }
  return file;
}

void PrintFaults(const ExerciseFile& file) {
  for (const std::string& message : file.messages) std::fprintf(stderr, "%s\n", message.c_str());
}

int CheckExerciseFile(const std::string& path) {
  const ExerciseFile file = LoadExerciseFile(path);
  if (!file.list) {
    PrintFaults(file);
    return kBadExerciseFileStatus;
  }
  std::string shown;
  for (const std::string& message : file.messages) shown += message + "\n";
  shown += SummariseTeacherList(EscapeControlCharacters(path), *file.list) + "\n";
  // N_() only marks the word for the catalogue; WriteStandardOutput translates it. A failed write
  // gives 1, apart from the status of a bad list.
  return WriteStandardOutput(shown, N_("summary")) ? 0 : 1;
}

}  // namespace klaviatura
