/*
 * Finds the settings files and reads each into a SettingsFile that carries its text or a fault.
 * SettingsPaths gives the system's path first and the user's second, and ReadSettingsFiles keeps
 * that order. Nothing is parsed here.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/teacher_language.h"

namespace klaviatura {

namespace {

// Read one byte past this to tell a file that is too large (command_line.cpp says so).
constexpr std::size_t kReadLimit = 64 * 1024 + 1;

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string CannotRead(int error) {
  return Formatted(_("cannot be read: %s"), std::strerror(error));
}

}  // namespace

std::vector<std::string> SettingsPaths() {
  std::vector<std::string> paths;
  const std::string system = Variable(kSystemSettingsVariable);
  paths.push_back(system.empty() ? kSystemSettingsFile : system);
  // The XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
  std::string folder = Variable("XDG_CONFIG_HOME");
  // The fallback is used for an unset or empty value as well as a relative one. If HOME is not
  // absolute either, folder stays empty and no user path is added.
  if (!folder.starts_with('/')) {
    const std::string home = Variable("HOME");
    folder = home.starts_with('/') ? home + "/.config" : std::string();
  }
  if (!folder.empty()) paths.push_back(folder + "/klaviatura/klaviatura.conf");
  return paths;
}

SettingsFile ReadSettingsFile(const std::string& path) {
  SettingsFile file{path, std::nullopt, {}};
  // O_NONBLOCK keeps open from waiting for a writer on a FIFO, so that the check below can refuse
  // it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file comes back with neither text nor fault.
    if (errno != ENOENT && errno != ENOTDIR) file.fault = CannotRead(errno);
    return file;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    file.fault = CannotRead(errno);
  } else if (!S_ISREG(status.st_mode)) {
    file.fault = _("is not a regular file");
  } else {
    std::string text;
    char buffer[8192];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        file.fault = CannotRead(errno);
        break;
      }
      if (got == 0) {
        // An empty file ends up here with an empty text assigned, which a missing file does not
        // get.
        file.text = std::move(text);
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
      // Eight full reads give 65536 bytes, one short of the limit, so a ninth is made. The text
      // may therefore exceed the limit by part of a buffer, but a huge file is not read to its
      // end.
      if (text.size() >= kReadLimit) {
        file.text = std::move(text);
        break;
      }
    }
  }
  close(fd);
  return file;
}

std::vector<SettingsFile> ReadSettingsFiles() {
  std::vector<SettingsFile> files;
  for (const std::string& path : SettingsPaths()) files.push_back(ReadSettingsFile(path));
  return files;
}

}  // namespace klaviatura
