// The settings files and the command line as layers: which value is in force, where it
// came from, and every fault of a file as FILE:LINE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace klaviatura {
namespace {

// The tests pass the contents as strings; the two paths serve as the names expected in fault texts
// and in each setting's place.
constexpr const char* kSystem = "/etc/klaviatura/klaviatura.conf";
constexpr const char* kUser = "/home/t/.config/klaviatura/klaviatura.conf";

// Builds an argv like the one main receives: a program name, the arguments, then a null pointer
// that the count leaves out, so {"--volume", "10"} gives a count of 3. The arguments are taken by
// value because argv needs writable characters, and they must outlive the call.
CommandLine Parse(const std::vector<SettingsFile>& files, std::vector<std::string> arguments) {
  static char program[] = "klaviatura";
  std::vector<char*> argv{program};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), files);
}

// The order matters: the system's file comes first, so that the user's overrides it. A nullopt
// stands for a file that is not there, which differs from an empty file; the third field, the
// reason a read failed, stays empty in both.
std::vector<SettingsFile> Files(std::optional<std::string> system,
                                std::optional<std::string> user) {
  return {{kSystem, std::move(system), {}}, {kUser, std::move(user), {}}};
}

// The result refers into `line`, so `line` must outlive it. A name that is not listed gives a
// placeholder, so the caller's expectation fails with readable values instead of reading past the
// end.
const SettingInForce& Setting(const CommandLine& line, const std::string& name) {
  for (const SettingInForce& setting : line.settings) {
    if (setting.name == name) return setting;
  }
  static const SettingInForce none{"(none)", "", SettingSource::Default, ""};
  return none;
}

// A lab's class folder set once for every machine; a shared account's pupil in its own file.
TEST(Settings, TheClassFolderAndThePupilAreSettings) {
  const CommandLine line =
      Parse(Files("results = /srv/5a\npupil = Иванов Пётр\n", "pupil = Сидоров Иван\n"), {});
  ASSERT_EQ(line.action, CommandAction::RunTrainer) << line.error;
  EXPECT_EQ(line.options.resultsFolder, "/srv/5a");
  EXPECT_EQ(line.options.pupil, "Сидоров Иван");
  EXPECT_EQ(Setting(line, "pupil").place, std::string(kUser) + ":1");

  // A control character in the name is a fault of the file, told with its line, and not a name to
  // be cleaned up.
  const CommandLine refused = Parse(Files("pupil = a\x01b\n", {}), {});
  EXPECT_EQ(refused.action, CommandAction::SettingsError);
  EXPECT_NE(refused.error.find(std::string(kSystem) + ":1: pupil takes a name"), std::string::npos)
      << refused.error;
}

