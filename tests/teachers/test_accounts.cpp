#include "tests/teachers/test_accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace klaviatura {

namespace {

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// For removing: an account that is gone already is no failure.
void RunIgnoringFailure(const std::string& command) {
  if (std::system(command.c_str()) != 0) return;
}

}  // namespace

bool TestAccounts::CanMake() {
  return geteuid() == 0 && access("/usr/sbin/useradd", X_OK) == 0 &&
         access("/usr/sbin/groupadd", X_OK) == 0;
}

// Short and unique to the process, so that tests run side by side do not meet.
std::string TestAccounts::Name(const std::string& tag) const {
  return "klv" + std::to_string(getpid()) + tag;
}

TestAccounts::~TestAccounts() {
  for (const std::string& user : users_) RunIgnoringFailure("userdel " + user + " 2>/dev/null");
  for (const std::string& group : groups_) RunIgnoringFailure("groupdel " + group + " 2>/dev/null");
}

gid_t TestAccounts::AddGroup(const std::string& tag) {
  const std::string name = Name(tag);
  Run("groupadd " + name);
  groups_.push_back(name);
  const group* found = getgrnam(name.c_str());
  if (found == nullptr) throw std::runtime_error("no group " + name);
  return found->gr_gid;
}

RunAccount TestAccounts::AddUser(const std::string& tag, const std::string& fullName,
                                 const std::vector<gid_t>& groups) {
  const std::string name = Name(tag);
  std::string command = "useradd -M -U -s /usr/sbin/nologin -c '" + fullName + ",,,' ";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    command += (i == 0 ? "-G " : ",") + std::string(getgrgid(groups[i])->gr_name);
  }
  Run(command + " " + name);
  users_.push_back(name);
  groups_.push_back(name);  // its own group, which userdel leaves when it has other members
  const passwd* found = getpwnam(name.c_str());
  if (found == nullptr) throw std::runtime_error("no user " + name);
  RunAccount account{found->pw_uid, found->pw_gid, {found->pw_gid}};
  account.groups.insert(account.groups.end(), groups.begin(), groups.end());
  return account;
}

}  // namespace klaviatura
