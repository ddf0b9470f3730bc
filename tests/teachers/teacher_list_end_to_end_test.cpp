// A teacher's list in the real program, the screen on a pseudo-terminal and the keys
// from a file: after its last group the menu comes once, even with a "Q" on the last
// line, and the list starts again with the teacher's first text, no credit code before
// it. The session report names the exercises in the order they came.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/pty/pty_process.h"
#include "tests/teachers/program_run.h"

namespace klaviatura {
namespace {

constexpr const char* kProgram = KLAVIATURA_PROGRAM;
constexpr Milliseconds kPatience{60000};

// The texts of the report's exercises, done and left, in order.
std::vector<std::string> ReportedTexts(const std::string& report) {
  const std::regex exercise("\n(?:\\d+\\.|Не закончено:) «([^»]*)»");
  std::vector<std::string> texts;
  for (std::sregex_iterator it(report.begin(), report.end(), exercise), end; it != end; ++it) {
    texts.push_back((*it)[1]);
  }
  return texts;
}

TEST(TeacherListEndToEnd, TheListStartsAgainWithItsOwnFirstTextAfterOneMenu) {
  for (const std::string list : {"ab\nQ\ncd\n", "ab\nQ\ncd\nQ\n\n# end\n"}) {
    SCOPED_TRACE(list);
    const ScratchFolder folder;
    const std::string path = folder.Write("list.txt", list);
    const std::string report = folder.Path("report.txt");
    // Title; ab, the group end's remark and the menu; cd, then the list's end: the menu
    // once, 1, and the first text again, begun.
    const std::string keys = folder.Write("keys", " ab\r  1cd\r 1a");
    PtyProcess process(
        PtyOptions{{"/bin/sh", "-c", "exec \"$0\" --exercises \"$1\" --report \"$2\" < \"$3\"",
                    kProgram, path, report, keys},
                   {},
                   {}});
    const std::optional<int> status = process.WaitForExit(kPatience);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::string content = ScratchFolder::Read(report);
    EXPECT_EQ(ReportedTexts(content), (std::vector<std::string>{"ab", "cd", "ab"})) << content;
  }
}

}  // namespace
}  // namespace klaviatura