TEST(Settings, EachLayerOverridesTheOneBefore) {
  // A nullopt in `exercises` or `report` means that the setting ends up unset; a volume nobody
  // sets is expected to be 100.
  struct Row {
    const char* what;
    std::optional<std::string> system, user;
    std::vector<std::string> arguments;
    std::optional<std::string> exercises, report;
    int volume;
    bool layoutSwitch;
  };
  // Layers merge setting by setting, not file by file: in the third row the user's 70 replaces 40
  // while the system's report stays in force. An empty value counts as a setting too and puts the
  // default back. Only the first '=' divides name from value, and '#' opens a comment only where
  // nothing but blanks precedes it, so "/srv/a=b#c.txt" survives whole.
  const Row rows[] = {
      {"nothing anywhere", {}, {}, {}, {}, {}, 100, false},
      {"the system's file alone",
       "# the lab's settings\nexercises = /srv/class5.txt\nvolume = 40\nlayout-switch = on\n",
       {},
       {},
       "/srv/class5.txt",
       {},
       40,
       true},
      {"the user's file over the system's",
       "volume = 40\nreport = /srv/r.txt\n",
       "volume=70\r\n",
       {},
       {},
       "/srv/r.txt",
       70,
       false},
      {"the command line over both",
       "volume = 40\n",
       "volume = 70\n",
       {"--volume", "10"},
       {},
       {},
       10,
       false},
      {"an empty value takes back an earlier file's",
       "report = /srv/r.txt\nlayout-switch = F7\n",
       "report =\nlayout-switch =\n",
       {},
       {},
       {},
       100,
       false},
      {"blanks, quotes, a byte-order mark and comments",
       "\xEF\xBB\xBF  # comment\n\n\texercises\t=  \"/srv/my list.txt\"  \n",
       {},
       {},
       "/srv/my list.txt",
       {},
       100,
       false},
      {"a value holding '=' and '#'",
       "report = /srv/a=b#c.txt\n",
       {},
       {},
       {},
       "/srv/a=b#c.txt",
       100,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CommandLine line = Parse(Files(row.system, row.user), row.arguments);
    // A failed ASSERT leaves the whole test, so the rows after it are not tried; the trace names
    // the row that stopped it.
    ASSERT_EQ(line.action, CommandAction::RunTrainer) << line.error;
    EXPECT_EQ(line.options.exercisesFile, row.exercises);
    EXPECT_EQ(line.options.reportFile, row.report);
    EXPECT_EQ(line.options.volume.Level(), row.volume);
    // Only the presence of a switch is compared here; which key it holds is checked in the next
    // test.
    EXPECT_EQ(line.options.layoutSwitch.has_value(), row.layoutSwitch);
  }
}

TEST(Settings, TheLayoutSwitchKeyFromAFile) {
  const CommandLine line = Parse(Files("layout-switch = ctrl+l\n", {}), {});
  ASSERT_EQ(line.action, CommandAction::RunTrainer) << line.error;
  ASSERT_TRUE(line.options.layoutSwitch);
  // The file's lower-case "ctrl+l" is stored with the capital letter.
  EXPECT_EQ(line.options.layoutSwitch->key, (SwitchKey{SwitchKey::Kind::kCtrlLetter, 'L'}));
  // The command line's own switch, without a key, takes its place.
  const CommandLine given = Parse(Files("layout-switch = ctrl+l\n", {}), {"--layout-switch"});
  ASSERT_EQ(given.action, CommandAction::RunTrainer) << given.error;
  ASSERT_TRUE(given.options.layoutSwitch);
  // The later layer replaces the switch as a whole, so Ctrl+L from the file must not linger as its
  // key.
  EXPECT_FALSE(given.options.layoutSwitch->key);
}

// A list checked on the command line is not the lab's list; the checking never reads
// the files, and neither do --help and --version.
TEST(Settings, CheckingAListHelpAndVersionDoNotDependOnTheFiles) {
  // The misspelt "volum" makes this file faulty on purpose: any command that took its settings
  // from it would end in SettingsError.
  const auto files = Files("exercises = /srv/class5.txt\nvolum = 3\n", {});
  const CommandLine check = Parse(files, {"--check-exercises", "mine.txt"});
  EXPECT_EQ(check.action, CommandAction::CheckExercises);
  EXPECT_EQ(check.options.exercisesFile, "mine.txt");
  EXPECT_EQ(Parse(files, {"--help"}).action, CommandAction::ShowHelp);
  EXPECT_EQ(Parse(files, {"--version"}).action, CommandAction::ShowVersion);
  // A command line that cannot be used is told as such first.
  const CommandLine refused = Parse(files, {"--volume=x"});
  // Both the file and the argument are wrong here, and UsageError shows which of the two is
  // reported.
  EXPECT_EQ(refused.action, CommandAction::UsageError);
  EXPECT_EQ(refused.error, "--volume takes a whole number from 0 to 100, not 'x'");
}

TEST(Settings, EveryFaultyLineIsToldWithItsFileAndLine) {
  // `faults` is the complete error text, one line per fault, in the order of the files and of the
  // lines within them.
  struct Row {
    std::optional<std::string> system, user;
    std::string faults;
  };
  const std::string system = std::string(kSystem) + ":";
  const std::string user = std::string(kUser) + ":";
  const std::string names =
      "the settings are exercises, report, results, pupil, volume, layout-switch\n";
  const Row rows[] = {
      {"volum = 50\n", {}, system + "1: 'volum' is not a setting; " + names},
      {"# fine\nvolume 50\n",
       {},
       system + "2: a setting is written as name = value, for example volume = 50\n"},
      {"volume = 500\n", {}, system + "1: volume takes a whole number from 0 to 100, not '500'\n"},
      {"volume = 5\n\nvolume = 6\n",
       {},
       system + "3: 'volume' is set twice in this file (first on line 1)\n"},
      {"layout-switch = F1\n", "help = on\ncheck-exercises = a.txt\n",
       system + "1: layout-switch takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not 'F1'\n" + user +
           "1: 'help' is not a setting; " + names + user +
           "2: 'check-exercises' is not a setting; " + names},
      {"report = \x1b]0;x\x07\nvolume = \x1b[2J\n",
       {},
       system + "2: volume takes a whole number from 0 to 100, not '\\x1B[2J'\n"},
      {std::string(64 * 1024 + 1, '#'),
       {},
       std::string(kSystem) + ": is larger than 64 KiB; a settings file is far smaller\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.faults);
    // Asking to see the settings does not get past a fault: both command lines must give the same
    // text.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--show-settings"}}) {
      const CommandLine line = Parse(Files(row.system, row.user), arguments);
      EXPECT_EQ(line.action, CommandAction::SettingsError);
      // Equality, not a search, so a missing, repeated or additional fault fails as well.
      EXPECT_EQ(line.error, row.faults);
    }
  }
  // A file that could not be read is a fault of its own.
  const CommandLine unread =
      Parse({{kSystem, std::nullopt, "cannot be read: Permission denied"}}, {});
  // No text but a reason: unlike an absent file, which is passed over, this one stops the program
  // from starting with settings silently missing.
  EXPECT_EQ(unread.action, CommandAction::SettingsError);
  EXPECT_EQ(unread.error, std::string(kSystem) + ": cannot be read: Permission denied\n");
}

TEST(Settings, ShownWithWhereEachValueCameFrom) {
  // The user's file is absent here, which the listing below marks with "(none)".
  const auto files = Files("exercises = /srv/class5.txt\nvolume = 40\n", std::nullopt);
  const CommandLine line = Parse(files, {"--show-settings", "--volume=60"});
  ASSERT_EQ(line.action, CommandAction::ShowSettings) << line.error;
  EXPECT_EQ(Setting(line, "exercises").source, SettingSource::File);
  EXPECT_EQ(Setting(line, "exercises").place, std::string(kSystem) + ":1");
  // The 60 given as an option beats the file's 40, and the source changes along with the value.
  EXPECT_EQ(Setting(line, "volume").source, SettingSource::CommandLine);
  EXPECT_EQ(Setting(line, "volume").value, "60");
  EXPECT_EQ(Setting(line, "report").source, SettingSource::Default);
  // The files are passed again because the listing names each of them, even one that supplied
  // nothing. Every setting appears, with its default where no layer gave one.
  EXPECT_EQ(SettingsText(line, files),
            "Settings files, each overriding the one before, then the command line:\n"
            "  /etc/klaviatura/klaviatura.conf\n"
            "  /home/t/.config/klaviatura/klaviatura.conf (none)\n"
            "In force:\n"
            "  exercises = /srv/class5.txt  (/etc/klaviatura/klaviatura.conf:1)\n"
            "  report = none  (default)\n"
            "  results = none  (default)\n"
            "  pupil = the account's full name  (default)\n"
            "  volume = 60  (command line)\n"
            "  layout-switch = off  (default)\n");
}

}  // namespace
}  // namespace klaviatura
