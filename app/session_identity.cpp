/*
 * Collects what identifies a session: account, pupil, machine, word list and local start time.
 * AskSessionIdentity puts together the results of Account and HostName, each of which has a
 * fallback, so a failed lookup still gives a usable value.
 */
#include "app/session_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <vector>

namespace klaviatura {

namespace {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back from gethostname and stays zero, since a name that was cut short
  // need not be terminated.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

// The login name and the full name of the account the process runs as.
std::pair<std::string, std::string> Account() {
  const uid_t uid = getuid();
  // The strings that entry points to live in this buffer, so they are copied into std::string
  // before the function returns.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {"uid " + std::to_string(uid), {}};
  std::string fullName = found->pw_gecos != nullptr ? found->pw_gecos : "";
  // "Ann Lee,Room 4" becomes "Ann Lee"; without a comma find gives npos and the whole field is
  // kept.
  fullName = fullName.substr(0, fullName.find(','));
  const auto first = fullName.find_first_not_of(' ');
  fullName = first == std::string::npos ? "" : fullName.substr(first);
  while (!fullName.empty() && fullName.back() == ' ') fullName.pop_back();
  return {found->pw_name, fullName};
}

}  // namespace

SessionIdentity AskSessionIdentity(const std::optional<std::string>& pupilOverride,
                                   const std::optional<std::string>& listFile) {
  SessionIdentity identity;
  const auto [login, fullName] = Account();
  identity.account = login;
  // An override that is given wins even when it is empty; only a missing one falls back to the
  // account.
  identity.pupil = pupilOverride ? *pupilOverride : !fullName.empty() ? fullName : login;
  identity.machine = HostName();
  if (listFile) {
    // "/srv/lists/week3.txt" is kept as "week3.txt".
    const std::size_t slash = listFile->find_last_of('/');
    identity.list = slash == std::string::npos ? *listFile : listFile->substr(slash + 1);
  } else {
    identity.list = std::string(kBuiltInList);
  }
  return identity;
}

LocalTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0. The offset is turned from seconds into minutes
  // east of UTC: 19800 becomes 330.
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec},
          static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace klaviatura
