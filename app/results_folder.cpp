/*
 * Saves one session as a new file in a shared folder. The constructor opens the folder and makes a
 * hidden temporary file in it; when either step fails it puts the reason in problem_ and leaves
 * fd_ negative. Publish then writes, syncs and closes that file and tries numbered names from
 * CandidateName until Rename finds a free one. File operations go through folderFd_, so they stay
 * in the folder first opened even if its path changes meanwhile. An open fd_ means the temporary
 * file is still unpublished and the destructor has to delete it.
 */
#include "app/results_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_line_output.h"
#include "app/report_file.h"
#include "base/teacher_language.h"
#include "console/terminal/write_all.h"

namespace klaviatura {

namespace {

// Counted in bytes, not characters: 60 bytes hold 60 Latin letters but only 30 Cyrillic ones. Two
// such parts, the separators, a 19-byte time and the suffix make 147 bytes.
constexpr std::size_t kMaxNamePart = 60;
constexpr int kMaxNameTries = 1000;

// Letters and digits (those of UTF-8 too) and - . stay; everything else becomes "_".
std::string SafePart(std::string_view text) {
  std::string safe;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    // The lead byte gives the length of a UTF-8 character: 0xD0 means 2 bytes, 0xE2 means 3, 0xF0
    // means 4. Each following byte must look like 10xxxxxx, and a sequence cut off by the end of
    // the text counts as broken.
    if (byte >= 0xC2 && byte <= 0xF4) {
      length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      bool whole = i + length <= text.size();
      for (std::size_t k = 1; whole && k < length; ++k)
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (!whole) length = 0;
    } else if (!(std::isalnum(byte) != 0 && byte < 0x80) && byte != '-' && byte != '.') {
      length = 0;
    }
    if (length == 0) {
      // A run of replaced bytes gives a single "_": "a / b" becomes "a_b". Going on by one byte
      // after a broken sequence lets a good character right behind it still be kept.
      if (safe.empty() || safe.back() != '_') {
        if (safe.size() + 1 > kMaxNamePart) break;
        safe += '_';
      }
      ++i;
      continue;
    }
    // Stopping before the whole character keeps the cut from splitting it: with 59 bytes taken, a
    // 2-byte letter would make 61, so the part ends at 59.
    if (safe.size() + length > kMaxNamePart) break;
    safe.append(text.substr(i, length));
    i += length;
  }
  while (!safe.empty() && (safe.front() == '.' || safe.front() == '_')) safe.erase(0, 1);
  // Leading dots and underscores are gone by now, so a pupil's name cannot make the file hidden; a
  // text with nothing left still gives a non-empty part.
  return safe.empty() ? "_" : safe;
}

// Async-signal-safe: `base`, then "-N" for N above 1, then the suffix, into `name`.
void CandidateName(const std::string& base, int number, char* name, std::size_t size) {
  std::size_t at = 0;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      // One byte is kept back for the closing zero, so a base that is too long is cut instead of
      // running past the buffer.
      if (at + 1 < size) name[at++] = c;
    }
  };
  put(base);
  if (number > 1) {
    char digits[16];
    int count = 0;
    // The digits come out lowest first, 12 as '2' then '1', and are put in reverse. This avoids
    // std::to_string, which may allocate and so is not fit for a signal handler.
    for (int value = number; value > 0; value /= 10)
      digits[count++] = static_cast<char>('0' + value % 10);
    put("-");
    while (count > 0) put(std::string_view(&digits[--count], 1));
  }
  put(kResultsFileSuffix);
  name[at] = '\0';
}

}  // namespace

// "Ann Lee" on "pc07" gives "Ann_Lee_pc07_2026-12-22_10-15-03". The zero padding makes one pupil's
// files from one machine sort by time.
std::string ResultsFileName(std::string_view pupil, std::string_view machine,
                            const CalendarTime& start) {
  char when[64];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d_%02d-%02d-%02d", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  return SafePart(pupil) + "_" + SafePart(machine) + "_" + when;
}

