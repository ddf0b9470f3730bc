// The session report after each kind of end, with the program in a pseudo-terminal:
// the farewell, the end of redirected input, SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "tests/pty/pty_process.h"
#include "tests/teachers/program_run.h"

namespace klaviatura {
namespace {

constexpr const char* kProgram = KLAVIATURA_PROGRAM;
constexpr Milliseconds kPatience{60000};  // a loaded machine plays the tunes late
const std::string kList = "ab\nQ\ncd\n";

PtyOptions Trainer(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return PtyOptions{all, {}, {"ESCDELAY=10"}};
}

bool Shows(PtyProcess& process, int row, const std::string& text) {
  return process.Screen().RowText(row).find(text) != std::string::npos;
}

// Title, SPACE, then "ab" typed with one wrong key and confirmed: the memory panel
// (row 17) shows it and the pause prompt waits.
void CompleteTheFirstExercise(PtyProcess& process) {
  ASSERT_TRUE(process.ReadUntil([&] { return Shows(process, 17, "автор"); }, kPatience))
      << process.Screen().ScreenText();
  // Typed ahead: the keys wait while the intro tune plays.
  ASSERT_TRUE(process.Write(" a1b\r"));
  ASSERT_TRUE(process.ReadUntil([&] { return Shows(process, 17, "ab"); }, kPatience))
      << process.Screen().ScreenText();
}

bool ExitedWithZero(const std::optional<int>& status) {
  return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The report of one session: its header with the end, then the lines that follow.
void ExpectReport(const std::string& report, const std::string& end, const std::string& body) {
  const std::regex header(
      "=== Сеанс \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\(UTC[+-]\\d\\d:\\d\\d\\), "
      "длительность (\\d+ (ч|мин|с) ?)+, конец: " +
      end + " ===\nУченик: [^\n]+; компьютер: [^\n]+; список: list\\.txt\n");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(report, found, header, std::regex_constants::match_continuous))
      << report;
  EXPECT_EQ(report.substr(static_cast<std::size_t>(found.length())), body);
}

// The body after the first exercise: typed in well under a minute.
std::string OneExercise(const std::string& firstLine, const std::string& totals) {
  return "Выполнено упражнений: 1\n" + firstLine + totals + "Больше всего ошибок: «ab» 1\n\n";
}

// The lines whose times and speeds depend on the machine's pace, found as they are.
const std::regex kExerciseLine(
    "1\\. «ab» — \\d+,\\d с; верных знаков 2, (\\d+|—) зн/мин; ошибок 1: другие клавиши 1; "
    "повторов 0\n");
const std::regex kTotalsLine(
    "Итого: верных знаков [23], (\\d+|—) зн/мин, точность (67|75)%; ошибок 1: другие клавиши 1; "
    "повторов 0\n");

std::string Found(const std::string& report, const std::regex& line) {
  std::smatch found;
  if (!std::regex_search(report, found, line)) return "(no such line)\n";
  return found.str();
}

std::string FirstExerciseLine(const std::string& report) { return Found(report, kExerciseLine); }
std::string TotalsLine(const std::string& report) { return Found(report, kTotalsLine); }

TEST(SessionReportEndToEnd, AfterTheFarewell) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", kList);
  const std::string report = folder.Path("report.txt");
  folder.Write("report.txt", "an earlier session\n");
  PtyProcess process(Trainer({"--exercises", list, "--report", report}));
  CompleteTheFirstExercise(process);
  ASSERT_TRUE(process.Write("\x1b"));
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit(kPatience)));

  const std::string content = ScratchFolder::Read(report);
  const std::string earlier = "an earlier session\n";
  ASSERT_TRUE(content.starts_with(earlier)) << "appended, not overwritten";
  const std::string appended = content.substr(earlier.size());
  ExpectReport(appended, "прощание",
               OneExercise(FirstExerciseLine(appended), TotalsLine(appended)));
  EXPECT_NE(appended.find("Итого: верных знаков 2, "), std::string::npos);
}

TEST(SessionReportEndToEnd, AfterTheEndOfRedirectedInput) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", kList);
  const std::string keys = folder.Write("keys", " a1b\r  1c");  // to the second group, "c" typed
  const std::string report = folder.Path("report.txt");
  // The screen on the pseudo-terminal, the keys from a file.
  PtyProcess process(
      PtyOptions{{"/bin/sh", "-c", "exec \"$0\" --exercises \"$1\" --report \"$2\" < \"$3\"",
                  kProgram, list, report, keys},
                 {},
                 {}});
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit(kPatience)));

  const std::string content = ScratchFolder::Read(report);
  ExpectReport(content, "конец ввода",
               "Выполнено упражнений: 1\n" + FirstExerciseLine(content) +
                   Found(content, std::regex("Не закончено: «cd» — \\d+,\\d с; верных знаков 1, "
                                             "(\\d+|—) зн/мин; ошибок нет; повторов 0\n")) +
                   TotalsLine(content) + "Больше всего ошибок: «ab» 1\n\n");
  EXPECT_NE(content.find("Итого: верных знаков 3, "), std::string::npos);
}

TEST(SessionReportEndToEnd, AfterSigterm) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", kList);
  const std::string report = folder.Path("report.txt");
  PtyProcess process(Trainer({"--exercises", list, "--report", report}));
  CompleteTheFirstExercise(process);
  process.Signal(SIGTERM);
  EXPECT_TRUE(ExitedWithZero(process.WaitForExit(kPatience)));
  EXPECT_TRUE(process.Screen().CursorVisible()) << "the terminal restored";

  const std::string content = ScratchFolder::Read(report);
  ExpectReport(content, "сигнал SIGTERM",
               OneExercise(FirstExerciseLine(content), TotalsLine(content)));
}

}  // namespace
}  // namespace klaviatura
