/*
 * Provides a Russian locale and the environment entries that select it. The constructor asks the C
 * library for the locale first and otherwise has localedef compile one into a temporary folder,
 * which Environment then names in LOCPATH and the destructor removes.
 */
#include "tests/teachers/russian_locale.h"

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace klaviatura {

namespace {

constexpr const char* kRussian = "ru_RU.UTF-8";

bool MachineHasIt() {
  const locale_t locale = newlocale(LC_ALL_MASK, kRussian, nullptr);
  if (locale == nullptr) return false;
  freelocale(locale);
  return true;
}

}  // namespace

RussianLocale::RussianLocale() {
  if (MachineHasIt()) {
    available_ = true;
    return;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "klaviatura-ru-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return;
  folder_ = folder;
  const std::string command =
      "localedef -i ru_RU -f UTF-8 '" + folder_ + "/" + kRussian + "' >/dev/null 2>&1";
  available_ = std::system(command.c_str()) == 0;
}

RussianLocale::~RussianLocale() {
  // Empty when the machine's own locale serves or no folder could be made.
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> RussianLocale::Environment() const { return Environment(kRussian); }

std::vector<std::string> RussianLocale::Environment(const std::string& language) const {
  // LC_ALL and LC_MESSAGES take precedence over LANG, so inherited values would hide `language`.
  std::vector<std::string> entries{"LANG=" + language,
                                   "LC_ALL=", "LC_MESSAGES=", "LC_CTYPE=", "LANGUAGE="};
  if (!folder_.empty()) entries.push_back("LOCPATH=" + folder_);
  return entries;
}

}  // namespace klaviatura
