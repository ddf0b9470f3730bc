// A Russian locale for running the program under LANG=ru_RU.UTF-8: the machine's own
// where it has one (tools/install-deps makes it), else one compiled for the tests into
// a folder of their own (LOCPATH).
#pragma once

#include <string>
#include <vector>

namespace klaviatura {

class RussianLocale {
 public:
  RussianLocale();
  ~RussianLocale();
  RussianLocale(const RussianLocale&) = delete;
  RussianLocale& operator=(const RussianLocale&) = delete;

  // False when there is none and none could be compiled (no locale sources).
  bool Available() const { return available_; }
  // NAME=VALUE entries: LANG=ru_RU.UTF-8, every other locale variable cleared, and
  // LOCPATH where the locale was compiled here.
  std::vector<std::string> Environment() const;
  // The same with `language` in place of ru_RU.UTF-8 (C, C.UTF-8: the English).
  std::vector<std::string> Environment(const std::string& language) const;

 private:
  bool available_ = false;
  std::string folder_;  // the compiled locale's, when one was compiled
};

}  // namespace klaviatura
