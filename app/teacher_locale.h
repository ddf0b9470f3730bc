// The language of the teacher's messages (base/teacher_language.h): taken from the
// locale's LC_MESSAGES alone, so that nothing else the program does (the terminal's
// character set, numbers in the report, the pupil's screens) changes with the locale.
#pragma once

#include <string>

namespace klaviatura {

// Sets LC_MESSAGES from the environment and binds the text domain to its catalogues:
// `share/locale` beside the program's own `bin` (the installed tree, an unpacked
// package, the build tree), else the folder the program was built for. The
// translations come in the terminal's character set: UTF-8, or the locale's own
// 8-bit one (KOI8-R under luit) where the terminal speaks that; so do the C library's
// error texts (strerror) that the messages quote.
void SetUpTeacherLanguage();

// The folder of catalogues SetUpTeacherLanguage binds, for `executable` (the path of
// the running program): `executable`'s folder joined with `relativeFolder` when that
// folder exists, else `builtFolder`.
std::string CatalogueFolder(const std::string& executable, const std::string& relativeFolder,
                            const std::string& builtFolder);

}  // namespace klaviatura
