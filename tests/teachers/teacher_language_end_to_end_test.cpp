// The teacher's language and the settings files, end to end: the program as a shell
// runs it, under a Russian locale and under others, with settings files of its own;
// and the pupil's screens, the same under either locale.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tests/pty/pty_process.h"
#include "tests/teachers/program_run.h"
#include "tests/teachers/russian_locale.h"

namespace klaviatura {
namespace {

constexpr const char* kProgram = KLAVIATURA_PROGRAM;
constexpr Milliseconds kPatience{60000};  // a loaded machine plays the tunes late

const std::string kEnglishUsage =
    "Usage: klaviatura [--exercises FILE] [--report FILE] [--results DIR]\n"
    "                  [--pupil NAME] [--volume N] [--layout-switch[=KEY]]\n"
    "       klaviatura --class-summary DIR [--csv FILE] [--html FILE]\n"
    "       klaviatura --check-exercises FILE | --show-settings | --help | --version\n";
const std::string kRussianUsage =
    "Запуск: klaviatura [--exercises ФАЙЛ] [--report ФАЙЛ] [--results ПАПКА]\n"
    "                   [--pupil ИМЯ] [--volume N] [--layout-switch[=КЛАВИША]]\n"
    "        klaviatura --class-summary ПАПКА [--csv ФАЙЛ] [--html ФАЙЛ]\n"
    "        klaviatura --check-exercises ФАЙЛ | --show-settings\n"
    "        klaviatura --help | --version\n";

std::vector<std::string> Program(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

std::vector<std::string> With(std::vector<std::string> environment,
                              const std::vector<std::string>& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

const RussianLocale& Russian() {
  static const RussianLocale locale;
  return locale;
}

#define NEEDS_RUSSIAN() \
  if (!Russian().Available()) GTEST_SKIP() << "no ru_RU.UTF-8 and no locale sources to make it"

TEST(TeacherLanguage, TheCatalogueIsBuiltWhereTheProgramLooks) {
  struct stat status {};
  ASSERT_EQ(stat(KLAVIATURA_BUILD_CATALOGUE, &status), 0) << KLAVIATURA_BUILD_CATALOGUE;
  EXPECT_GT(status.st_size, 1000);
}

// The same command lines in Russian and in English: the language is the locale's.
TEST(TeacherLanguage, HelpAndErrorsInTheLocalesLanguage) {
  NEEDS_RUSSIAN();
  struct Row {
    const char* what;
    std::vector<std::string> environment;
    std::string usage, volumeLine, volumeError;
  };
  const std::string englishVolume =
      "  --volume N              sound volume 0..100 (default 100; 0 is silent)\n";
  // The Russian column is wider: its longest option, --layout-switch[=КЛАВИША], sets it.
  const std::string russianVolume =
      "  --volume N                 громкость 0..100 (по умолчанию 100; 0 — без звука)\n";
  const std::string englishError = "--volume takes a whole number from 0 to 100, not '500'";
  const Row rows[] = {
      {"LANG=ru_RU.UTF-8", Russian().Environment(), kRussianUsage, russianVolume,
       "после --volume нужно целое число от 0 до 100, а не «500»"},
      {"LANG=C", Russian().Environment("C"), kEnglishUsage, englishVolume, englishError},
      {"LC_MESSAGES=C over LANG=ru_RU.UTF-8", With(Russian().Environment(), {"LC_MESSAGES=C"}),
       kEnglishUsage, englishVolume, englishError},
      {"LC_ALL=ru_RU.UTF-8 over LANG=C", With(Russian().Environment("C"), {"LC_ALL=ru_RU.UTF-8"}),
       kRussianUsage, russianVolume, "после --volume нужно целое число от 0 до 100, а не «500»"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ProgramRun help = RunToEndWith(row.environment, Program({"--help"}));
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.output.starts_with(row.usage)) << help.output;
    EXPECT_NE(help.output.find("\n" + row.volumeLine), std::string::npos) << help.output;
    const ProgramRun refused = RunToEndWith(row.environment, Program({"--volume=500"}));
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.errors, "klaviatura: " + row.volumeError + "\n" + row.usage);
    EXPECT_EQ(refused.output, "");
  }
}

// Every line of the Russian help fits an 80-column terminal, counted in characters.
TEST(TeacherLanguage, TheRussianHelpFitsTheTerminal) {
  NEEDS_RUSSIAN();
  const ProgramRun help = RunToEndWith(Russian().Environment(), Program({"--help"}));
  std::size_t column = 0;
  for (const char byte : help.output) {
    if (byte == '\n') {
      column = 0;
    } else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      ++column;
      EXPECT_LE(column, 80U) << help.output;
    }
  }
}

// The options' help begins in one column in Russian too, where a value's name is
// longer than in English: counted in characters, not in the bytes of its letters.
TEST(TeacherLanguage, TheRussianHelpLinesUpItsOptions) {
  NEEDS_RUSSIAN();
  const ProgramRun help = RunToEndWith(Russian().Environment(), Program({"--help"}));
  std::set<std::size_t> columns;
  std::size_t start = 0;
  for (std::size_t end = help.output.find('\n'); end != std::string::npos;
       start = end + 1, end = help.output.find('\n', start)) {
    const std::string line = help.output.substr(start, end - start);
    if (!line.starts_with("  --")) continue;
    const std::size_t gap = line.find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << line;
    const std::size_t text = line.find_first_not_of(' ', gap);
    columns.insert(static_cast<std::size_t>(std::count_if(
        line.begin(), line.begin() + static_cast<std::ptrdiff_t>(text),
        [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; })));
  }
  EXPECT_EQ(columns.size(), 1U) << help.output;
}

// Every option that --help lists has its paragraph in the Russian manual page too.
TEST(TeacherLanguage, TheRussianManualPageDescribesEveryOptionOfTheHelp) {
  const std::string manual = ScratchFolder::Read(KLAVIATURA_RUSSIAN_MANUAL_PAGE);
  ASSERT_NE(manual.find(".SH ПАРАМЕТРЫ"), std::string::npos);
  const std::string help = RunToEndWith(Russian().Environment("C"), Program({"--help"})).output;
  int options = 0;
  for (std::size_t at = help.find("\n  --"); at != std::string::npos;
       at = help.find("\n  --", at + 1)) {
    const std::size_t begin = at + 5;
    const std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", begin);
    const std::string name = help.substr(begin, end - begin);
    std::string escaped = "\\-\\-";
    for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    SCOPED_TRACE(name);
    ++options;
    EXPECT_TRUE(manual.find("\n.B " + escaped) != std::string::npos ||
                manual.find("\n.BI " + escaped + " ") != std::string::npos)
        << "no paragraph for --" << name;
  }
  EXPECT_GE(options, 7);
}

// A folder with a system file and a user's folder of settings; the program pointed at
// both.
class SettingsFiles {
 public:
  std::string System() const { return folder_.Path("system.conf"); }
  std::string User() const { return folder_.Path("config/klaviatura/klaviatura.conf"); }
  void WriteSystem(const std::string& text) const { folder_.Write("system.conf", text); }
  void WriteUser(const std::string& text) const {
    mkdir(folder_.Path("config").c_str(), 0755);
    mkdir(folder_.Path("config/klaviatura").c_str(), 0755);
    folder_.Write("config/klaviatura/klaviatura.conf", text);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    return folder_.Write(name, text);
  }
  std::vector<std::string> Environment(std::vector<std::string> locale) const {
    return With(std::move(locale), {"KLAVIATURA_SYSTEM_SETTINGS=" + System(),
                                    "XDG_CONFIG_HOME=" + folder_.Path("config")});
  }

