// The class summary: the sessions of a class folder gathered per pupil, and the
// figures a teacher compares — how many sessions and exercises, the speed at the
// first session and now, the accuracy, and the kind of error that costs the most.
// Pure: the folder is read by class_summary_command.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "trainer/session_record.h"

namespace klaviatura {

// One results file read back.
struct SessionFile {
  std::string fileName;
  SessionRecord record;
};

struct PupilSummary {
  std::string pupil;
  std::vector<const SessionFile*> sessions;  // oldest first
  int exercisesDone = 0;                     // completed, over every session
  // Characters per minute at the first session that has a speed and at the latest
  // one; nothing when no session has.
  std::optional<double> firstSpeed;
  std::optional<double> lastSpeed;
  std::optional<double> accuracy;  // over every session, 0..1
  std::array<int, kErrorKindCount> errors{};
  std::optional<ErrorKind> costliest;  // the kind with the most errors, none without errors
};

// One summary per pupil, in the order of their names; `files` must outlive it.
std::vector<PupilSummary> SummariseClass(const std::vector<SessionFile>& files);

// The files' sessions oldest first (by the instant each started), for the CSV.
std::vector<const SessionFile*> SessionsInOrder(const std::vector<SessionFile>& files);

// The teacher's name of an error kind ("wrong alphabet"), translated.
std::string ErrorKindName(ErrorKind kind);
// The teacher's words for a session's end ("farewell", "signal SIGTERM"), translated.
std::string EndName(const SessionEnd& end);

}  // namespace klaviatura
