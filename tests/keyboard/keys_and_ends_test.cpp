// The keys and the ways out, end to end in the pseudo-terminal: what fails inside the
// key reader, the moments of the start-up exchange (signals, keys typed then, a
// terminal that never answers or answers once the title is up), a terminal that has stopped
// reading, pastes that go on and on, keys typed during the farewell, F3 with its modifiers, and the
// Esc that must not wait behind a row of wrong keys. Waits are for what the screen shows; the
// pauses inside a dripping paste are part of what is typed.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/faults/fault_session.h"

namespace klaviatura::testing {
namespace {

constexpr std::string_view kOutOfMemoryReport = "Out of memory in module PROGRAM  at address";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
constexpr std::string_view kFarewell = "До свидания.";
constexpr std::string_view kPrematureEnterMessage = "Не так быстро";
constexpr std::string_view kRepeatMessage = "Прийдётся повторить";
constexpr std::string_view kModeQuery = "\x1b[?1036$p";
// What a terminal like xterm answers to the start questions.
constexpr std::string_view kAnswers = "\x1b[?1036;2$y\x1b[?64;1;2c";
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";
constexpr std::string_view kKeyReader = "key reader";  // the key reader thread's name

bool ShowsAnywhere(const TerminalEmulator& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (Shows(screen, row, text)) return true;
  }
  return false;
}

bool ExitedWithZero(const std::optional<int>& status) {
  return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::unique_ptr<PtyProcess> Start(std::vector<std::string> environment, bool answers = true,
                                  std::vector<std::string> arguments = {ProgramPath()}) {
  return std::make_unique<PtyProcess>(
      PtyOptions{std::move(arguments), {}, std::move(environment), answers});
}

// Reads the program's output until `done()` holds, looking every 2 ms even while the
// program writes nothing (for what its screen does not show).
template <typename Predicate>
bool LookUntil(PtyProcess& process, Predicate done) {
  const auto giveUp = SteadyClock::now() + Milliseconds{10'000};
  while (!done()) {
    if (SteadyClock::now() >= giveUp) return false;
    process.ReadOnce(Milliseconds{2});
  }
  return true;
}

bool ShowsTitle(PtyProcess& process) { return Shows(process.Screen(), 20, kPausePrompt); }

// Types keys until the program ends (the report's pause discards the first ones).
std::optional<int> KeyUntilExit(PtyProcess& process) {
  std::optional<int> status;
  for (int attempt = 0; attempt < 40 && !status.has_value(); ++attempt) {
    if (!process.Write("k")) break;
    status = process.WaitForExit(Milliseconds{250});
  }
  return status;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Memory running out inside the key reader: the program's fatal report, not an abort;
// the terminal as it was, and the session report written.
TEST(KeysAndEnds, AnAllocationFailureInTheReaderIsTheFatalReport) {
  // A name of this process's own: test runs of other build folders share the folder.
  const std::string report =
      ::testing::TempDir() + "keys_and_ends_report." + std::to_string(getpid()) + ".txt";
  std::remove(report.c_str());
  auto process = Start({std::string("LD_PRELOAD=") + KLAVIATURA_READER_ALLOCATION_FAILURE}, true,
                       {ProgramPath(), "--report", report});
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }))
      << process->Screen().ScreenText();
  // The program thread reads the keys while it waits for one; the reader reads while
  // the program is busy: during the tune of an Enter typed too early, whose hint stands
  // while the tune plays, six seconds, long enough for the next key to reach the reader
  // however loaded the machine. The first key it decodes needs memory.
  ASSERT_TRUE(EnterFirstExercise(*process)) << process->Screen().ScreenText();
  ASSERT_TRUE(process->Write("\r"));
  ASSERT_TRUE(process->ReadUntil([&] {
    return ShowsAnywhere(process->Screen(), kPrematureEnterMessage);
  })) << process->Screen().ScreenText();
  ASSERT_TRUE(process->Write("x"));
  ASSERT_TRUE(process->ReadUntil([&] {
    return !process->Alive() || ShowsAnywhere(process->Screen(), kHitAnyKey);
  })) << process->Screen().ScreenText();
  EXPECT_TRUE(ShowsAnywhere(process->Screen(), kOutOfMemoryReport))
      << process->Screen().ScreenText();
  EXPECT_TRUE(ExitedWithZero(KeyUntilExit(*process)));
  ExpectTerminalRestored(*process);
  EXPECT_FALSE(FileText(report).empty()) << "no session report";
  std::remove(report.c_str());
}

// Memory so short that the program cannot build its parts: the report goes out
// before the title, plainly, and the cursor is shown while it waits for the key.
TEST(KeysAndEnds, TheCursorShowsWhileAReportBeforeTheTitleWaits) {
  for (int kibibytes = 6000; kibibytes <= 12000; kibibytes += 200) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kibibytes));
    auto process = std::make_unique<PtyProcess>(PtyOptions{
        {"/bin/sh", "-c", "ulimit -v " + std::to_string(kibibytes) + " && exec " + ProgramPath()},
        {},
        {}});
    ASSERT_TRUE(process->ReadUntil([&] {
      return !process->Alive() || ShowsTitle(*process) || Shows(process->Screen(), 4, kHitAnyKey);
    })) << process->Screen().ScreenText();
    if (!Shows(process->Screen(), 2, kOutOfMemoryReport)) continue;
    EXPECT_TRUE(process->Screen().CursorVisible()) << "the cursor is hidden during the wait";
    EXPECT_TRUE(ExitedWithZero(KeyUntilExit(*process)));
    ExpectTerminalRestored(*process);
    return;
  }
  GTEST_SKIP() << "no limit gave the report before the title";
}