 private:
  ScratchFolder folder_;
};

TEST(SettingsEndToEnd, ShownWithWhereEachValueCameFrom) {
  const SettingsFiles files;
  const std::string list = files.Write("class5.txt", "ab\n");
  files.WriteSystem("# the lab\nexercises = " + list + "\nvolume = 40\nlayout-switch = on\n");
  files.WriteUser("volume = 70\n");
  const ProgramRun run = RunToEndWith(files.Environment(Russian().Environment("C")),
                                      Program({"--report=r.txt", "--show-settings"}));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output,
            "Settings files, each overriding the one before, then the command line:\n"
            "  " +
                files.System() + "\n  " + files.User() + "\nIn force:\n  exercises = " + list +
                "  (" + files.System() + ":2)\n" +
                "  report = r.txt  (command line)\n"
                "  results = none  (default)\n"
                "  pupil = the account's full name  (default)\n"
                "  volume = 70  (" +
                files.User() +
                ":1)\n"
                "  layout-switch = on  (" +
                files.System() + ":4)\n");
  EXPECT_EQ(run.errors, "");
}

// A file's list is the trainer's list: its faults stop the start as the command line's do.
TEST(SettingsEndToEnd, TheFilesValuesReachTheTrainer) {
  const SettingsFiles files;
  const std::string list = files.Write("class5.txt", "ok\nQ1\n");
  files.WriteSystem("exercises = " + list + "\n");
  const ProgramRun run = RunToEndWith(files.Environment(Russian().Environment("C")), Program({}));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(
      run.errors,
      list + ":2: \"Q1\" cannot be an exercise text: the trainer takes it for the list's end\n");
}

TEST(SettingsEndToEnd, AFaultyLineStopsTheStartWithItsFileAndLine) {
  NEEDS_RUSSIAN();
  struct Row {
    const char* what;
    std::vector<std::string> locale;
    std::string fault;
  };
  const Row rows[] = {
      {"English", Russian().Environment("C"),
       ":3: 'volum' is not a setting; the settings are exercises, report, results, pupil, volume, "
       "layout-switch\n"},
      {"Russian", Russian().Environment(),
       ":3: «volum» — не настройка; настройки такие: exercises, report, results, pupil, volume, "
       "layout-switch\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SettingsFiles files;
    files.WriteUser("# mine\n\nvolum = 50\n");
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--show-settings"}}) {
      const ProgramRun run = RunToEndWith(files.Environment(row.locale), Program(arguments));
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.errors, files.User() + row.fault);
      EXPECT_EQ(run.output, "");
    }
    // Help is still there to read.
    EXPECT_EQ(RunToEndWith(files.Environment(row.locale), Program({"--help"})).exitStatus, 0);
  }
}

