// The texts kept ready for an end by a signal, one exercise at a time, are byte for
// byte the texts made from the whole record at the same moment, after every record of
// a long session; and nothing is kept ready when the session writes neither.
#include "class/ready_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "app/session_saving.h"
#include "class/results_format.h"
#include "trainer/session_record.h"
#include "trainer/session_report.h"

namespace klaviatura {
namespace {

const SessionIdentity kIdentity{"Иванов Пётр", "ivanov", "pc07", "урок5.txt"};
const LocalTime kStart{{2026, 12, 22, 9, 5, 7}, 180};

TEST(ReadyTexts, AfterEveryRecordTheSameBytesAsTheWholeRecordGives) {
  MonotonicTime now(std::chrono::nanoseconds(5'000'000'000));
  SessionLog log([&now] { return now; });
  ReadyTexts ready(log, kIdentity, kStart, true, true);
  // Two copies taking turns, as the program keeps them.
  ReadyText reports[2];
  ReadyText results[2];
  int turn = 0;
  int checks = 0;
  const SessionEnd end{ProgramEnd::Signal, SIGTERM};
  log.SetOnChange([&] {
    ready.Update(now, &reports[turn], &results[turn]);
    const SessionRecord record = MakeSessionRecord(log, kIdentity, kStart, now, end);
    ASSERT_EQ(reports[turn].With(ReportEndText(end)),
              FormatSessionReport(record).With(ReportEndText(end)))
        << "after record " << checks;
    ASSERT_EQ(results[turn].With(ResultsEndText(end)),
              FormatResults(record).With(ResultsEndText(end)))
        << "after record " << checks;
    turn = 1 - turn;
    ++checks;
  });

  // Exercises completed and left, restarted, with errors of every kind (more costly
  // ones than the report names, some with as many errors as others), some too short
  // to time, over a session of more than an hour.
  std::mt19937 random(17);
  const auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  const char* texts[] = {"ab cd", "Hard Disk", "dir", "q"};
  for (int exercise = 0; exercise < 60 && !::testing::Test::HasFatalFailure(); ++exercise) {
    log.ExerciseStarted(Cp866Text(texts[exercise % 4]));
    const bool fromFile = chance(20);
    const int keys = std::uniform_int_distribution<int>(0, 12)(random);
    for (int key = 0; key < keys && !::testing::Test::HasFatalFailure(); ++key) {
      now += std::chrono::nanoseconds(
          fromFile ? 1000 : std::uniform_int_distribution<std::int64_t>(0, 900'000'000)(random));
      if (chance(20)) {
        log.ErrorCounted(static_cast<ErrorKind>(
            std::uniform_int_distribution<int>(0, kErrorKindCount - 1)(random)));
      } else if (chance(5)) {
        log.ExerciseRestarted();
      } else {
        log.KeyAccepted();
      }
    }
    if (chance(70)) log.ExerciseCompleted();
    now += std::chrono::nanoseconds(
        std::uniform_int_distribution<std::int64_t>(0, 120'000'000'000)(random));
  }
  EXPECT_GT(checks, 300);
}

TEST(SessionSaving, NothingIsKeptReadyWithoutAReportOrResults) {
  const std::filesystem::path report = std::filesystem::temp_directory_path() /
                                       ("klaviatura-ready-" + std::to_string(getpid()) + ".txt");
  struct Row {
    const char* name;
    ProgramOptions options;
    bool kept;
  };
  ProgramOptions withReport;
  withReport.reportFile = report.string();
  const Row rows[] = {{"no option", ProgramOptions{}, false}, {"--report", withReport, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SessionSaving saving(row.options, kIdentity, kStart);
    ASSERT_EQ(saving.Problem(), "");
    const std::size_t before = saving.Preparations();
    saving.Recorder().ExerciseStarted(Cp866Text("ab"));
    for (int key = 0; key < 100; ++key) saving.Recorder().KeyAccepted();
    EXPECT_EQ(saving.Preparations() - before, row.kept ? 101U : 0U);
  }
  std::filesystem::remove(report);
}

// A signal handled on another thread while the program thread goes on recording keys:
// the files hold one whole moment of the session, never a text half made again.
TEST(SessionSaving, ASignalOnAnotherThreadWritesAWholeText) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("klaviatura-ready-" + std::to_string(getpid()) + "-folder");
  std::filesystem::create_directory(folder);
  ProgramOptions options;
  options.reportFile = (folder / "report.txt").string();
  options.resultsFolder = folder.string();
  {
    SessionSaving saving(options, kIdentity, kStart);
    ASSERT_EQ(saving.Problem(), "");
    std::atomic<bool> started{false};
    std::thread pupil([&] {
      for (int exercise = 0; exercise < 40; ++exercise) {
        saving.Recorder().ExerciseStarted(Cp866Text("Hard Disk"));
        for (int key = 0; key < 9; ++key) {
          saving.Recorder().KeyAccepted();
          started.store(true);
        }
        saving.Recorder().ErrorCounted(ErrorKind::OtherWrongKey);
        saving.Recorder().ExerciseCompleted();
      }
    });
    while (!started.load()) std::this_thread::yield();
    EXPECT_EQ(saving.FinishFromSignal(SIGTERM), 0);
    pupil.join();
    EXPECT_EQ(saving.Finish(ProgramEnd::Farewell), 0) << "the first end wins";
  }
  std::string results;
  std::string report;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path());
    std::ostringstream text;
    text << file.rdbuf();
    (entry.path().extension() == ".jsonl" ? results : report) = text.str();
  }
  const ResultsReading reading = ReadResults(results);
  ASSERT_TRUE(reading.record) << reading.fault << "\n" << results;
  const SessionRecord& record = *reading.record;
  EXPECT_EQ(record.end.signalNumber, SIGTERM);
  ASSERT_FALSE(record.exercises.empty());
  int rightKeys = 0;
  for (const ExerciseFigures& exercise : record.exercises) rightKeys += exercise.rightKeys;
  EXPECT_NE(results.find(R"("right_keys":)" + std::to_string(rightKeys) + ","), std::string::npos)
      << "the header's totals are those of the exercises below it\n"
      << results;
  EXPECT_NE(report.find(", конец: сигнал SIGTERM ===\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Итого: верных знаков "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\n\n")) << report;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace klaviatura