// Every moment of the start: before the terminal has answered (it never does here),
// and once the title is up. Each end signal restores the terminal and ends with 0.
TEST(KeysAndEnds, ASignalAtEveryMomentOfTheStartRestoresTheTerminal) {
  enum class Moment : std::uint8_t { kAsking, kTitle };
  for (const Moment moment : {Moment::kAsking, Moment::kTitle}) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(moment == Moment::kAsking ? "asking, " : "title, ") +
                   std::to_string(signalNumber));
      auto process = Start({"KLAVIATURA_ANSWER_WAIT=5000"}, moment == Moment::kTitle);
      if (moment == Moment::kAsking) {
        ASSERT_TRUE(process->ReadUntil(
            [&] { return process->Output().find(kModeQuery) != std::string::npos; }));
      } else {
        ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }));
      }
      process->Signal(signalNumber);
      const std::optional<int> status = process->WaitForExit();
      EXPECT_TRUE(ExitedWithZero(status)) << (status ? *status : -1);
      ExpectTerminalRestored(*process);
    }
  }
}

// Keys typed while the program waits for the terminal's answers are kept in order and
// decoded as any later key: SPACE leaves the title, and the Enter typed with it, an
// Enter (13) and not a line feed, is the premature Enter at the first exercise.
TEST(KeysAndEnds, KeysTypedDuringTheStartAreKeptWithTheirMeaning) {
  auto process = Start({"KLAVIATURA_ANSWER_WAIT=5000"}, false);
  ASSERT_TRUE(
      process->ReadUntil([&] { return process->Output().find(kModeQuery) != std::string::npos; }));
  ASSERT_TRUE(process->Write(" \r"));
  ASSERT_TRUE(process->Write(kAnswers));
  ASSERT_TRUE(process->ReadUntil([&] {
    return ShowsAnywhere(process->Screen(), kPrematureEnterMessage);
  })) << process->Screen().ScreenText();
  process->Signal(SIGTERM);
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
}

