// A small program for the terminal's end-to-end tests: the program's own parts, start
// and ends (RunProgramWith), around a body that draws a screen like the trainer's and
// echoes each key typed, as an accepted key would, until Esc. Modes (first argument):
//   keys   the loop above; Esc writes a farewell line and ends (cursor row 13, col 1)
//   fatal  draws the screen, then fails with "Illegal function call"
// Every end is the program's: a fatal error is reported, the terminal restored, exit
// status 0; the end of redirected input ends it too.
#include <cstring>

#include "app/program.h"
#include "base/cp866_literal.h"
#include "base/fatal_error.h"
#include "console/core/console.h"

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

void EchoKeys(Console& console) {
  DrawScreen(console);
  for (;;) {
    const KeyString key = console.PollKey();
    if (key.Empty()) continue;
    if (key == Cp866Text::FromCode(27)) break;
    if (key.Length() == 1) console.PrintText(key);
  }
  console.MoveCursor(12, 1);
  console.SetColour(7);
  console.PrintLine(Cp866Text("До свидания"_cp866.View()));
}

void FailAfterDrawing(Console& console) {
  DrawScreen(console);
  console.Present();
  RaiseIllegalFunctionCall(kConsoleModule);
}

}  // namespace
}  // namespace klaviatura

int main(int argc, char** argv) {
  using namespace klaviatura;
  const bool fatal = argc > 1 && std::strcmp(argv[1], "fatal") == 0;
  ExitProcess(RunProgramWith([fatal](Console& console, TunePlayer&) {
    if (fatal) {
      FailAfterDrawing(console);
    } else {
      EchoKeys(console);
    }
  }));
}
