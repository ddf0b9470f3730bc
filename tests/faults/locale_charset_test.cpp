// A terminal that speaks another character set than UTF-8: the trainer in a locale
// of KOI8-R or ISO-8859-5, behind luit, which converts between that character set and
// the UTF-8 pseudo-terminal as it does for a user (luit's CP866 needs font encoding
// files; the CP866 glyph table is checked in console_terminal_test). The screen must read
// right, and the Russian keys typed must be judged as the right keys.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

// A folder of compiled locales, made once for the tests here.
class Locales {
 public:
  Locales() {
    char folder[] = "/tmp/klaviatura-locales-XXXXXX";
    if (mkdtemp(folder) != nullptr) folder_ = folder;
  }
  ~Locales() {
    if (folder_.empty()) return;
    [[maybe_unused]] const int removed = std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  Locales(const Locales&) = delete;
  Locales& operator=(const Locales&) = delete;

  // Compiles ru_RU in `charmap`; false when the locale sources are not installed.
  bool Make(const std::string& name, const std::string& charmap) const {
    if (folder_.empty()) return false;
    const std::string command =
        "localedef -i ru_RU -f " + charmap + " '" + folder_ + "/" + name + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

TEST(LocaleCharset, TheScreenAndTheRussianKeysInAnEightBitCharacterSet) {
  if (access("/usr/bin/luit", X_OK) != 0) GTEST_SKIP() << "needs luit";
  struct Case {
    const char* locale;
    const char* charmap;
    const char* luitEncoding;
  };
  const Case cases[] = {
      {"ru_RU.KOI8-R", "KOI8-R", "KOI8-R"},
      {"ru_RU.ISO-8859-5", "ISO-8859-5", "ISO8859-5"},
  };
  const Locales locales;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    if (!locales.Make(c.locale, c.charmap))
      GTEST_SKIP() << "cannot compile the locale " << c.locale;
    const std::string command = std::string("exec /usr/bin/luit -encoding '") + c.luitEncoding +
                                "' -- /usr/bin/env LOCPATH='" + locales.Folder() +
                                "' LANG=" + c.locale + " LC_ALL= " + ProgramPath();
    PtyProcess process(PtyOptions{{"/bin/sh", "-c", command}, {}, {}});
    ASSERT_TRUE(process.ReadUntil([&] { return Shows(process.Screen(), 20, kPausePrompt); }))
        << process.Screen().ScreenText();
    ASSERT_TRUE(EnterFirstExercise(process)) << process.Screen().ScreenText();
    ASSERT_TRUE(process.Write("Шк"));
    ASSERT_TRUE(AwaitTyped(process, "Шк")) << process.Screen().ScreenText();
    EXPECT_EQ(TypedPartLength(process.Screen(), 6), 2);
    // The frames' box drawing, where the character set has it, else its stand-ins.
    const std::string corner = process.Screen().Cell(8, 6).text;
    EXPECT_TRUE(corner == "╔" || corner == "+") << corner;
    ASSERT_TRUE(process.Write("\x1b"));
    const auto status = process.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(Shows(process.Screen(), 12, "До свидания."));
  }
}

}  // namespace
}  // namespace klaviatura::testing