// A FIFO or a device in a settings file's place is refused at once, never waited on.
TEST(SettingsEndToEnd, AFileThatIsNoFileIsRefusedUnread) {
  const SettingsFiles files;
  files.WriteUser("");
  ASSERT_EQ(unlink(files.User().c_str()), 0);
  ASSERT_EQ(mkfifo(files.User().c_str(), 0644), 0);
  const ProgramRun fifo = RunToEndWith(files.Environment(Russian().Environment("C")), Program({}));
  EXPECT_EQ(fifo.exitStatus, 2);
  EXPECT_EQ(fifo.errors, files.User() + ": is not a regular file\n");
  const ProgramRun device = RunToEndWith(
      With(files.Environment(Russian().Environment("C")), {"KLAVIATURA_SYSTEM_SETTINGS=/dev/zero"}),
      Program({"--show-settings"}));
  EXPECT_EQ(device.exitStatus, 2);
  EXPECT_TRUE(device.errors.starts_with("/dev/zero: is not a regular file\n")) << device.errors;
}

// The C library's own error texts in the teacher's messages, under a Russian locale:
// Cyrillic in UTF-8, as the rest of the line, not transliterated into Latin letters.
TEST(TeacherLanguage, TheSystemsErrorTextsAreInTheLocalesCharacterSet) {
  NEEDS_RUSSIAN();
  // libc-l10n holds the C library's Russian texts; without it they stay English.
  struct stat status {};
  if (stat("/usr/share/locale/ru/LC_MESSAGES/libc.mo", &status) != 0) {
    GTEST_SKIP() << "no Russian catalogue of the C library (libc-l10n)";
  }
  const SettingsFiles files;
  files.WriteUser("");
  ASSERT_EQ(unlink(files.User().c_str()), 0);
  // A link to itself: unreadable even for root, which no permission bits stop.
  ASSERT_EQ(symlink("klaviatura.conf", files.User().c_str()), 0);
  const std::string noFile = "Нет такого файла или каталога";
  struct Row {
    std::vector<std::string> environment, arguments;
    std::string errors;
  };
  const Row rows[] = {
      {Russian().Environment(),
       {"--exercises", "/nonexistent/list.txt"},
       "/nonexistent/list.txt: не удаётся прочитать: " + noFile + "\n"},
      {Russian().Environment(),
       {"--check-exercises", "/nonexistent/list.txt"},
       "/nonexistent/list.txt: не удаётся прочитать: " + noFile + "\n"},
      {files.Environment(Russian().Environment()),
       {"--show-settings"},
       files.User() + ": не удаётся прочитать: Слишком много уровней символьных ссылок\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front());
    const ProgramRun run = RunToEndWith(row.environment, Program(row.arguments));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, row.errors);
  }
}