ResultsFolder::ResultsFolder(const std::string& path, std::string nameBase)
    : nameBase_(std::move(nameBase)) {
  const std::string shown = EscapeControlCharacters(path);
  // O_PATH: the folder is only named through, never read, so a drop box that pupils
  // may write into but not list (mode 3773) takes their files too.
  folderFd_ = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    const int error = errno;
    if (error == ENOENT) {
      problem_ = Formatted(_("klaviatura: the results folder %s does not exist"), shown.c_str());
    } else if (error == ENOTDIR) {
      // ENOTDIR has two causes. If stat succeeds, the path itself is something other than a folder
      // and its kind is named; if it fails, an earlier part of the path is not a folder, so the
      // path leads nowhere.
      struct stat status {};
      const bool exists = stat(path.c_str(), &status) == 0;
      problem_ =
          exists ? Formatted(_("klaviatura: the results folder %s is %s, not a folder"),
                             shown.c_str(), KindOfFile(status.st_mode).c_str())
                 : Formatted(_("klaviatura: the results folder %s does not exist"), shown.c_str());
    } else {
      problem_ = Formatted(_("klaviatura: cannot write into the results folder %s: %s"),
                           shown.c_str(), std::strerror(error));
    }
    return;
  }
  struct stat folder {};
  if (fstat(folderFd_, &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    problem_ = Formatted(_("klaviatura: the results folder %s is not a folder"), shown.c_str());
    return;
  }
  const bool classFolder = (folder.st_mode & S_ISGID) != 0;
  int error = EEXIST;
  // Only a taken name is worth another attempt, for example a file left by an earlier process with
  // the same id; any other error ends the loop at once. O_EXCL guarantees that the file opened is
  // a new one.
  for (int attempt = 1; attempt <= kMaxNameTries && error == EEXIST; ++attempt) {
    temporaryName_ =
        "." + nameBase_ + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd_ = openat(folderFd_, temporaryName_.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 classFolder ? 0660 : 0644);
    error = fd_ < 0 ? errno : 0;
  }
  if (fd_ < 0) {
    // No file was made, so no name is kept; folderFd_ stays open and is closed by the destructor.
    temporaryName_.clear();
    problem_ = Formatted(_("klaviatura: cannot write into the results folder %s: %s"),
                         shown.c_str(), std::strerror(error));
    return;
  }
  // The class's group reads and writes it, whatever the pupil's umask.
  if (classFolder) fchmod(fd_, 0660);
}

ResultsFolder::~ResultsFolder() {
  // Publish sets fd_ to -1 on every path once it has closed the file, so this removes only a file
  // that was not published. The folder is closed last because unlinkat needs it.
  if (fd_ >= 0) {
    close(fd_);
    unlinkat(folderFd_, temporaryName_.c_str(), 0);  // a session that never ended
  }
  if (folderFd_ >= 0) close(folderFd_);
}

// mode 0: renameat2 without replacing; 1: a hard link, then the temporary name gone.
bool ResultsFolder::Rename(const char* name, int mode) {
  if (mode == 0)
    return renameat2(folderFd_, temporaryName_.c_str(), folderFd_, name, RENAME_NOREPLACE) == 0;
  // linkat fails with EEXIST when the name is taken, which gives the same no-replace rule as mode
  // 0. For a moment the file has both names; once the link exists the session counts as saved,
  // even if removing the temporary name fails.
  if (linkat(folderFd_, temporaryName_.c_str(), folderFd_, name, 0) != 0) return false;
  unlinkat(folderFd_, temporaryName_.c_str(), 0);
  return true;
}

int ResultsFolder::Publish(std::span<const std::string_view> pieces) {
  if (fd_ < 0) return EBADF;
  int failure = WritePieces(fd_, pieces, kNoPatience);
  // EINVAL means that the file does not support syncing, which is no reason to give up the
  // results.
  if (failure == 0 && fsync(fd_) != 0 && errno != EINVAL) failure = errno;
  // Some file systems, NFS among them, report a failed write only at close, so its result counts
  // before the file gets its final name. After EINTR Linux has already released the descriptor, so
  // close is not tried again.
  if (close(fd_) != 0 && failure == 0 && errno != EINTR) failure = errno;
  fd_ = -1;
  if (failure != 0) {
    unlinkat(folderFd_, temporaryName_.c_str(), 0);
    return failure;
  }
  char name[512];
  for (int mode = 0; mode < 2; ++mode) {
    // EEXIST moves on to "-2", "-3" and so on up to "-1000"; any other error leaves this loop with
    // errno intact for the check below. If all 1000 names are taken, errno is still EEXIST and
    // Publish returns it.
    for (int number = 1; number <= kMaxNameTries; ++number) {
      CandidateName(nameBase_, number, name, sizeof name);
      if (Rename(name, mode)) return 0;
      if (errno != EEXIST) break;
    }
    // Only a file system without the way tried goes on to the next one.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
      failure = errno;
      unlinkat(folderFd_, temporaryName_.c_str(), 0);
      return failure;
    }
  }
  // Neither: the process's id makes the name one that no other session takes.
  const std::string& base = nameBase_;
  char withId[512];
  CandidateName(base, 1, withId, sizeof withId);
  // The suffix is cut off so that the id goes in front of it: process 4711 turns "x.jsonl" into
  // "x-p4711.jsonl".
  std::size_t at = std::strlen(withId) - kResultsFileSuffix.size();
  char digits[16];
  int count = 0;
  for (auto value = static_cast<unsigned>(getpid()); value > 0; value /= 10)
    digits[count++] = static_cast<char>('0' + value % 10);
  withId[at++] = '-';
  withId[at++] = 'p';
  while (count > 0 && at + 1 < sizeof withId) withId[at++] = digits[--count];
  for (const char c : kResultsFileSuffix) withId[at++] = c;
  withId[at] = '\0';
  if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, withId) == 0) return 0;
  failure = errno;
  unlinkat(folderFd_, temporaryName_.c_str(), 0);
  return failure;
}

}  // namespace klaviatura
