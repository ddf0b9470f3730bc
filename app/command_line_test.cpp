/*
 * Runs whole command lines through ParseCommandLine and compares the action, the options and the
 * error text that come back. Parse turns a list of strings into the argc and argv that main would
 * receive, and the tests go through it. Tables hold the accepted and the refused lines, and each
 * row is traced so that a failure names its arguments. The refusal table compares full messages,
 * so a change of wording in the parser has to be made here too. The last test reads the help text
 * instead and measures its lines.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klaviatura {
namespace {

// The string constructor that repeats a character takes a single char, and a Cyrillic letter is
// two bytes in UTF-8, so the text is appended whole: Repeated("я", 101) is 101 characters in 202
// bytes.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Takes the list by value because argv needs writable char pointers, which then point into this
// copy until the parser returns. The closing null pointer is part of argv but not of argc:
// {"--volume", "5"} makes four entries, and the count passed is 3.
CommandLine Parse(std::vector<std::string> arguments) {
  static char program[] = "klaviatura";
  std::vector<char*> argv{program};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// The result expected of a line that parses. An empty optional means that the option was not
// given, while volume has no such state and is 100 when nothing sets it.
struct Accepted {
  std::vector<std::string> arguments;
  CommandAction action;
  std::optional<std::string> exercises, report;
  int volume;
};

// A value may follow its option as the next argument or after an equals sign. --check-exercises
// fills the same exercisesFile as --exercises and differs only in the action. Asking for help or
// the version overrides that action, yet the file already named stays in the options.
TEST(CommandLine, TakesOptionsInAnyOrderWithTheirValuesEitherWay) {
  using enum CommandAction;
  const Accepted cases[] = {
      {{}, RunTrainer, {}, {}, 100},
      {{"--exercises", "a.txt"}, RunTrainer, "a.txt", {}, 100},
      {{"--exercises=a.txt", "--report", "r.txt", "--volume=0"}, RunTrainer, "a.txt", "r.txt", 0},
      {{"--volume", "35", "--report=r.txt", "--exercises", "a.txt"},
       RunTrainer,
       "a.txt",
       "r.txt",
       35},
      {{"--check-exercises", "a.txt"}, CheckExercises, "a.txt", {}, 100},
      {{"--report", "r.txt", "--check-exercises=a.txt"}, CheckExercises, "a.txt", "r.txt", 100},
      {{"--exercises", "--report"},
       RunTrainer,
       "--report",
       {},
       100},  // a value, whatever it looks like
      {{"--volume", "100", "--help"}, ShowHelp, {}, {}, 100},
      {{"--version", "--check-exercises", "a.txt"}, ShowVersion, "a.txt", {}, 100},
      {{"--help", "--version"}, ShowHelp, {}, {}, 100},
  };
  for (const Accepted& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    const CommandLine line = Parse(row.arguments);
    // The parser's own message is printed on a mismatch, since a refused line would otherwise show
    // only as a different action.
    EXPECT_EQ(line.action, row.action) << line.error;
    EXPECT_EQ(line.options.exercisesFile, row.exercises);
    EXPECT_EQ(line.options.reportFile, row.report);
    EXPECT_EQ(line.options.volume.Level(), row.volume);
  }
}

// Two optionals are nested here: the outer one says whether the switch was asked for at all, the
// inner one whether a key was named with it. A bare --layout-switch therefore gives a request with
// an empty key, not the absence of a request.
TEST(CommandLine, LayoutSwitchWithAndWithoutItsKey) {
  struct Row {
    std::vector<std::string> arguments;
    std::optional<LayoutSwitchRequest> layoutSwitch;
  };
  // Wraps the key explicitly, so that asked(std::nullopt) is a present request without a key and
  // differs from the plain std::nullopt of the first row.
  const auto asked = [](std::optional<SwitchKey> key) {
    return std::optional<LayoutSwitchRequest>(LayoutSwitchRequest{key});
  };
  const Row rows[] = {
      {{}, std::nullopt},
      {{"--layout-switch"}, asked(std::nullopt)},
      {{"--layout-switch=F7"}, asked(SwitchKey{SwitchKey::Kind::kFunctionKey, 7})},
      {{"--layout-switch=ctrl+l", "--volume", "5"},
       asked(SwitchKey{SwitchKey::Kind::kCtrlLetter, 'L'})},
      {{"--exercises", "a.txt", "--layout-switch=RightCtrl"}, asked(kRightCtrlSwitchKey)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    const CommandLine line = Parse(row.arguments);
    ASSERT_EQ(line.action, CommandAction::RunTrainer) << line.error;
    // Has to be an ASSERT: if the two disagreed and the test went on, the comparison below could
    // dereference an empty optional.
    ASSERT_EQ(line.options.layoutSwitch.has_value(), row.layoutSwitch.has_value());
    if (row.layoutSwitch) {
      EXPECT_EQ(line.options.layoutSwitch->key, row.layoutSwitch->key);
    }
  }
}

// Rows worth knowing before changing the parser: --exercises and --check-exercises count as the
// same list, so giving both is a repeat; after a lone -- even --help is a plain argument; the key
// of --layout-switch is taken only after an equals sign, so a separate F9 is an argument of its
// own. Values quoted in a message are escaped first, which turns an ESC byte into the visible
// \x1B. The pupil's name is refused at 101 characters, whether these take 101 bytes or 202.
TEST(CommandLine, RefusesWithOneLineSayingWhy) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--exercises"}, "option '--exercises' needs a value"},
      {{"--report"}, "option '--report' needs a value"},
      {{"--exercises", "a", "--exercises=b"}, "only one exercise list can be given"},
      {{"--exercises", "a", "--check-exercises", "b"}, "only one exercise list can be given"},
      {{"--report=a", "--report=b"}, "only one report file can be given"},
      {{"--report="}, "--report needs a file name"},
      {{"--report", ""}, "--report needs a file name"},
      {{"--results="}, "--results needs a folder name"},
      {{"--volume", "101"}, "--volume takes a whole number from 0 to 100, not '101'"},
      {{"--volume=-1"}, "--volume takes a whole number from 0 to 100, not '-1'"},
      {{"--volume=5x"}, "--volume takes a whole number from 0 to 100, not '5x'"},
      {{"--volume="}, "--volume takes a whole number from 0 to 100, not ''"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"lesson.txt"}, "unknown argument 'lesson.txt'"},
      {{"--", "--help"}, "unknown argument '--help'"},
      {{"\x1b[2J"}, "unknown argument '\\x1B[2J'"},
      {{"--layout-switch=F1"},
       "--layout-switch takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not 'F1'"},
      {{"--layout-switch=Ctrl+M"},
       "--layout-switch takes F2..F9, Ctrl+A..Ctrl+Z or RightCtrl, not 'Ctrl+M'"},
      {{"--layout-switch", "F9"}, "unknown argument 'F9'"},
      {{"--layout-switch", "--layout-switch=F2"}, "only one layout switch can be given"},
      {{"--results=a", "--results", "b"}, "only one results folder can be given"},
      {{"--pupil", "A", "--pupil=B"}, "only one pupil can be given"},
      {{"--pupil="},
       "--pupil takes a name of 1 to 100 characters without control characters, not ''"},
      {{"--pupil", "  "},
       "--pupil takes a name of 1 to 100 characters without control characters, not '  '"},
      {{"--pupil=A\x1b[2J"},
       "--pupil takes a name of 1 to 100 characters without control characters, not "
       "'A\\x1B[2J'"},
      {{"--pupil", std::string(101, 'x')},
       "--pupil takes a name of 1 to 100 characters without control characters, not '" +
           std::string(101, 'x') + "'"},
      {{"--pupil", Repeated("я", 101)},
       "--pupil takes a name of 1 to 100 characters without control characters, not '" +
           Repeated("я", 101) + "'"},
      {{"--pupil=Ann\xe2\x80\xae"
        "ttoP"},
       "--pupil takes a name of 1 to 100 characters without control characters, not "
       "'Ann\\xE2\\x80\\xAEttoP'"},
      {{"--pupil=A\xc2\x9b"
        "2J"},
       "--pupil takes a name of 1 to 100 characters without control characters, not "
       "'A\\xC2\\x9B2J'"},
      {{"--pupil=\xff"},
       "--pupil takes a name of 1 to 100 characters without control characters, not "
       "'\\xFF'"},
      {{"--class-summary", "a", "--class-summary=b"}, "--class-summary takes one class folder"},
      {{"--class-summary="}, "--class-summary takes one class folder"},
      {{"--csv", "c.csv"}, "--csv and --html go with --class-summary"},
      {{"--results", "d", "--html=p.html"}, "--csv and --html go with --class-summary"},
      {{"--class-summary=d", "--csv=a", "--csv=b"}, "only one CSV file can be given"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const CommandLine line = Parse(arguments);
    EXPECT_EQ(line.action, CommandAction::UsageError);
    EXPECT_EQ(line.error, error);
  }
}

// The other side of the limits refused above, and the options that belong to a whole class. A name
// of 100 two-byte letters passes, which shows that characters are counted and not bytes.
TEST(CommandLine, TheClassOptions) {
  const CommandLine trainer =
      Parse({"--results", "/srv/5a", "--pupil=Иванов Пётр", "--report", "r.txt"});
  ASSERT_EQ(trainer.action, CommandAction::RunTrainer) << trainer.error;
  EXPECT_EQ(trainer.options.resultsFolder, "/srv/5a");
  EXPECT_EQ(trainer.options.pupil, "Иванов Пётр");
  EXPECT_EQ(trainer.options.reportFile, "r.txt");
  // 100 letters are 200 bytes; a backslash is no control.
  for (const std::string& name : {Repeated("я", 100), std::string("Ivanov\\Petr")}) {
    const CommandLine named = Parse({"--pupil", name});
    ASSERT_EQ(named.action, CommandAction::RunTrainer) << named.error;
    EXPECT_EQ(named.options.pupil, name);
  }

  // --html stands before --class-summary on purpose: whether the two go together can be judged
  // only once the whole line has been read.
  const CommandLine summary = Parse({"--html=p.html", "--class-summary", "/srv/5a", "--csv", "c"});
  ASSERT_EQ(summary.action, CommandAction::ClassSummary) << summary.error;
  EXPECT_EQ(summary.summary.folder, "/srv/5a");
  EXPECT_EQ(summary.summary.csvFile, "c");
  EXPECT_EQ(summary.summary.htmlFile, "p.html");
  // Help wins even when it comes after an option that has already chosen another action.
  EXPECT_EQ(Parse({"--class-summary", "d", "--help"}).action, CommandAction::ShowHelp);
}

// Each option must open a row of its own in the help, and the row must be long enough to hold an
// explanation and short enough not to wrap. A new option is covered only once its name is added to
// this list.
TEST(CommandLine, HelpGivesEveryOptionOneLine) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with(UsageLine()));
  for (const char* option :
       {"--exercises FILE ", "--check-exercises FILE ", "--report FILE ", "--results DIR ",
        "--pupil NAME ", "--class-summary DIR ", "--csv FILE ", "--html FILE ", "--volume N ",
        "--layout-switch[=KEY] ", "--help ", "--version "}) {
    SCOPED_TRACE(option);
    // The line break and the two blanks tie the match to the start of a row, so a mention of the
    // option inside another explanation does not count. The blank that ends each name keeps a
    // longer name or placeholder from matching.
    const std::size_t at = help.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos);
    // The search starts one past `at`, which is itself a line break. The distance therefore
    // includes that break, and 81 stands for a row of 80 characters. If no break followed, npos
    // would make the distance huge and fail the upper limit.
    const std::size_t end = help.find('\n', at + 1);
    EXPECT_GT(end - at, 30U) << "a line of help after the option's name";
    EXPECT_LE(end - at, 81U) << "fits an 80-column terminal";
  }
}

}  // namespace
}  // namespace klaviatura