// Keys typed before the program has set its terminal mode, as a pupil types while
// it starts: the terminal took them in its own mode, where an Enter is a line feed.
// They keep their meaning: SPACE leaves the title, the Enter is the premature Enter.
TEST(KeysAndEnds, KeysTypedBeforeTheProgramStartsKeepTheirMeaning) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the terminal answers" : "the terminal never answers");
    auto process = std::make_unique<PtyProcess>(
        PtyOptions{{ProgramPath()}, {}, {"KLAVIATURA_ANSWER_WAIT=300"}, answers}, " \r");
    ASSERT_TRUE(process->ReadUntil([&] {
      return ShowsAnywhere(process->Screen(), kPrematureEnterMessage);
    })) << process->Screen().ScreenText();
    process->Signal(SIGTERM);
    EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
  }
}

// A terminal that never answers: the Esc typed during the wait is still an Esc, and
// it leaves from the title.
TEST(KeysAndEnds, AnEscTypedWhileTheTerminalNeverAnswersIsKept) {
  auto process = Start({"KLAVIATURA_ANSWER_WAIT=1000"}, false);
  ASSERT_TRUE(
      process->ReadUntil([&] { return process->Output().find(kModeQuery) != std::string::npos; }));
  ASSERT_TRUE(process->Write("\x1b"));
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kFarewell); }))
      << process->Screen().ScreenText();
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit(Milliseconds{30'000})));
  ExpectTerminalRestored(*process);
}

// The title does not wait for the answers. A terminal that answers only once the title
// is up: the keys typed before its answer are kept in order with their meaning (SPACE
// leaves the title, the Enter with it is the premature Enter), and the answer is
// heeded (mode 1036, which the terminal had on, is left on at the end).
TEST(KeysAndEnds, TheTitleComesBeforeTheAnswersThatAreStillHeeded) {
  auto process = Start({"KLAVIATURA_ANSWER_WAIT=5000"}, false);
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }))
      << process->Screen().ScreenText();
  ASSERT_TRUE(process->Write(" \r"));
  ASSERT_TRUE(process->Write("\x1b[?1036;1$y\x1b[?64;1;2c"));
  ASSERT_TRUE(process->ReadUntil([&] {
    return ShowsAnywhere(process->Screen(), kPrematureEnterMessage);
  })) << process->Screen().ScreenText();
  process->Signal(SIGTERM);
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
  EXPECT_TRUE(process->Screen().PrivateModes().at(1036)) << "mode 1036 turned off at the end";
}

// Asked not to ask: nothing is written before the screen, and the title comes.
TEST(KeysAndEnds, NoQuestionsWhenAskedNotTo) {
  auto process = Start({"KLAVIATURA_ANSWER_WAIT=0"}, false);
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }));
  EXPECT_EQ(process->Output().find(kModeQuery), std::string::npos);
  process->Signal(SIGTERM);
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
  ExpectTerminalRestored(*process);
}

// The terminal stops reading in the middle of an update; SIGTERM then restores and
// ends at once, and when the terminal reads again the restore is what it gets.
TEST(KeysAndEnds, ARestoreReachesATerminalThatHadStoppedReading) {
  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  process->ReadUntilQuiet(Milliseconds{100});
  process->StopOutput();
  ASSERT_TRUE(process->Write("Шк"));
  const auto deadline = SteadyClock::now() + Milliseconds{10000};
  while (process->MainThreadSystemCall() != SYS_ppoll && SteadyClock::now() < deadline) {
    process->ReadOnce(Milliseconds{5});
  }
  ASSERT_EQ(process->MainThreadSystemCall(), SYS_ppoll) << "the update never waited";
  process->Signal(SIGTERM);
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit()));
  process->ResumeOutput();
  process->ReadUntilQuiet(Milliseconds{100}, Milliseconds{2000});
  ExpectTerminalRestored(*process);
}

