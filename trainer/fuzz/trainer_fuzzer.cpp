// The whole trainer in virtual time, driven by keys chosen from the fuzzer's input
// (mostly right keys, every kind of wrong one, now and then ESC): it must never crash
// nor raise a fatal error with the built-in data, and after every judged key the
// screen, the counters and the list cursor must be as the oracle's model says.
//
// One input is a script of at most kMaxScriptBytes / 2 keys: enough to go through the
// title, several exercises with their restarts, errors and pauses, and short enough
// that the fuzzer tries many scripts a second. Whole passes of the list are the long
// run's part (tests/longrun).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/fatal_error.h"
#include "trainer/fuzz/oracle_run.h"

namespace {
constexpr std::size_t kMaxScriptBytes = 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klaviatura;
  using namespace klaviatura::testing;
  SpanByteStream bytes({data, std::min(size, kMaxScriptBytes)});
  OracleRun run(bytes, kFuzzMix, Leaving::Allowed);
  try {
    run.Run();
  } catch (const OracleViolation& violation) {
    std::fprintf(stderr, "%s\n", violation.what());
    std::abort();
  } catch (const FatalError& error) {
    std::fprintf(stderr, "fatal error: %s\n", error.ReportLine().c_str());
    std::abort();
  }
  return 0;
}