// A settings file's fault names the setting as the file spells it, in either language.
TEST(SettingsEndToEnd, AFaultyValueIsToldByTheSettingsName) {
  NEEDS_RUSSIAN();
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {Russian().Environment("C"),
       ":2: volume takes a whole number from 0 to 100, not '500'\n"
       ":3: layout-switch takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not 'F1'\n"},
      {Russian().Environment(),
       ":2: после volume нужно целое число от 0 до 100, а не «500»\n"
       ":3: после layout-switch нужна клавиша F2..F9, Ctrl+A..Ctrl+Z или RightCtrl, а не "
       "«F1»\n"},
  };
  for (const auto& [locale, faults] : rows) {
    const SettingsFiles files;
    files.WriteUser("report =\nvolume = 500\nlayout-switch = F1\n");
    const ProgramRun run = RunToEndWith(files.Environment(locale), Program({}));
    EXPECT_EQ(run.exitStatus, 2);
    std::string expected;
    for (std::size_t at = 0; at < faults.size();) {
      const std::size_t end = faults.find('\n', at) + 1;
      expected += files.User() + faults.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(run.errors, expected);
  }
}

// The manual pages' example of the list checker's lines, as groff text, in plain text.
std::vector<std::string> CheckerExample(const std::string& manual, const std::string& before) {
  const std::size_t place = manual.find(before);
  const std::size_t begin = manual.find("\n.nf\n", place);
  const std::size_t end = manual.find("\n.fi\n", begin);
  if (place == std::string::npos || begin == std::string::npos || end == std::string::npos) {
    return {};
  }
  std::string text = manual.substr(begin + 5, end - begin - 4);
  const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"},    {"\\(em", "—"},
                                                         {"\\(de", "°"},  {"\\[Fo]", "«"},
                                                         {"\\[Fc]", "»"}, {"\\(aq", "'"}};
  for (const auto& [escape, character] : escapes) {
    for (std::size_t at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + character.size())) {
      text.replace(at, escape.size(), character);
    }
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineEnd = text.find('\n', at);
    lines.push_back(text.substr(at, lineEnd - at));
    at = lineEnd + 1;
  }
  return lines;
}

