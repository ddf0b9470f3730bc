// Who, where and when, asked of the system at the session's start: the pupil's name
// from the password database, the host name, the local time with its UTC offset.
#pragma once

#include <optional>
#include <string>

#include "trainer/session_record.h"

namespace klaviatura {

// The pupil is `pupilOverride` when given (--pupil); else the full name of the
// account (the password database's GECOS field up to its first comma); else the
// login name; else "uid N". `listFile` is the teacher's list, if any: its file name
// is kept, without the folders.
SessionIdentity AskSessionIdentity(const std::optional<std::string>& pupilOverride,
                                   const std::optional<std::string>& listFile);

LocalTime LocalTimeNow();

}  // namespace klaviatura