// A paste never becomes keys: one that drips for 12 s, and one of 2 MiB. After each
// the next key typed is judged as the first of the exercise.
TEST(KeysAndEnds, APasteNeverBecomesKeys) {
  {
    SCOPED_TRACE("dripping for 12 s");
    auto process = StartTrainer();
    ASSERT_TRUE(EnterFirstExercise(*process));
    ASSERT_TRUE(process->Write(kPasteStart));
    for (int drop = 0; drop < 24; ++drop) {
      std::this_thread::sleep_for(Milliseconds{500});
      ASSERT_TRUE(process->Write("a"));
    }
    ASSERT_TRUE(process->Write(kPasteEnd + Utf8FromCp866("\x98")));  // Ш
    ASSERT_TRUE(AwaitTyped(*process, Utf8FromCp866("\x98"))) << process->Screen().ScreenText();
    process->ReadUntilQuiet(Milliseconds{300});
    EXPECT_EQ(PanelText(process->Screen(), 11), Utf8FromCp866("\x98"));
    EXPECT_FALSE(ShowsAnywhere(process->Screen(), kRepeatMessage));
  }
  {
    SCOPED_TRACE("2 MiB");
    auto process = StartTrainer();
    ASSERT_TRUE(EnterFirstExercise(*process));
    ASSERT_TRUE(process->Write(kPasteStart + std::string(std::size_t{2} << 20, 'a') + kPasteEnd,
                               Milliseconds{60'000}));
    ASSERT_TRUE(process->Write(Utf8FromCp866("\x98")));
    ASSERT_TRUE(AwaitTyped(*process, Utf8FromCp866("\x98"))) << process->Screen().ScreenText();
    process->ReadUntilQuiet(Milliseconds{300});
    EXPECT_FALSE(ShowsAnywhere(process->Screen(), kRepeatMessage));
  }
}

// A paste whose end marker never comes, then the pupil pressing Esc once a second: the
// first Esc is the pupil's, and it leaves (each Esc taken into the paste would keep it
// going for ever).
TEST(KeysAndEnds, AnEscPressedAfterABrokenPasteLeaves) {
  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  ASSERT_TRUE(process->Write(kPasteStart + std::string(400, 'a')));
  int escapes = 0;
  // The wait for the farewell before each press is the pupil's second.
  while (escapes < 20) {
    if (process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kFarewell); },
                           Milliseconds{1000})) {
      break;
    }
    ASSERT_TRUE(process->Write("\x1b"));
    ++escapes;
  }
  EXPECT_TRUE(ShowsAnywhere(process->Screen(), kFarewell)) << process->Screen().ScreenText();
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(ExitedWithZero(process->WaitForExit(Milliseconds{30'000})));
}

// Keys typed once the farewell is on the screen are not the program's: the shell that
// started it reads them.
TEST(KeysAndEnds, KeysTypedDuringTheFarewellReachTheShell) {
  const std::string script = std::string(ProgramPath()) +
                             "; IFS= read -r line; printf 'shell got [%s]\\n' \"$line\"; sleep 5";
  auto process = std::make_unique<PtyProcess>(PtyOptions{{"/bin/sh", "-c", script}, {}, {}});
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }));
  ASSERT_TRUE(process->Write("\x1b"));
  ASSERT_TRUE(process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kFarewell); }));
  ASSERT_TRUE(process->Write("hello"));
  // Once the program has ended the terminal is in its line mode again: the rest of
  // the line, and Enter, go to the shell's read.
  ASSERT_TRUE(
      process->ReadUntil([&] { return process->Output().find("\x1b[?25h") != std::string::npos; },
                         Milliseconds{30'000}));
  ASSERT_TRUE(process->ReadUntil([&] {
    return SameTerminalSettings(process->InitialTerminalSettings(), process->TerminalSettings());
  }));
  ASSERT_TRUE(process->Write(" world\r"));
  EXPECT_TRUE(process->ReadUntil([&] {
    return process->Output().find("shell got [hello world]") != std::string::npos;
  })) << process->Screen().ScreenText();
}

// The Esc that ends the program, typed while the intro tune plays, and letters typed
// 0.1, 0.2 and 0.3 s after it, while the tune still sounds, before the farewell: the
// letters are not the program's, the shell reads them. (With no Esc delay the Esc is
// a key as soon as it is read; the key reader's count of bytes read says when.)
TEST(KeysAndEnds, KeysTypedRightAfterTheEndingEscReachTheShell) {
  const std::string script = std::string(ProgramPath()) +
                             "; IFS= read -r line; printf 'shell got [%s]\\n' \"$line\"; sleep 5";
  for (const int afterMs : {100, 200, 300}) {
    SCOPED_TRACE(std::to_string(afterMs) + " ms after the Esc");
    auto process =
        std::make_unique<PtyProcess>(PtyOptions{{"/bin/sh", "-c", script}, {}, {"ESCDELAY=0"}});
    ASSERT_TRUE(process->ReadUntil([&] { return ShowsTitle(*process); }));
    ASSERT_TRUE(LookUntil(*process, [&] { return process->BytesReadByThread(kKeyReader); }));
    const long long before = process->BytesReadByThread(kKeyReader).value_or(0);
    ASSERT_TRUE(process->Write(" "));
    ASSERT_TRUE(process->ReadUntil([&] { return !ShowsTitle(*process); }));
    ASSERT_TRUE(process->Write("\x1b"));
    ASSERT_TRUE(LookUntil(*process, [&] {
      return process->BytesReadByThread(kKeyReader).value_or(0) > before;
    })) << "the key reader never read the Esc";
    std::this_thread::sleep_for(Milliseconds{afterMs});  // part of what is typed
    ASSERT_TRUE(process->Write("hello"));
    ASSERT_TRUE(process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kFarewell); },
                                   Milliseconds{30'000}))
        << process->Screen().ScreenText();
    ASSERT_TRUE(
        process->ReadUntil([&] { return process->Output().find("\x1b[?25h") != std::string::npos; },
                           Milliseconds{30'000}));
    ASSERT_TRUE(process->ReadUntil([&] {
      return SameTerminalSettings(process->InitialTerminalSettings(), process->TerminalSettings());
    }));
    ASSERT_TRUE(process->Write(" world\r"));
    EXPECT_TRUE(process->ReadUntil([&] {
      return process->Output().find("shell got [hello world]") != std::string::npos;
    })) << process->Screen().ScreenText();
  }
}

// Shift, Ctrl and Alt with F3 as xterm sends them are keys: five of them are five
// wrong keys, and the exercise starts over.
TEST(KeysAndEnds, F3WithItsModifiersIsAKey) {
  auto process = StartTrainer();
  ASSERT_TRUE(EnterFirstExercise(*process));
  for (const char* chord : {"\x1b[1;2R", "\x1b[1;5R", "\x1b[1;3R", "\x1b[1;6R", "\x1b[1;2R"}) {
    ASSERT_TRUE(process->Write(chord));
  }
  EXPECT_TRUE(process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kRepeatMessage); },
                                 Milliseconds{30'000}))
      << process->Screen().ScreenText();
}

// A pupil on the wrong layout types a row of Latin keys, each a hint and a tune, then
// Esc: the Esc is judged by the next poll, so the farewell comes within one tune, not
// after all of them.
TEST(KeysAndEnds, AnEscAfterARowOfWrongKeysLeavesAtTheNextPoll) {
  for (const int wrongKeys : {10, 30}) {
    SCOPED_TRACE(wrongKeys);
    auto process = StartTrainer();
    ASSERT_TRUE(EnterFirstExercise(*process));
    ASSERT_TRUE(process->Write(std::string(static_cast<std::size_t>(wrongKeys), 'q')));
    ASSERT_TRUE(process->Write("\x1b"));
    const auto sent = SteadyClock::now();
    // The tunes of the wrong keys take 3 s each: ten of them would be half a minute.
    ASSERT_TRUE(process->ReadUntil([&] { return ShowsAnywhere(process->Screen(), kFarewell); },
                                   Milliseconds{10'000}))
        << process->Screen().ScreenText();
    const auto took = std::chrono::duration_cast<Milliseconds>(SteadyClock::now() - sent);
    std::printf("Esc after %d wrong keys: farewell after %lld ms\n", wrongKeys,
                static_cast<long long>(took.count()));
    EXPECT_TRUE(ExitedWithZero(process->WaitForExit(Milliseconds{30'000})));
  }
}

}  // namespace
}  // namespace klaviatura::testing
