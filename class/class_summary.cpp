/*
 * Turns a list of session files into one summary per pupil and puts error kinds and session ends
 * into the teacher's language. Sessions are first sorted by start, then dealt out by pupil, so
 * each pupil's list is already oldest first, which the first and last speed depend on. The sorted
 * lists and the summaries hold pointers into the caller's vector, so it must neither go away nor
 * reallocate while they are in use.
 */
#include "class/class_summary.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <tuple>

#include "base/teacher_language.h"
#include "class/results_format.h"

namespace klaviatura {

std::vector<const SessionFile*> SessionsInOrder(const std::vector<SessionFile>& files) {
  std::vector<const SessionFile*> sessions;
  for (const SessionFile& file : files) sessions.push_back(&file);
  std::stable_sort(sessions.begin(), sessions.end(), [](const auto* a, const auto* b) {
    // The file name settles equal starts, so the order does not hang on how the files were listed.
    return std::tuple(UtcSeconds(a->record.start), a->fileName) <
           std::tuple(UtcSeconds(b->record.start), b->fileName);
  });
  return sessions;
}

std::vector<PupilSummary> SummariseClass(const std::vector<SessionFile>& files) {
  std::map<std::string, PupilSummary> pupils;
  for (const SessionFile* file : SessionsInOrder(files)) {
    PupilSummary& pupil = pupils[file->record.identity.pupil];
    // Stored in the summary too, since the map's key stays behind when the summary is moved out.
    pupil.pupil = file->record.identity.pupil;
    pupil.sessions.push_back(file);
  }
  std::vector<PupilSummary> summaries;
  for (auto& [name, pupil] : pupils) {
    int rightKeys = 0;
    for (const SessionFile* file : pupil.sessions) {
      const SessionRecord& record = file->record;
      pupil.exercisesDone += record.Completed();
      rightKeys += record.RightKeys();
      const auto errors = record.Errors();
      for (std::size_t kind = 0; kind < errors.size(); ++kind) pupil.errors[kind] += errors[kind];
    }
    // Sessions without a speed are passed over: none, 80, 95 gives first 80 and last 95, and a
    // single speed fills both.
    for (const SessionFile* file : pupil.sessions) {
      const auto speed = file->record.CharactersPerMinute();
      if (!speed) continue;
      if (!pupil.firstSpeed) pupil.firstSpeed = speed;
      pupil.lastSpeed = speed;
    }
    int errorTotal = 0;
    int most = 0;
    for (std::size_t kind = 0; kind < pupil.errors.size(); ++kind) {
      errorTotal += pupil.errors[kind];
      // Strictly greater, so a tie keeps the lower kind (2, 5, 5 picks index 1) and all zeros
      // leave it empty.
      if (pupil.errors[kind] > most) {
        most = pupil.errors[kind];
        pupil.costliest = static_cast<ErrorKind>(kind);
      }
    }
    // Worked out from the summed keys, so a long session weighs more than a short one.
    pupil.accuracy = Accuracy(rightKeys, errorTotal);
    summaries.push_back(std::move(pupil));
  }
  return summaries;
}

std::string ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::WrongAlphabet:
      return _("wrong alphabet");
    case ErrorKind::MissingSpace:
      return _("missing space");
    case ErrorKind::PrematureEnter:
      return _("Enter too early");
    case ErrorKind::OtherWrongKey:
      return _("other wrong keys");
  }
  return {};
}

std::string EndName(const SessionEnd& end) {
  switch (end.end) {
    case ProgramEnd::Farewell:
      return _("farewell");
    case ProgramEnd::InputEnded:
      return _("end of input");
    case ProgramEnd::Signal:
      if (end.signalNumber == SIGHUP) return _("terminal closed (SIGHUP)");
      return Formatted(_("signal %s"), SignalName(end.signalNumber).c_str());
    case ProgramEnd::FatalError:
      return _("fatal error");
  }
  return {};
}

}  // namespace klaviatura
