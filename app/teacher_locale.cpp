#include "app/teacher_locale.h"

#include <iconv.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include "base/teacher_language.h"
#include "console/terminal/locale_charset.h"

namespace klaviatura {

namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string RunningProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return {path, static_cast<std::size_t>(length)};
}

// The character set the translations are given in: the terminal's where it is an 8-bit
// one iconv can convert to, else UTF-8 (also for the C locale's ASCII, which would turn
// every Russian letter into a question mark).
std::string MessageCharset() {
  std::string charset = LocaleCharset();
  if (SpeaksUtf8(charset)) return "UTF-8";
  const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "UTF-8";
  iconv_close(converter);
  return charset;
}

}  // namespace

std::string CatalogueFolder(const std::string& executable, const std::string& relativeFolder,
                            const std::string& builtFolder) {
  const std::size_t slash = executable.rfind('/');
  if (slash != std::string::npos) {
    std::string beside = executable.substr(0, slash + 1) + relativeFolder;
    if (IsFolder(beside)) return beside;
  }
  return builtFolder;
}

void SetUpTeacherLanguage() {
  std::setlocale(LC_MESSAGES, "");
  const std::string folder =
      CatalogueFolder(RunningProgram(), KLAVIATURA_RELATIVE_LOCALE_DIR, KLAVIATURA_LOCALE_DIR);
  bindtextdomain(kTextDomain, folder.c_str());
  const std::string charset = MessageCharset();
  bind_textdomain_codeset(kTextDomain, charset.c_str());
  // The C library's own texts in the teacher's messages (strerror's "No such file or
  // directory" and the like) come from its text domain "libc". Unbound, they would be
  // converted to LC_CTYPE's character set, and LC_CTYPE stays "C" here (ASCII), so the
  // Russian would come out transliterated into Latin letters. Binding that domain to the
  // same character set as ours gives them as the terminal shows them, while LC_CTYPE,
  // and with it the pupil's screen, the key decoding and every character class, stays
  // exactly as it is under any locale.
  bind_textdomain_codeset("libc", charset.c_str());
}

}  // namespace klaviatura