// The example lines of the list checker in each manual page are the lines the checker
// prints, in that page's language, for a list made to give them: a Notepad list with a
// typographic quote, a character no keyboard types and a text too long; an empty list.
TEST(TeacherLanguage, TheManualPagesShowTheCheckersRealLines) {
  NEEDS_RUSSIAN();
  struct Row {
    const char* manual;
    const char* before;  // the sentence the example follows
    std::vector<std::string> locale;
    std::string name;
  };
  const Row rows[] = {
      {KLAVIATURA_MANUAL_PAGE, ".IB FILE : LINE :", Russian().Environment("C"), "class5.txt"},
      {KLAVIATURA_RUSSIAN_MANUAL_PAGE, ".IB ФАЙЛ : СТРОКА :", Russian().Environment(), "urok5.txt"},
  };
  // In Windows-1251: "привет", "«да", "12345°", three short texts, 64 letters.
  const std::string notepad =
      "\xEF\xF0\xE8\xE2\xE5\xF2\r\n\xAB\xE4\xE0\r\n12345\xB0\r\nab\r\ncd\r\nef\r\n" +
      std::string(64, 'a') + "\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.manual);
    const ScratchFolder faulty;
    const ScratchFolder empty;
    faulty.Write(row.name, notepad);
    empty.Write(row.name, "# nothing yet\n");
    std::vector<std::string> printed;
    for (const ScratchFolder* folder : {&faulty, &empty}) {
      // Run in the list's folder, so that its name is printed as the page shows it.
      const std::string folderPath = folder->Path(".");
      const ProgramRun run = RunToEndWith(
          row.locale, {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --check-exercises \"$2\"",
                       folderPath, kProgram, row.name});
      EXPECT_EQ(run.exitStatus, 2);
      for (std::size_t at = 0; at < run.errors.size();) {
        const std::size_t end = run.errors.find('\n', at);
        printed.push_back(run.errors.substr(at, end - at));
        at = end + 1;
      }
    }
    EXPECT_EQ(CheckerExample(ScratchFolder::Read(row.manual), row.before), printed);
  }
}
// The trainer under a Russian locale: every screen the same as under C.UTF-8, cell by
// cell, from the title through one exercise to the farewell.
TEST(TeacherLanguage, ThePupilsScreensAreTheSameUnderARussianLocale) {
  NEEDS_RUSSIAN();
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", "ab\nQ\ncd\n");
  struct Screens {
    std::vector<ShownCell> title, exercise, pause, farewell;
  };
  const auto play = [&](const std::vector<std::string>& locale) {
    std::vector<std::string> command{"/usr/bin/env"};
    command.insert(command.end(), locale.begin(), locale.end());
    // env(1) takes NAME= as an empty value: the cleared ones are left out.
    std::erase_if(command, [](const std::string& a) { return a.ends_with('='); });
    command.insert(command.end(), {kProgram, "--exercises", list});
    PtyProcess process(PtyOptions{command, {}, {"ESCDELAY=10"}});
    Screens screens;
    const auto shows = [&](int row, const std::string& text) {
      return process.Screen().RowText(row).find(text) != std::string::npos;
    };
    EXPECT_TRUE(process.ReadUntil([&] { return shows(17, "автор"); }, kPatience))
        << process.Screen().ScreenText();
    process.ReadUntilQuiet(Milliseconds{200});
    screens.title = process.Screen().Snapshot();
    EXPECT_TRUE(process.Write(" a"));
    EXPECT_TRUE(
        process.ReadUntil([&] { return process.Screen().Cell(11, 10).text == "a"; }, kPatience))
        << process.Screen().ScreenText();
    process.ReadUntilQuiet(Milliseconds{200});
    screens.exercise = process.Screen().Snapshot();
    EXPECT_TRUE(process.Write("b\r"));
    EXPECT_TRUE(process.ReadUntil([&] { return shows(17, "ab"); }, kPatience))
        << process.Screen().ScreenText();
    process.ReadUntilQuiet(Milliseconds{200});
    screens.pause = process.Screen().Snapshot();
    EXPECT_TRUE(process.Write("\x1b"));
    const auto status = process.WaitForExit(kPatience);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    screens.farewell = process.Screen().Snapshot();
    return screens;
  };
  const Screens english = play({"LANG=C.UTF-8"});
  const Screens russian = play(Russian().Environment());
  EXPECT_TRUE(english.title == russian.title);
  EXPECT_TRUE(english.exercise == russian.exercise);
  EXPECT_TRUE(english.pause == russian.pause);
  EXPECT_TRUE(english.farewell == russian.farewell);
}

}  // namespace
}  // namespace klaviatura
