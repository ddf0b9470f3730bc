// The time to keep a session's report and results file ready after a key, as is done
// with --report and --results (so that a terminating signal finds them ready), for
// sessions of 10, 100 and 400 exercises of 30 keys each: kept ready one exercise at a
// time (ReadyTexts, two copies taking turns, as the program does) and, for comparison,
// made again from the whole record.
//
//   build/release/bench/class/session_prepare_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "class/ready_texts.h"
#include "class/results_format.h"
#include "trainer/session_record.h"
#include "trainer/session_report.h"

namespace {

using namespace klaviatura;

void Measure(int exercises, int rounds) {
  MonotonicTime now{};
  SessionLog log([&now] { return now; });
  const SessionIdentity identity{"Иванов Пётр", "ivanov", "pc07", "list.txt"};
  ReadyTexts ready(log, identity, {}, true, true);
  ReadyText reports[2];
  ReadyText results[2];
  int turn = 0;
  for (int e = 0; e < exercises; ++e) {
    log.ExerciseStarted(Cp866Text("Hard Disk Standard DOS Memory"));
    for (int k = 0; k < 30; ++k) {
      log.KeyAccepted();
      now += std::chrono::milliseconds(300);
    }
    log.ErrorCounted(ErrorKind::OtherWrongKey);
    log.ExerciseCompleted();
    ready.Update(now, &reports[turn], &results[turn]);
    turn = 1 - turn;
  }
  // The next exercise has begun: a key of it is what each round measures.
  log.ExerciseStarted(Cp866Text("Hard Disk Standard DOS Memory"));
  std::size_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    log.KeyAccepted();
    now += std::chrono::milliseconds(300);
    ready.Update(now, &reports[turn], &results[turn]);
    bytes += reports[turn].finished.size() + results[turn].finished.size();
    turn = 1 - turn;
  }
  const std::chrono::duration<double, std::micro> kept = std::chrono::steady_clock::now() - start;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    const SessionRecord record = MakeSessionRecord(log, identity, {}, now, {});
    bytes += FormatSessionReport(record).after.size() + FormatResults(record).after.size();
  }
  const std::chrono::duration<double, std::micro> remade = std::chrono::steady_clock::now() - start;
  std::printf(
      "%4d exercises: %7.2f us per key kept ready, %8.1f us made from the whole record;"
      " %7zu bytes kept\n",
      exercises, kept.count() / rounds, remade.count() / rounds,
      bytes / static_cast<std::size_t>(2 * rounds));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  for (const int exercises : {10, 100, 400}) Measure(exercises, rounds);
}
