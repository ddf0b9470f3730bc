// The program's command line as a shell sees it: what goes to standard output and
// standard error, and the exit status, with no terminal anywhere.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/teachers/program_run.h"

namespace klaviatura {
namespace {

// RunToEnd starts this with execv, which does no PATH search, so the macro must expand to a path
// that works as it stands.
constexpr const char* kProgram = KLAVIATURA_PROGRAM;
// The usage lines from the one place that holds them.
const std::string kUsage(UsageLine());

// Puts the program in front: RunToEnd takes element 0 both as the file to execute and as the
// program's own argv[0].
std::vector<std::string> Program(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// Each case is a full run whose standard error must match to the last byte, so one extra line
// fails it. --check-exercises counts as giving the list just as --exercises does, in either
// spelling of the value. The last case passes raw ESC and BEL bytes and expects them back as
// visible text, \x1B and \x07.
TEST(CommandLineEndToEnd, ErrorsExitWithStatusTwoAndTheUsageLine) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", "ab\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--exercises"}, "option '--exercises' needs a value"},
      {{"--report", "r.txt", "--volume"}, "option '--volume' needs a value"},
      {{"--exercises", list, "--exercises=" + list}, "only one exercise list can be given"},
      {{"--check-exercises=" + list, "--exercises", list}, "only one exercise list can be given"},
      {{"--keymap"}, "unknown option '--keymap'"},
      {{"\x1b]0;pwned\x07"}, "unknown argument '\\x1B]0;pwned\\x07'"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    const ProgramRun run = RunToEnd(Program(arguments));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "klaviatura: " + message + "\n" + kUsage);
    EXPECT_EQ(run.output, "");
  }
}

TEST(CommandLineEndToEnd, ABadListIsListedWholeBeforeAnythingIsDrawn) {
  const ScratchFolder folder;
  const std::string list = folder.Write("class5.txt", "# lesson 1\nok\n Straße\nQ1\n");
  const std::string expected =
      list + ":3: character 'ß' (U+00DF) at column 6 is not in code page 866\n" + list +
      ":3: text begins with a blank\n" + list +
      ":4: \"Q1\" cannot be an exercise text: the trainer takes it for the list's end\n";
  for (const char* option : {"--exercises", "--check-exercises"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = RunToEnd(Program({option, list}));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.output, "") << "nothing drawn, nothing said on standard output";
  }
}

TEST(CommandLineEndToEnd, AFileThatCannotBeAListIsRefusedUnread) {
  const ScratchFolder folder;
  // 1,048,575 line breaks and two letters make 1,048,577 bytes, one over 1 MiB.
  const std::string large = folder.Write("large.txt", std::string((1 << 20) - 1, '\n') + "ab");
  const std::pair<std::string, std::string> cases[] = {
      {folder.Path("none.txt"), "cannot be read: No such file or directory"},
      {folder.Path(""), "is a directory, not a file"},
      {large, "is larger than 1 MiB; an exercise list is far smaller"},
      // A device without end is read only up to the limit.
      {"/dev/zero", "is larger than 1 MiB; an exercise list is far smaller"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(message);
    const ProgramRun run = RunToEnd(Program({"--exercises", path}));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, path + ": " + message + "\n");
    EXPECT_EQ(run.output, "");
  }
  // One byte less is read, and its one text found.
  const std::string largest = folder.Write("largest.txt", std::string((1 << 20) - 2, '\n') + "ab");
  EXPECT_EQ(RunToEnd(Program({"--check-exercises", largest})).exitStatus, 0);
}

TEST(CommandLineEndToEnd, AGoodListIsSummedUpInOneLine) {
  const ScratchFolder folder;
  // The byte order mark and the CR before each line feed must not count as text. Q closes the
  // first group, so Школа and звоНок form one group and English the other. Lengths are in
  // characters: звоНок is 6 although it takes 12 bytes, which leaves English the longest at 7.
  const std::string list =
      folder.Write("class5.txt", "\xEF\xBB\xBFШкола\r\nзвоНок\r\nQ\r\nEnglish\r\n");
  const ProgramRun run = RunToEnd(Program({"--check-exercises", list}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, list + ": 3 texts in 2 groups, the longest 7 characters\n");
  EXPECT_EQ(run.errors, "");
}

TEST(CommandLineEndToEnd, TheInstalledExampleListPasses) {
  const ProgramRun run = RunToEnd(Program({"--check-exercises", KLAVIATURA_EXAMPLE_LIST}));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(run.output.ends_with(": 10 texts in 3 groups, the longest 26 characters\n"))
      << run.output;
}

// Every option that --help lists has its paragraph in the manual page.
TEST(CommandLineEndToEnd, TheManualPageDescribesEveryOptionOfTheHelp) {
  const std::string manual = ScratchFolder::Read(KLAVIATURA_MANUAL_PAGE);
  // The regex iterator keeps iterators into this string, so the output needs a name that outlives
  // the loop.
  const std::string help = RunToEnd(Program({"--help"})).output;
  const std::regex optionLine("\n  --([a-z-]+)");
  int options = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), optionLine), end; it != end; ++it) {
    ++options;
    std::string name = (*it)[1];
    std::string escaped = "\\-\\-";
    // The page's source writes a hyphen as \-, so check-exercises is looked up as
    // \-\-check\-exercises, after .B when the name stands alone or .BI when an argument follows.
    for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    SCOPED_TRACE(name);
    EXPECT_TRUE(manual.find("\n.B " + escaped) != std::string::npos ||
                manual.find("\n.BI " + escaped + " ") != std::string::npos)
        << "no paragraph for --" << name;
  }
  // Without a lower bound, a help text that the pattern no longer matches would skip the loop and
  // pass.
  EXPECT_GE(options, 6);
}

TEST(CommandLineEndToEnd, HelpAndVersionSayWhenTheyCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const ProgramRun shown = RunToEnd(Program({option}));
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_TRUE(shown.output.starts_with(option == std::string("--help") ? kUsage : "klaviatura "));
    // Writes to /dev/full fail with ENOSPC, so the program has to notice the failed output to exit
    // with 1.
    const ProgramRun full = RunToEnd(Program({option}), "/dev/full");
    EXPECT_EQ(full.exitStatus, 1);
    // option + 2 skips the two hyphens, giving "the help" or "the version".
    EXPECT_EQ(full.errors, std::string("klaviatura: cannot write the ") + (option + 2) +
                               ": No space left on device\n");
  }
}

}  // namespace
}  // namespace klaviatura
