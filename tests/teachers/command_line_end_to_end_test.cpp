// The program's command line as a shell sees it: what goes to standard output and
// standard error, and the exit status, with no terminal anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/teachers/program_run.h"

namespace klaviatura {
namespace {

// Starts the built program once per case through RunToEnd and compares its standard output, its
// standard error and its exit status, mostly as whole strings. Input files are written into a
// ScratchFolder or come from paths set by the build. The tests share one scheme of statuses: 0 for
// success, 2 for refused arguments or lists, 1 for output that cannot be written. The usage text
// follows a wrong argument but not a bad list, and notes on an accepted list go to standard
// output.
constexpr const char* kProgram = KLAVIATURA_PROGRAM;
// The usage lines from the one place that holds them.
const std::string kUsage(UsageLine());

std::vector<std::string> Program(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

TEST(CommandLineEndToEnd, ErrorsExitWithStatusTwoAndTheUsageLine) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", "ab\n");
  // The second row has a good option before the faulty one, and the next two mix both spellings
  // and both list options, which share one limit. The last argument carries control characters,
  // which must come back as visible \x1B and \x07.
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
      list + ":3: 'ß' at column 6 is on neither the Russian nor the US keyboard\n" + list +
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
  // 1,048,575 line ends and two letters make 1,048,577 bytes, one more than 1 MiB.
  const std::string large = folder.Write("large.txt", std::string((1 << 20) - 1, '\n') + "ab");
  const std::string fifo = folder.Path("fifo.txt");
  const std::string heldFifo = folder.Path("held-fifo.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(heldFifo.c_str(), 0600), 0);
  // The order matters: an open for writing waits until the FIFO has a reader, so a reader that
  // does not wait is opened first and closed once the writer is there. O_CLOEXEC keeps the writer
  // out of the programs started below. It stays open until the cases are done, so a read of this
  // FIFO would wait without end.
  const int reader = open(heldFifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = open(heldFifo.c_str(), O_WRONLY | O_CLOEXEC);
  close(reader);
  ASSERT_GE(writer, 0);
  const std::pair<std::string, std::string> cases[] = {
      {folder.Path("none.txt"), "cannot be read: No such file or directory"},
      {folder.Path(""), "is a directory, not a file"},
      {large, "is larger than 1 MiB; an exercise list is far smaller"},
      // Neither is read at all: a device without end, a FIFO with no writer (which an
      // open that waits would hang in), one with a writer that never writes.
      {"/dev/zero", "is a device, not a file"},
      {fifo, "is a named pipe (FIFO), not a file"},
      {heldFifo, "is a named pipe (FIFO), not a file"},
  };
  for (const char* option : {"--exercises", "--check-exercises"}) {
    for (const auto& [path, message] : cases) {
      SCOPED_TRACE(std::string(option) + " " + message);
      const ProgramRun run = RunToEnd(Program({option, path}));
      EXPECT_FALSE(run.killed) << "hung, killed after a minute";
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.errors, path + ": " + message + "\n");
      EXPECT_EQ(run.output, "");
    }
  }
  close(writer);
  // One byte less is read, and its one text found.
  const std::string largest = folder.Write("largest.txt", std::string((1 << 20) - 2, '\n') + "ab");
  EXPECT_EQ(RunToEnd(Program({"--check-exercises", largest})).exitStatus, 0);
}

TEST(CommandLineEndToEnd, AGoodListIsSummedUpInOneLine) {
  const ScratchFolder folder;
  const std::string list =
      folder.Write("class5.txt", "\xEF\xBB\xBFШкола\r\nзвоНок\r\nQ\r\nEnglish\r\n");
  const ProgramRun run = RunToEnd(Program({"--check-exercises", list}));
  EXPECT_EQ(run.exitStatus, 0);
  // The longest text is "English" with 7 characters. A carriage return kept at the line's end
  // would make it 8, and counting bytes would give 12 for "звоНок". The Q line parts the two
  // groups and is not counted as a text.
  EXPECT_EQ(run.output, list + ": 3 texts in 2 groups, the longest 7 characters\n");
  EXPECT_EQ(run.errors, "");
}

// Lists as Windows Notepad (Windows-1251) and Word (UTF-8 with its typography) leave
// them: read, every replacement a note, the list accepted.
TEST(CommandLineEndToEnd, ListsFromNotepadAndWordAreReadWithANoteForEachReplacement) {
  const std::string notepad = KLAVIATURA_TEST_LISTS "/notepad-1251.txt";
  const std::string word = KLAVIATURA_TEST_LISTS "/word-pasted.txt";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {notepad,
       {": note: read as Windows-1251 (Notepad's \"ANSI\"), not as UTF-8",
        ":4: note: '«' replaced with '\"'", ":4: note: '»' replaced with '\"'",
        ":4: note: '—' replaced with '-'", ":4: note: '…' replaced with '...'",
        ": 4 texts in 2 groups, the longest 57 characters"}},
      {word,
       {":2: note: '«' replaced with '\"'", ":2: note: '»' replaced with '\"'",
        ":2: note: '—' replaced with '-'", ":3: note: '…' replaced with '...'",
        ":4: note: no-break space replaced with a blank", ":4: note: '–' replaced with '-'",
        ":6: note: 'Ё' written as a letter and a separate accent mark, read as one letter",
        ":6: note: 'й' written as a letter and a separate accent mark, read as one letter",
        ":7: note: '“' replaced with '\"'", ":7: note: '”' replaced with '\"'",
        ":7: note: '’' replaced with an apostrophe",
        ": 5 texts in 2 groups, the longest 31 characters"}},
  };
  for (const auto& [path, lines] : cases) {
    SCOPED_TRACE(path);
    const ProgramRun run = RunToEnd(Program({"--check-exercises", path}));
    std::string expected;
    // Each line starts with the list's path, and the order counts: notes come as the file is read,
    // the summing-up last.
    for (const std::string& line : lines) expected += path + line + "\n";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.errors, "");
  }
  // A file none of the encodings fits is refused in one line, not one per line.
  const ScratchFolder folder;
  // The length 6 is given because the bytes include zeros; without it the string would stop at the
  // first one. The 300 line ends would show a message repeated for each line.
  const std::string binary =
      folder.Write("list.doc", std::string("\xD0\xCF\x11\xE0\x00\x00", 6) + std::string(300, '\n'));
  const ProgramRun run = RunToEnd(Program({"--check-exercises", binary}));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.errors, binary +
                            ": not a text in UTF-8, UTF-16, Windows-1251 or code page 866; save "
                            "it as UTF-8\n");
}

