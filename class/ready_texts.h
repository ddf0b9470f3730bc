// ReadyTexts: a session's report and results file kept ready for an end by a signal,
// made again after every record of the session at a cost that does not grow with the
// session: an exercise that can no longer change (every one before the current) is
// formatted once, when the next one starts, and kept; only the current exercise, the
// totals and the few lines around them are formatted again.
//
// Update brings a ReadyText up to the log; the texts it gives are byte for byte what
// FormatSessionReport and FormatResults give for the record made at the same moment.
// A ReadyText handed to Update again is only added to at the end of its `finished`
// part, so two of them can take turns (one kept for a signal handler, the other made).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trainer/session_log.h"
#include "trainer/session_record.h"
#include "trainer/session_report.h"

namespace klaviatura {

class ReadyTexts {
 public:
  // Keeps the report when `report`, the results file when `results`.
  ReadyTexts(const SessionLog& log, SessionIdentity identity, LocalTime start, bool report,
             bool results);

  // Makes `report` and `results` (either may be null) the texts of the session ended
  // at `now` on the log's clock, the end's words left out.
  void Update(MonotonicTime now, ReadyText* report, ReadyText* results);

 private:
  void Freeze(const ExerciseFigures& exercise);

  const SessionLog& log_;
  SessionIdentity identity_;
  LocalTime start_;
  std::string resultsHeadStart_;  // the same all through the session
  bool report_;
  bool results_;
  // The exercises that can no longer change: how many, their figures together, and
  // their lines.
  std::size_t frozen_ = 0;
  SessionTotals frozenTotals_;
  std::vector<CostlyText> frozenCostliest_;
  std::string reportLines_;
  std::string resultsLines_;
};

}  // namespace klaviatura
