// The time to make a session's record, report and results file again, as is done after
// every key with --report and --results (so that a terminating signal finds them
// ready), for sessions of 10, 100 and 400 exercises of 30 keys each.
//
//   build/release/bench/class/session_prepare_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/results_format.h"
#include "trainer/session_record.h"
#include "trainer/session_report.h"

namespace {

using namespace klaviatura;

void Measure(int exercises, int rounds) {
  std::int64_t now = 0;
  SessionLog log([&now] { return now; });
  for (int e = 0; e < exercises; ++e) {
    log.ExerciseStarted(Cp866Text("Hard Disk Standard DOS Memory"));
    for (int k = 0; k < 30; ++k) {
      log.KeyAccepted();
      now += 300'000'000;
    }
    log.ErrorCounted(ErrorKind::OtherWrongKey);
    log.ExerciseCompleted();
  }
  const SessionIdentity identity{"Иванов Пётр", "ivanov", "pc07", "list.txt"};
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    const SessionRecord record = MakeSessionRecord(log, identity, {}, now, {});
    bytes += FormatSessionReport(record).after.size() + FormatResults(record).after.size();
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  std::printf("%4d exercises: %8.1f us per key, %7zu bytes kept ready\n", exercises,
              elapsed.count() / rounds, bytes / static_cast<std::size_t>(rounds));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  for (const int exercises : {10, 100, 400}) Measure(exercises, rounds);
}
