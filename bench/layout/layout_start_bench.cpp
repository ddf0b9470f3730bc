// Time from starting the trainer in a pseudo-terminal to its title screen: without the
// option, with --layout-switch on a terminal that answers only the device attributes,
// and on one that also speaks the keyboard protocol; then on a terminal that answers
// nothing, with the start's default wait and with KLAVIATURA_ANSWER_WAIT=0. The median
// and the spread of N runs (the first argument, 15 unless given).
//
//   build/release/bench/layout/layout_start_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pty/pty_process.h"

namespace {

using namespace klaviatura;

double MillisecondsToTitle(const std::vector<std::string>& command, bool speaksKeyboardProtocol,
                           bool answers, const std::vector<std::string>& environment) {
  const auto start = SteadyClock::now();
  PtyProcess process(PtyOptions{command, {}, environment, answers});
  if (speaksKeyboardProtocol) process.Screen().SpeakKeyboardProtocol();
  const bool shown = process.ReadUntil(
      [&] {
        return process.Screen().RowText(20).find("Для продолжения нажмите ПРОБЕЛ") !=
               std::string::npos;
      },
      Milliseconds{10000});
  const double elapsed =
      std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
  process.Write("\x1b");
  process.WaitForExit();
  return shown ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool protocol;
    bool answers = true;
    std::vector<std::string> environment = {};
  };
  const Case cases[] = {
      {"without the option", {KLAVIATURA_PROGRAM}, false},
      {"--layout-switch, no keyboard protocol", {KLAVIATURA_PROGRAM, "--layout-switch"}, false},
      {"--layout-switch, keyboard protocol", {KLAVIATURA_PROGRAM, "--layout-switch"}, true},
      {"a terminal that never answers", {KLAVIATURA_PROGRAM}, false, false},
      {"never answers, KLAVIATURA_ANSWER_WAIT=0",
       {KLAVIATURA_PROGRAM},
       false,
       false,
       {"KLAVIATURA_ANSWER_WAIT=0"}},
  };
  for (const Case& one : cases) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
      times.push_back(MillisecondsToTitle(one.command, one.protocol, one.answers, one.environment));
    std::sort(times.begin(), times.end());
    std::printf("%-40s median %6.1f ms, min %6.1f, max %6.1f (%d runs)\n", one.name,
                times[times.size() / 2], times.front(), times.back(), runs);
  }
  return 0;
}
