/*
 * Builds the report and results texts in two layers: lines of finished exercises, which only grow,
 * and a current part made afresh on each call. Update first moves every exercise but the last
 * through Freeze, then adds the last one to copies of the frozen sums. The caller's texts are
 * filled from both layers, a null or unwanted one being passed over.
 */
#include "class/ready_texts.h"

#include <utility>

#include "class/results_format.h"

namespace klaviatura {

namespace {

// Adds to `kept` what it lacks of `lines`, of which it is always the beginning.
void CatchUp(std::string& kept, const std::string& lines) {
  if (kept.size() < lines.size()) kept.append(lines, kept.size());
}

}  // namespace

ReadyTexts::ReadyTexts(const SessionLog& log, SessionIdentity identity, LocalTime start,
                       bool report, bool results)
    : log_(log), identity_(std::move(identity)), start_(start), report_(report), results_(results) {
  if (results_) resultsHeadStart_ = ResultsHeadStart(identity_, start_);
}

void ReadyTexts::Freeze(const ExerciseFigures& exercise) {
  // The sums come first because both lines take their numbers from them: the third exercise, if it
  // is the second completed, gets 2 in the report and 3 in the results.
  frozenTotals_.Add(exercise);
  if (report_) {
    AddCostly(frozenCostliest_, exercise);
    reportLines_ += ReportExerciseLine(exercise, exercise.completed ? frozenTotals_.completed : 0);
  }
  if (results_) resultsLines_ += ResultsExerciseLine(exercise, frozenTotals_.exercises);
}

void ReadyTexts::Update(MonotonicTime now, ReadyText* report, ReadyText* results) {
  // With three exercises and none frozen, indexes 0 and 1 are frozen and 2 stays current.
  const std::vector<ExerciseRecord>& exercises = log_.Exercises();
  while (frozen_ + 1 < exercises.size()) Freeze(FiguresOf(exercises, frozen_++, now));

  // Copies, since the current exercise may still change and must not enter the frozen sums.
  SessionTotals totals = frozenTotals_;
  std::vector<CostlyText> costliest = frozenCostliest_;
  std::string reportLine;
  std::string resultsLine;
  if (frozen_ < exercises.size()) {
    const ExerciseFigures current = FiguresOf(exercises, frozen_, now);
    totals.Add(current);
    if (report_ && report != nullptr) {
      AddCostly(costliest, current);
      reportLine = ReportExerciseLine(current, current.completed ? totals.completed : 0);
    }
    if (results_ && results != nullptr)
      resultsLine = ResultsExerciseLine(current, totals.exercises);
  }
  const std::chrono::nanoseconds duration = now - log_.Started();
  if (report_ && report != nullptr) {
    report->head = ReportHead(start_, duration);
    report->middle = ReportMiddle(identity_, totals.completed);
    CatchUp(report->finished, reportLines_);
    report->tail = std::move(reportLine) + ReportClosing(totals, costliest);
  }
  if (results_ && results != nullptr) {
    results->head = resultsHeadStart_ + ResultsHeadFigures(duration, totals);
    results->middle.assign(1, '\n');
    CatchUp(results->finished, resultsLines_);
    results->tail = std::move(resultsLine);
  }
}

}  // namespace klaviatura
