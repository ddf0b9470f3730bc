// The settings files, read before the command line (command_line.h says how each is
// applied): the system's, /etc/klaviatura/klaviatura.conf, for every account of a
// machine or a lab, then the user's, $XDG_CONFIG_HOME/klaviatura/klaviatura.conf
// (~/.config when XDG_CONFIG_HOME is unset). A file that is not there is no fault; one
// that is there and cannot be read, or is not a regular file, is.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace klaviatura {

inline constexpr const char* kSystemSettingsFile = "/etc/klaviatura/klaviatura.conf";

// For the program's tests only: the environment variable that names another system
// file in place of kSystemSettingsFile. It gives a user nothing the command line does
// not give: every setting a file makes, the command line can make otherwise.
inline constexpr const char* kSystemSettingsVariable = "KLAVIATURA_SYSTEM_SETTINGS";

// The two files' paths from the environment: the system's, then the user's (none
// when neither XDG_CONFIG_HOME nor HOME names an absolute folder).
std::vector<std::string> SettingsPaths();

// The file at `path`, read without ever waiting on it (a FIFO or a device is refused
// unread).
SettingsFile ReadSettingsFile(const std::string& path);

std::vector<SettingsFile> ReadSettingsFiles();

}  // namespace klaviatura
