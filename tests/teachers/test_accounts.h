// Accounts made for one test with groupadd and useradd, and removed with it: a class's
// group and pupils' users (with a full name in the password database). Needs root;
// CanMake() says whether the test can, so that it skips otherwise.
#pragma once

#include <string>
#include <vector>

#include "tests/teachers/program_run.h"

namespace klaviatura {

class TestAccounts {
 public:
  TestAccounts() = default;
  ~TestAccounts();
  TestAccounts(const TestAccounts&) = delete;
  TestAccounts& operator=(const TestAccounts&) = delete;

  static bool CanMake();

  // A group of its own for each call; throws when it cannot be made.
  gid_t AddGroup(const std::string& tag);
  // A user with a group of its own and `fullName` as its GECOS field, in `groups` too.
  RunAccount AddUser(const std::string& tag, const std::string& fullName,
                     const std::vector<gid_t>& groups = {});
  // The name a user or group was made under.
  std::string Name(const std::string& tag) const;

 private:
  std::vector<std::string> users_;
  std::vector<std::string> groups_;
};

}  // namespace klaviatura