TEST(CommandLineEndToEnd, TheInstalledExampleListPasses) {
  const ProgramRun run = RunToEnd(Program({"--check-exercises", KLAVIATURA_EXAMPLE_LIST}));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // These numbers describe the example list itself and have to be changed along with it.
  EXPECT_TRUE(run.output.ends_with(": 10 texts in 3 groups, the longest 26 characters\n"))
      << run.output;
}

// Every option that --help lists has its paragraph in the manual page.
TEST(CommandLineEndToEnd, TheManualPageDescribesEveryOptionOfTheHelp) {
  const std::string manual = ScratchFolder::Read(KLAVIATURA_MANUAL_PAGE);
  const std::string help = RunToEnd(Program({"--help"})).output;
  // An option counts when its line in the help starts with exactly two blanks and "--".
  const std::regex optionLine("\n  --([a-z-]+)");
  int options = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), optionLine), end; it != end; ++it) {
    ++options;
    std::string name = (*it)[1];
    // The manual's source writes a hyphen as \-, so class-summary is looked for as
    // \-\-class\-summary. It may follow .B, or .BI with a blank after the name, where the option's
    // value is set in italics.
    std::string escaped = "\\-\\-";
    for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    SCOPED_TRACE(name);
    EXPECT_TRUE(manual.find("\n.B " + escaped) != std::string::npos ||
                manual.find("\n.BI " + escaped + " ") != std::string::npos)
        << "no paragraph for --" << name;
  }
  // If the help's layout changed and the pattern matched nothing, the loop would check nothing and
  // pass; this lower bound makes that fail.
  EXPECT_GE(options, 6);
}

TEST(CommandLineEndToEnd, HelpAndVersionSayWhenTheyCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const ProgramRun shown = RunToEnd(Program({option}));
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_TRUE(shown.output.starts_with(option == std::string("--help") ? kUsage : "klaviatura "));
    // The second argument sends standard output to /dev/full, where Linux fails each write with
    // "No space left on device".
    const ProgramRun full = RunToEnd(Program({option}), "/dev/full");
    EXPECT_EQ(full.exitStatus, 1);
    // option + 2 steps over the two hyphens, so the message names "help" or "version".
    EXPECT_EQ(full.errors, std::string("klaviatura: cannot write the ") + (option + 2) +
                               ": No space left on device\n");
  }
}

}  // namespace
}  // namespace klaviatura
