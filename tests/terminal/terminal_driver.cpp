// A small program for the terminal's end-to-end tests: the real terminal session,
// display, keyboard and Console, drawing a screen like the trainer's and echoing
// each key typed, as an accepted key would, until Esc. Modes (first argument):
//   keys   the loop above; Esc writes a farewell line and ends (cursor row 13, col 1)
//   fatal  draws the screen, then fails with "Illegal function call" and reports it
// It ends the way the program does: a fatal error is reported, then the terminal is
// restored, exit status 0; the end of redirected input ends it too. A second thread
// idles beside it as the tune player's does, so signals may land on either thread.
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/cp866_literal.h"
#include "base/fatal_error.h"
#include "console/console.h"
#include "console/keyboard/redirected_key_source.h"
#include "console/keyboard/terminal_key_source.h"
#include "console/terminal/fatal_report.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_session.h"
#include "sound/speaker.h"
#include "sound/tune_player.h"
#include "sound/virtual_clock.h"

namespace klaviatura {
namespace {

void DrawScreen(Console& console) {
  console.ClearScreen();
  console.SetColour(14);
  console.PrintLine(Cp866Text("Проверка терминала"_cp866.View()));
  console.MoveCursor(3, 1);
  console.SetColour(11);
  console.PrintText(Cp866Text::FromCode(201));
  for (int i = 0; i < 78; ++i) console.PrintText(Cp866Text::FromCode(205));
  console.PrintText(Cp866Text::FromCode(187));
  console.MoveCursor(25, 1);
  console.SetColour(7);
  console.PrintText(Cp866Text("Esc - выход"_cp866.View()));
  console.MoveCursor(25, 80);
  console.PrintText(Cp866Text::FromCode(254));
  console.MoveCursor(11, 1);
  console.SetColour(15);
}

int Run(const char* mode) {
  TerminalSession session;
  session.Start();
  std::mutex idleMutex;
  std::condition_variable_any idle;
  std::jthread idler([&](std::stop_token stop) {
    std::unique_lock lock(idleMutex);
    idle.wait(lock, stop, [] { return false; });
  });
  TerminalDisplay display(session);
  std::unique_ptr<KeySource> keys;
  if (session.StandardInputIsTerminal()) {
    keys = std::make_unique<TerminalKeySource>(session.InputFd());
  } else {
    keys = std::make_unique<RedirectedKeySource>(session.InputFd());
  }
  VirtualClock clock;
  SilentSpeaker speaker;
  TunePlayer player(clock, speaker);
  Console console(display, *keys, player);
  try {
    DrawScreen(console);
    if (std::strcmp(mode, "fatal") == 0) {
      console.Present();
      RaiseIllegalFunctionCall(kConsoleModule);
    }
    for (;;) {
      const KeyString key = console.PollKey();
      if (key.Empty()) continue;
      if (key == Cp866Text::FromCode(27)) break;
      if (key.Length() == 1) console.PrintText(key);
    }
    console.MoveCursor(12, 1);
    console.SetColour(7);
    console.PrintLine(Cp866Text("До свидания"_cp866.View()));
    console.Present();
  } catch (const FatalError& error) {
    ReportFatalError(error, &console, session);
  } catch (const InputExhausted&) {
  }
  player.StopTunes();
  session.Restore();
  return 0;
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) { return klaviatura::Run(argc > 1 ? argv[1] : "keys"); }
