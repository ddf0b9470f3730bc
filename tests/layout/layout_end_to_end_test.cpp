// The built-in layout as a pupil meets it, in a pseudo-terminal: the first exercise
// ("Школа") typed on Latin keys after the switch key, the wrong-alphabet hint when the
// pupil forgets to switch, the state in the title and on row 26, and the keyboard
// protocol's flags pushed and given back on every way out, judged by the bytes the
// program wrote (the emulator keeps the protocol's stack).
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/layout_bytes.h"
#include "tests/pty/pty_process.h"

namespace klaviatura {
namespace {

constexpr std::string_view kPausePrompt = "Для продолжения нажмите ПРОБЕЛ";
constexpr std::string_view kWrongAlphabetHint = "А алфавит за Вас тётя будет переключать ?!!";
constexpr std::string_view kFarewell = "До свидания.";
constexpr std::string_view kF9 = "\x1b[20~";
constexpr std::string_view kRightCtrlAlone = "\x1b[57448;5u\x1b[57448;1:3u";
const std::string kLatinTitle = "\x1b]2;" + LayoutTitle(Layout::kLatin) + "\a";
const std::string kRussianTitle = "\x1b]2;" + LayoutTitle(Layout::kRussian) + "\a";
constexpr std::string_view kTitleSaved = "\x1b[22;0t";
constexpr std::string_view kTitleRestored = "\x1b[23;0t";
constexpr std::string_view kFlagsPushed = "\x1b[>31u";
constexpr std::string_view kFlagsPopped = "\x1b[<u";

constexpr Milliseconds kPatience{20000};

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

bool RowHas(const PtyProcess& process, int row, std::string_view text) {
  return const_cast<PtyProcess&>(process).Screen().RowText(row).find(text) != std::string::npos;
}

// Reads in short slices until `done`: a condition that may turn true without more
// output (a stopped process) is seen at once, not at the end of a long read.
bool AwaitCondition(PtyProcess& process, const std::function<bool()>& done) {
  const auto deadline = SteadyClock::now() + kPatience;
  while (!done()) {
    if (SteadyClock::now() > deadline) return false;
    process.ReadOnce(Milliseconds{20});
  }
  return true;
}

// The emulator names itself as xterm does (a terminal known to keep a title stack),
// unless `version` says otherwise; empty: it answers no such question.
std::unique_ptr<PtyProcess> StartTrainer(const std::vector<std::string>& options, PtySize size,
                                         bool speaksKeyboardProtocol,
                                         const std::string& version = "XTerm(379)") {
  std::vector<std::string> command{KLAVIATURA_PROGRAM};
  for (const std::string& option : options) command.push_back(option);
  auto process = std::make_unique<PtyProcess>(PtyOptions{command, size, {}});
  // Before anything is read: the program's first query finds the emulator ready.
  if (speaksKeyboardProtocol) process->Screen().SpeakKeyboardProtocol();
  if (!version.empty()) process->Screen().AnswerVersionQuery(version);
  EXPECT_TRUE(process->ReadUntil([&] { return RowHas(*process, 20, kPausePrompt); }, kPatience))
      << process->Screen().ScreenText();
  return process;
}

std::string Shown(const PtyProcess& process) {
  return const_cast<PtyProcess&>(process).Screen().ScreenText();
}

TEST(LayoutSwitchEndToEnd, ARussianExerciseTypedOnLatinKeys) {
  auto process = StartTrainer({"--layout-switch"}, {30, 80}, false);
  PtyProcess& pupil = *process;
  EXPECT_TRUE(pupil.ReadUntil(
      [&] { return RowHas(pupil, 26, LayoutCaption(Layout::kLatin, kFunctionSwitchKey)); },
      kPatience))
      << Shown(pupil);
  EXPECT_NE(pupil.Output().find(kLatinTitle), std::string::npos);

  ASSERT_TRUE(pupil.Write(" "));
  ASSERT_TRUE(pupil.ReadUntil([&] { return RowHas(pupil, 6, "Школа"); }, kPatience))
      << Shown(pupil);

  // Forgetting to switch: a Latin letter where a Russian one is expected.
  ASSERT_TRUE(pupil.Write("I"));
  ASSERT_TRUE(pupil.ReadUntil([&] { return RowHas(pupil, 19, kWrongAlphabetHint); }, kPatience))
      << Shown(pupil);

  ASSERT_TRUE(pupil.Write(kF9));
  ASSERT_TRUE(pupil.ReadUntil(
      [&] { return RowHas(pupil, 26, LayoutCaption(Layout::kRussian, kFunctionSwitchKey)); },
      kPatience))
      << Shown(pupil);
  EXPECT_NE(pupil.Output().find(kRussianTitle), std::string::npos);

  // Ш к о л а on the keys of I r j k f.
  ASSERT_TRUE(pupil.Write("Irjkf"));
  ASSERT_TRUE(pupil.ReadUntil([&] { return RowHas(pupil, 11, "Школа"); }, kPatience))
      << Shown(pupil);
  ASSERT_TRUE(pupil.Write("\r"));
  ASSERT_TRUE(pupil.ReadUntil(
      [&] { return RowHas(pupil, 17, "Школа") && RowHas(pupil, 20, kPausePrompt); }, kPatience))
      << Shown(pupil);

  // A window made smaller loses row 26; made taller again, it shows the state again.
  pupil.Resize({25, 80});
  pupil.Resize({30, 80});
  ASSERT_TRUE(pupil.ReadUntil(
      [&] { return RowHas(pupil, 26, LayoutCaption(Layout::kRussian, kFunctionSwitchKey)); },
      kPatience))
      << Shown(pupil);

  ASSERT_TRUE(pupil.Write("\x1b"));
  const std::optional<int> status = pupil.WaitForExit(kPatience);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(RowHas(pupil, 12, kFarewell)) << Shown(pupil);
  EXPECT_EQ(pupil.Screen().RowText(26), "") << "row 26 is cleared at the end";
  const std::string& output = pupil.Output();
  EXPECT_EQ(Count(output, kTitleSaved), 1u);
  EXPECT_GT(output.rfind(kTitleRestored), output.rfind(kRussianTitle))
      << "the user's title comes back last";
  EXPECT_EQ(output.find(kFlagsPushed), std::string::npos) << "no protocol on a terminal without it";
}

// The switch key pressed while the wrong-alphabet tune plays: the state on row 26
// changes at once, while the hint of that tune is still on the screen, not when the
// tune is over.
TEST(LayoutSwitchEndToEnd, TheSwitchKeyShowsAtOnceDuringATune) {
  auto process = StartTrainer({"--layout-switch"}, {30, 80}, false);
  PtyProcess& pupil = *process;
  ASSERT_TRUE(pupil.Write(" "));
  ASSERT_TRUE(pupil.ReadUntil([&] { return RowHas(pupil, 6, "Школа"); }, kPatience))
      << Shown(pupil);
  ASSERT_TRUE(pupil.Write("I"));
  ASSERT_TRUE(pupil.ReadUntil([&] { return RowHas(pupil, 19, kWrongAlphabetHint); }, kPatience))
      << Shown(pupil);
  ASSERT_TRUE(pupil.Write(kF9));
  ASSERT_TRUE(pupil.ReadUntil(
      [&] {
        return RowHas(pupil, 26, LayoutCaption(Layout::kRussian, kFunctionSwitchKey)) ||
               !RowHas(pupil, 19, kWrongAlphabetHint);
      },
      kPatience));
  EXPECT_TRUE(RowHas(pupil, 26, LayoutCaption(Layout::kRussian, kFunctionSwitchKey)));
  EXPECT_TRUE(RowHas(pupil, 19, kWrongAlphabetHint)) << "the state changed only after the tune";
  // The keys after it are Russian, as ever.
  ASSERT_TRUE(pupil.Write("\x1b"));
  EXPECT_TRUE(pupil.WaitForExit(kPatience));
}

// A terminal not known to keep a title stack (this emulator as itself, rxvt-unicode,
// Konsole): no title is set or saved, the state is on row 26, and the user's title is
// never touched.
TEST(LayoutSwitchEndToEnd, NoTitleWhereTheTerminalKeepsNoTitleStack) {
  for (const std::string version : {"", "Konsole 22.12.3"}) {
    SCOPED_TRACE(version);
    auto process = StartTrainer({"--layout-switch"}, {30, 80}, false, version);
    PtyProcess& pupil = *process;
    EXPECT_TRUE(pupil.ReadUntil(
        [&] { return RowHas(pupil, 26, LayoutCaption(Layout::kLatin, kFunctionSwitchKey)); },
        kPatience))
        << Shown(pupil);
    ASSERT_TRUE(pupil.Write(std::string(kF9) + " "));
    EXPECT_TRUE(pupil.ReadUntil(
        [&] { return RowHas(pupil, 26, LayoutCaption(Layout::kRussian, kFunctionSwitchKey)); },
        kPatience))
        << Shown(pupil);
    ASSERT_TRUE(pupil.Write("\x1b"));
    ASSERT_TRUE(pupil.WaitForExit(kPatience));
    for (std::string_view bytes : {kTitleSaved, kTitleRestored, std::string_view("\x1b]2;")}) {
      EXPECT_EQ(pupil.Output().find(bytes), std::string::npos)
          << "a title on a terminal without a stack";
    }
  }
}

TEST(LayoutSwitchEndToEnd, WithoutTheOptionNothingIsAskedOrShown) {
  auto process = StartTrainer({}, {30, 80}, true);
  ASSERT_TRUE(process->Write("\x1b"));
  ASSERT_TRUE(process->WaitForExit(kPatience));
  for (std::string_view bytes : {std::string_view("\x1b[?u"), kFlagsPushed, kTitleSaved,
                                 std::string_view("\x1b]2;"), std::string_view("\x1b[>0q")}) {
    EXPECT_EQ(process->Output().find(bytes), std::string::npos) << "written without the option";
  }
  EXPECT_EQ(process->Screen().RowText(26), "");
}

// Each way out, on a terminal that speaks the keyboard protocol: the flags are pushed
// once the terminal has answered, and popped (and the title put back) before the
// program is gone or stopped.
TEST(LayoutSwitchEndToEnd, ProtocolFlagsGivenBackOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::function<void(PtyProcess&)> leave;
    bool exitsNormally;
  };
  const auto pressEsc = [](PtyProcess& process) { ASSERT_TRUE(process.Write("\x1b")); };
  const WayOut ways[] = {
      {"Esc at the title", pressEsc, true},
      {"SIGTERM", [](PtyProcess& process) { process.Signal(SIGTERM); }, true},
      {"SIGHUP", [](PtyProcess& process) { process.Signal(SIGHUP); }, true},
      {"a crash signal", [](PtyProcess& process) { process.Signal(SIGSEGV); }, false},
      {"a stop, a continue, then Esc",
       [&pressEsc](PtyProcess& process) {
         process.Signal(SIGTSTP);
         ASSERT_TRUE(AwaitCondition(process, [&] {
           return process.Stopped() && process.Screen().KeyboardProtocolDepth() == 0;
         })) << "stopped with the flags still pushed";
         EXPECT_EQ(Count(process.Output(), kTitleRestored), 1u)
             << "the title given back at the stop";
         process.Signal(SIGCONT);
         ASSERT_TRUE(AwaitCondition(process, [&] {
           return process.Screen().KeyboardProtocolDepth() == 1;
         })) << "the flags not pushed again on the continue";
         ASSERT_TRUE(
             AwaitCondition(process, [&] { return Count(process.Output(), kTitleSaved) == 2; }));
         pressEsc(process);
       },
       true},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    auto process = StartTrainer({"--layout-switch"}, {25, 80}, true);
    PtyProcess& pupil = *process;
    ASSERT_TRUE(AwaitCondition(pupil, [&] { return pupil.Screen().KeyboardProtocolDepth() == 1; }))
        << "the flags were not pushed";
    // Right Ctrl alone, the default switch key where the protocol speaks.
    ASSERT_TRUE(pupil.Write(kRightCtrlAlone));
    ASSERT_TRUE(AwaitCondition(
        pupil, [&] { return pupil.Output().find(kRussianTitle) != std::string::npos; }));
    way.leave(pupil);
    const std::optional<int> status = pupil.WaitForExit(kPatience);
    ASSERT_TRUE(status);
    if (way.exitsNormally) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
    }
    const std::string& output = pupil.Output();
    EXPECT_EQ(pupil.Screen().KeyboardProtocolDepth(), 0u);
    EXPECT_EQ(Count(output, kFlagsPushed), Count(output, kFlagsPopped));
    EXPECT_EQ(Count(output, kTitleSaved), Count(output, kTitleRestored));
    EXPECT_GT(output.rfind(kFlagsPopped), output.rfind(kRussianTitle));
    EXPECT_EQ(output.find("\x1b[26;1H"), std::string::npos) << "no row 26 on a terminal of 25 rows";
  }
}

}  // namespace
}  // namespace klaviatura
