/*
 * Tests the probe at two levels: ProbeAnswers alone, fed with chunks of bytes, and
 * AskKeyboardProtocol over a pseudo-terminal whose other side plays the terminal. Both are tables
 * of rows, and both check the verdict together with the bytes handed back as keys.
 */
#include "console/terminal/keyboard_protocol_probe.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klaviatura {
namespace {

using Verdict = ProbeAnswers::Verdict;

TEST(ProbeAnswers, Answers) {
  // Each chunk is one call of Take, so a row also fixes where the reads split the stream.
  struct Row {
    const char* name;
    std::vector<std::string> chunks;
    Verdict verdict;
    std::string leftover;
  };
  // In the row with keys before and between, "ab" is set aside, the flags answer is consumed, and
  // the bare "c" counts as a key because no ESC [ ? opens it. "d" follows, then the attributes end
  // the wait: supported, with "abcd" left over.
  const Row rows[] = {
      {"flags, then attributes", {"\x1b[?0u\x1b[?62;22c"}, Verdict::kSupported, ""},
      {"attributes alone", {"\x1b[?62;22c"}, Verdict::kUnsupported, ""},
      {"the Linux console's attributes", {"\x1b[?6c"}, Verdict::kUnsupported, ""},
      {"nothing yet", {}, Verdict::kWaiting, ""},
      {"flags alone: still waiting", {"\x1b[?31u"}, Verdict::kWaiting, ""},
      {"answers split anywhere",
       {"\x1b", "[", "?1", "5u\x1b[?", "1;2", "c"},
       Verdict::kSupported,
       ""},
      {"keys typed before and between", {"ab\x1b[?0uc", "d\x1b[?62c"}, Verdict::kSupported, "abcd"},
      {"keys after the verdict are kept", {"\x1b[?62cxy", "z"}, Verdict::kUnsupported, "xyz"},
      {"an arrow key is no answer", {"\x1b[A\x1b[?62c"}, Verdict::kUnsupported, "\x1b[A"},
      {"a key sequence that looks like one",
       {"\x1b[?1;2$y\x1b[?62c"},
       Verdict::kUnsupported,
       "\x1b[?1;2$y"},
      {"an unfinished start waits", {"q\x1b["}, Verdict::kWaiting, "q\x1b["},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeAnswers answers;
    for (const std::string& chunk : row.chunks) answers.Take(chunk);
    EXPECT_EQ(answers.Result(), row.verdict);
    EXPECT_EQ(answers.Leftover(), row.leftover);
  }
}

// The terminal side of a pty answers as a terminal would; the program side asks.
TEST(AskKeyboardProtocol, OverAPseudoTerminal) {
  struct Row {
    const char* name;
    std::string answer;
    bool supported;
    std::string typed;
  };
  const Row rows[] = {
      {"a terminal that speaks it", "\x1b[?0u\x1b[?62c", true, ""},
      {"one that does not, with a key typed", "k\x1b[?62c", false, "k"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int terminal = -1;
    int program = -1;
    ASSERT_EQ(openpty(&terminal, &program, nullptr, nullptr, nullptr), 0);
    // Raw mode has to be set before the answer is written. In line mode the answer, which has no
    // newline, would not become readable, and echo would mix it into the bytes the terminal side
    // reads back.
    termios raw{};
    tcgetattr(program, &raw);
    cfmakeraw(&raw);
    tcsetattr(program, TCSANOW, &raw);
    // The answer is queued before the question is asked, so one thread can play both sides.
    ASSERT_EQ(write(terminal, row.answer.data(), row.answer.size()),
              static_cast<ssize_t>(row.answer.size()));
    const auto writeQuery = [program](std::string_view bytes) {
      ASSERT_EQ(write(program, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    // The ten seconds are only an upper bound: the call returns as soon as the attributes' answer
    // is read.
    const KeyboardProtocolAnswer answer =
        AskKeyboardProtocol(program, writeQuery, std::chrono::seconds(10));
    EXPECT_EQ(answer.supported, row.supported);
    EXPECT_EQ(answer.typedMeanwhile, row.typed);
    // The query is 7 bytes, so 64 leaves room for stray output to show. Cutting the string to the
    // count read makes the comparison exact.
    std::string asked(64, '\0');
    const ssize_t got = read(terminal, asked.data(), asked.size());
    ASSERT_GT(got, 0);
    asked.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(asked, kKeyboardProtocolQuery);
    close(terminal);
    close(program);
  }
}

}  // namespace
}  // namespace klaviatura
