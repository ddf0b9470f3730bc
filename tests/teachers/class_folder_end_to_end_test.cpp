// The class folder end to end: every path the session will write tried before the
// title (refused with one line and status 2, the terminal untouched), the results file
// and the report after each kind of end checked against the keys typed, a write that
// fails at the end said after the restore with its own status, two accounts writing
// into one class folder at once, and the class summary read back by a CSV reader and
// drawn by a real browser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "class/results_format.h"
#include "tests/pty/pty_process.h"
#include "tests/teachers/program_run.h"
#include "tests/teachers/test_accounts.h"

namespace klaviatura {
namespace {

// Runs the built program on scratch folders, on a pseudo-terminal or with redirected input, and
// checks its exit status, its messages and the files it leaves. Trainer builds the command for a
// terminal run, while RunToEnd takes what Program gives for the others. Several sessions type
// kKeys or the start of it, so one set of figures, kept in ExpectFirstExercise, serves them.
// Results are found by ResultsFiles and read back by ReadRecord with the program's own reader.
// Classroom builds the shared folder of two tests, which need root and are skipped without it.
constexpr const char* kProgram = KLAVIATURA_PROGRAM;
constexpr Milliseconds kPatience{60000};  // a loaded machine plays the tunes late
const std::string kList = "ab\nQ\ncd\n";
// SPACE past the title, "ab" with one wrong key, Enter; the pause's SPACE, the group
// end's SPACE and 1 to go on; then "c" of "cd" and the input's end.
const std::string kKeys = " a1b\r  1c";

namespace fs = std::filesystem;

std::vector<std::string> Program(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// ESCDELAY is the time in milliseconds that ncurses waits after an ESC byte for the rest of a
// function key's sequence. At 10, the lone ESC that ends a session here is taken almost at once
// instead of after the default second.
PtyOptions Trainer(const std::vector<std::string>& arguments) {
  return PtyOptions{Program(arguments), {}, {"ESCDELAY=10"}};
}

bool Shows(PtyProcess& process, int row, const std::string& text) {
  return process.Screen().RowText(row).find(text) != std::string::npos;
}

std::string HostName() {
  // gethostname need not terminate a name it had to cut. The array is zeroed and its last byte
  // kept out of the call, so the name ends properly in either case.
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// The files of a folder, hidden ones too, by name.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Hidden names and other suffixes are left out here but kept by Names. Tests therefore compare the
// two counts: one more in Names is a file the session left beside its results.
std::vector<std::string> ResultsFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : Names(folder)) {
    if (name.ends_with(".jsonl") && name[0] != '.') names.push_back(folder + "/" + name);
  }
  return names;
}

SessionRecord ReadRecord(const std::string& path) {
  const ResultsReading reading = ReadResults(ScratchFolder::Read(path));
  // ASSERT macros return no value, so they cannot stand in a function that returns a record.
  // ADD_FAILURE marks the test failed, and the caller goes on with an empty record, which its own
  // checks of the exercise count then stop.
  if (!reading.record) {
    ADD_FAILURE() << path << ": " << reading.fault;
    return {};
  }
  return *reading.record;
}

// The first exercise of kKeys, as the results file must give it.
void ExpectFirstExercise(const SessionRecord& record) {
  // This ASSERT leaves the helper alone, not the test that called it. It keeps exercises[0] from
  // being read in a record without exercises.
  ASSERT_GE(record.exercises.size(), 1U);
  const ExerciseFigures& first = record.exercises[0];
  EXPECT_EQ(first.text, "ab");
  EXPECT_TRUE(first.completed);
  EXPECT_EQ(first.rightKeys, 2);
  // The one error is the 1 typed between a and b. It falls into the last of the four kinds, which
  // the report calls "другие клавиши" and the class summary "other wrong keys".
  EXPECT_EQ(first.errors, (std::array<int, kErrorKindCount>{0, 0, 0, 1}));
  EXPECT_EQ(first.restarts, 0);
  EXPECT_GT(first.duration, std::chrono::nanoseconds::zero());
}

TEST(ClassFolderEndToEnd, EveryBadPathIsRefusedBeforeTheTitle) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", kList);
  const std::string file = folder.Write("file.txt", "");
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string missing = folder.Path("none/r.txt");
  // Each path is missing or of the wrong kind. The last row joins a good list and a good results
  // folder to a bad report path: the good folder must not get a file before the bad path is found.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--report", missing},
       "klaviatura: cannot write the report to " + missing + ": No such file or directory"},
      {{"--report", folder.Folder()},
       "klaviatura: the report file " + folder.Folder() + " is a folder, not a file"},
      // Nobody reads the pipe: an open that waited would hang here.
      {{"--report", fifo},
       "klaviatura: the report file " + fifo + " is a named pipe (FIFO), not a file"},
      {{"--report", "/dev/null"}, "klaviatura: the report file /dev/null is a device, not a file"},
      {{"--results", folder.Path("none")},
       "klaviatura: the results folder " + folder.Path("none") + " does not exist"},
      {{"--results", file}, "klaviatura: the results folder " + file + " is a file, not a folder"},
      {{"--results", fifo},
       "klaviatura: the results folder " + fifo + " is a named pipe (FIFO), not a folder"},
      {{"--results", "/dev/null"},
       "klaviatura: the results folder /dev/null is a device, not a folder"},
      {{"--exercises", list, "--results", folder.Folder(), "--report", missing},
       "klaviatura: cannot write the report to " + missing + ": No such file or directory"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    PtyProcess process(Trainer(arguments));
    const auto status = process.WaitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "it hangs";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    // The program writes "\n" and the terminal's output processing makes it "\r\n"; the run
    // without a terminal further down sees the bare "\n".
    EXPECT_EQ(process.Output(), message + "\r\n") << "one line and nothing else on the terminal";
    EXPECT_TRUE(
        SameTerminalSettings(process.TerminalSettings(), process.InitialTerminalSettings()));
  }
  // The pipe with a reader opens at once: refused all the same, nothing written into it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // Opening a FIFO for reading with O_NONBLOCK returns at once even without a writer. While this
  // reader is held, an open for writing would succeed, so the refusal must come from the kind of
  // file and not from a failed open.
  ASSERT_GE(reader, 0);
  const ProgramRun run = RunToEnd(Program({"--report", fifo}));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.errors,
            "klaviatura: the report file " + fifo + " is a named pipe (FIFO), not a file\n");
  char byte = 0;
  // 0 means that no writer has the pipe open, -1 that one has it but wrote nothing. A result of 1
  // would be a byte of the report in the pipe.
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
  EXPECT_EQ(ResultsFiles(folder.Folder()).size(), 0U);
  EXPECT_EQ(Names(folder.Folder()), (std::vector<std::string>{"fifo", "file.txt", "list.txt"}))
      << "no temporary file left behind";
}

// A start refused for one path leaves nothing behind for another: no empty report, no
// empty CSV or page, and a CSV that was there stays as it was.
TEST(ClassFolderEndToEnd, ARefusedStartLeavesNoFileBehind) {
  const ScratchFolder folder;
  const std::string report = folder.Path("report.txt");
  const std::string csv = folder.Path("class.csv");
  const std::string html = folder.Path("class.html");
  const std::string missing = folder.Path("none");
  const std::string kept = folder.Write("last.csv", "last week's CSV\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The first two rows give the same options in either order: the report's path is good, the
  // results folder is not, and no report may stay. In the fourth row the CSV's path is good and
  // the page's is a device. The last row names a CSV that exists already, whose text must survive.
  const Case cases[] = {
      {{"--report", report, "--results", missing},
       "klaviatura: the results folder " + missing + " does not exist\n"},
      {{"--results", missing, "--report", report},
       "klaviatura: the results folder " + missing + " does not exist\n"},
      {{"--class-summary", missing, "--csv", csv, "--html", html},
       "klaviatura: cannot read the class folder " + missing + ": No such file or directory\n"},
      {{"--class-summary", folder.Folder(), "--csv", csv, "--html", "/dev/null"},
       "klaviatura: /dev/null is a device, not a file\n"},
      {{"--class-summary", missing, "--csv", kept},
       "klaviatura: cannot read the class folder " + missing + ": No such file or directory\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.error);
    const ProgramRun run = RunToEnd(Program(row.arguments));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, row.error);
    EXPECT_EQ(Names(folder.Folder()), (std::vector<std::string>{"last.csv"}));
    EXPECT_EQ(ScratchFolder::Read(kept), "last week's CSV\n");
  }
  // A terminal that cannot show the trainer: the session never starts, the report it
  // made is gone again.
  PtyProcess process(PtyOptions{Program({"--report", report}), {}, {"TERM=dumb"}});
  const auto status = process.WaitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "it hangs";
  EXPECT_NE(process.Output().find("needs a full-screen terminal"), std::string::npos)
      << process.Output();
  EXPECT_EQ(Names(folder.Folder()), (std::vector<std::string>{"last.csv"}));
}

TEST(ClassFolderEndToEnd, AFolderAPupilMayNotWriteIsRefusedBeforeTheTitle) {
  // Without root the test is skipped, not failed. Root itself could not stand in for the pupil,
  // since permission bits do not stop it.
  if (!TestAccounts::CanMake()) GTEST_SKIP() << "needs root to make a pupil's account";
  TestAccounts accounts;
  const RunAccount pupil = accounts.AddUser("p", "Иванов Пётр");
  const ScratchFolder folder;
  ASSERT_EQ(chmod(folder.Folder().c_str(), 0755), 0);  // root's: others may look, not write
  const std::string report = folder.Path("r.txt");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--report", report},
       "klaviatura: cannot write the report to " + report + ": Permission denied"},
      {{"--results", folder.Folder()},
       "klaviatura: cannot write into the results folder " + folder.Folder() +
           ": Permission denied"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    const ProgramRun run = RunToEnd(Program(arguments), std::nullopt, {std::nullopt, pupil, {}});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, message + "\n");
    EXPECT_EQ(run.output, "");
  }
}

// A drop box: the teacher's group owns the folder (set-group-ID and sticky), the pupil is
// not in it and may only write into it, not list it nor remove another's file. The
// session's file still lands there, the group's, readable by the group alone.
TEST(ClassFolderEndToEnd, APupilWritesIntoADropBoxThatTheyCannotList) {
  if (!TestAccounts::CanMake()) GTEST_SKIP() << "needs root to make a pupil's account";
  TestAccounts accounts;
  const gid_t teachers = accounts.AddGroup("t");
  const RunAccount pupil = accounts.AddUser("p", "Иванов Пётр");
  const ScratchFolder scratch;
  ASSERT_EQ(chmod(scratch.Folder().c_str(), 0755), 0);
  const std::string keys = scratch.Write("keys", kKeys);
  const std::string folder = scratch.Path("box");
  // The folder is made closed and given its group before chmod sets the final bits. mkdir could
  // not do it in one step: the umask cuts its mode, and Linux ignores the set-group-ID bit there.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chown(folder.c_str(), 0, teachers), 0);
  // 03773 is set-group-ID and sticky (3), full rights for owner and group (77), and write plus
  // search for others (3). Without the read bit others can create a file by name but not list the
  // folder.
  ASSERT_EQ(chmod(folder.c_str(), 03773), 0);
  // Checks the set-up itself: if the pupil could list the folder, the rest would pass without
  // showing that the program manages with no listing.
  const ProgramRun listing = RunToEnd({"/bin/ls", folder}, std::nullopt, {std::nullopt, pupil, {}});
  ASSERT_NE(listing.exitStatus, 0) << "the pupil cannot list the drop box";

  const ProgramRun run = RunToEnd(Program({"--results", folder}), std::nullopt, {keys, pupil, {}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<std::string> files = ResultsFiles(folder);
  ASSERT_EQ(files.size(), 1U);
  EXPECT_EQ(Names(folder).size(), 1U) << "no temporary file left";
  struct stat status {};
  ASSERT_EQ(stat(files[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, pupil.uid);
  // The pupil is not in this group. The file has it because a set-group-ID folder passes its own
  // group on to new files.
  EXPECT_EQ(status.st_gid, teachers) << "the teacher's group";
  EXPECT_EQ(status.st_mode & 07777, 0660U);
  // No --pupil was given, so the name must come from the account.
  EXPECT_EQ(ReadRecord(files[0]).identity.pupil, "Иванов Пётр");
}

// One way for a session to end and how it must be written down: resultsEnd is the word in the
// results file, reportEnd the Russian words in the report, and end together with signal is what
// reading the file back must give.
struct EndCase {
  const char* name;
  int signal;  // 0 for ESC at the pause prompt: the farewell
  std::string resultsEnd;
  std::string reportEnd;
  ProgramEnd end;
};

TEST(ClassFolderEndToEnd, EveryEndLeavesItsResultsAndReport) {
  // A closed terminal has its own word in both files, yet it is read back as ProgramEnd::Signal
  // with SIGHUP as the number. The word and the enumerator are therefore checked apart.
  const EndCase cases[] = {
      {"farewell", 0, "farewell", "прощание", ProgramEnd::Farewell},
      {"SIGTERM", SIGTERM, "signal", "сигнал SIGTERM", ProgramEnd::Signal},
      {"terminal closed", SIGHUP, "hangup", "закрыт терминал (SIGHUP)", ProgramEnd::Signal},
  };
  for (const EndCase& row : cases) {
    SCOPED_TRACE(row.name);
    const ScratchFolder folder;
    const std::string list = folder.Write("list.txt", kList);
    const std::string report = folder.Path("report.txt");
    fs::create_directory(folder.Path("class"));
    PtyProcess process(Trainer({"--exercises", list, "--results", folder.Path("class"), "--report",
                                report, "--pupil", "Сидоров Иван"}));
    // Typing starts once the title is up, and the end comes once row 17 shows "ab". Without these
    // waits the ESC or the signal could arrive before the exercise was counted.
    ASSERT_TRUE(process.ReadUntil([&] { return Shows(process, 17, "автор"); }, kPatience))
        << process.Screen().ScreenText();
    ASSERT_TRUE(process.Write(" a1b\r"));
    ASSERT_TRUE(process.ReadUntil([&] { return Shows(process, 17, "ab"); }, kPatience))
        << process.Screen().ScreenText();
    if (row.signal == 0) {
      ASSERT_TRUE(process.Write("\x1b"));
    } else {
      process.Signal(row.signal);
    }
    const auto status = process.WaitForExit(kPatience);
    // WIFEXITED is false for a process killed by a signal, so this fails unless the trainer
    // catches SIGTERM and SIGHUP and leaves by itself. The status is 0 for them as for the
    // farewell.
    ASSERT_TRUE(status && WIFEXITED(*status)) << "ended by the trainer, not by the signal";
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    const std::vector<std::string> files = ResultsFiles(folder.Path("class"));
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(Names(folder.Path("class")).size(), 1U) << "no temporary file left";
    // The blank in the pupil's name becomes an underscore: on a machine called pc07 the file name
    // starts with "Сидоров_Иван_pc07_".
    EXPECT_TRUE(
        fs::path(files[0]).filename().string().starts_with("Сидоров_Иван_" + HostName() + "_"))
        << files[0];
    const std::string text = ScratchFolder::Read(files[0]);
    // The raw text is searched too, because the record read back does not show which word was
    // written: "signal" and "hangup" both give ProgramEnd::Signal.
    EXPECT_NE(text.find(R"("end":")" + row.resultsEnd + "\""), std::string::npos) << text;
    const SessionRecord record = ReadRecord(files[0]);
    EXPECT_EQ(record.identity.pupil, "Сидоров Иван");
    EXPECT_EQ(record.identity.machine, HostName());
    EXPECT_EQ(record.identity.list, "list.txt");
    EXPECT_EQ(record.end.end, row.end);
    EXPECT_EQ(record.end.signalNumber, row.signal);
    ASSERT_EQ(record.exercises.size(), 1U);
    ExpectFirstExercise(record);
    EXPECT_EQ(record.RightKeys(), 2);
    // Three typed keys count, a, 1 and b, and two of them are right: 2/3, which the report below
    // rounds to 67%. The title's SPACE and the Enter do not count.
    EXPECT_DOUBLE_EQ(*record.Accuracy(), 2.0 / 3);

    const std::string content = ScratchFolder::Read(report);
    // regex_match must cover the whole text, so the report holds one session and nothing else.
    // Date, times and speed vary and are patterns; counts and accuracy are exact. The matching
    // goes byte by byte, so ч, мин, с and the dash must stand in groups: a bracket set would match
    // a single byte of them. The brackets of "закрыт терминал (SIGHUP)" get a backslash each, or
    // they would form a group and match no bracket in the report.
    const std::regex header(
        "=== Сеанс \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\(UTC[+-]\\d\\d:\\d\\d\\), "
        "длительность (\\d+ (ч|мин|с) ?)+, конец: " +
        std::regex_replace(row.reportEnd, std::regex("[()]"), "\\$&") +
        " ===\nУченик: Сидоров Иван \\(\\w+\\); компьютер: " + HostName() +
        "; список: list\\.txt\nВыполнено упражнений: 1\n"
        "1\\. «ab» — \\d+,\\d с; верных знаков 2, (\\d+|—) зн/мин; ошибок 1: другие клавиши 1; "
        "повторов 0\n"
        "Итого: верных знаков 2, (\\d+|—) зн/мин, точность 67%; ошибок 1: другие клавиши 1; "
        "повторов 0\nБольше всего ошибок: «ab» 1\n\n");
    EXPECT_TRUE(std::regex_match(content, header)) << content;
  }
}

TEST(ClassFolderEndToEnd, TheEndOfRedirectedInputLeavesTheUnfinishedExercise) {
  const ScratchFolder folder;
  const std::string list = folder.Write("list.txt", kList);
  const std::string keys = folder.Write("keys", kKeys);
  const ProgramRun run = RunToEnd(Program({"--exercises", list, "--results", folder.Folder()}),
                                  std::nullopt, {keys, std::nullopt, {}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<std::string> files = ResultsFiles(folder.Folder());
  ASSERT_EQ(files.size(), 1U);
  const SessionRecord record = ReadRecord(files[0]);
  // The input ends after the c, in the middle of "cd". The session closes by itself with status 0,
  // records this as its own kind of end, and keeps the second exercise with its single right key.
  EXPECT_EQ(record.end.end, ProgramEnd::InputEnded);
  ASSERT_EQ(record.exercises.size(), 2U);
  ExpectFirstExercise(record);
  EXPECT_EQ(record.exercises[1].text, "cd");
  EXPECT_FALSE(record.exercises[1].completed);
  EXPECT_EQ(record.exercises[1].rightKeys, 1);
  EXPECT_EQ(record.identity.pupil.empty(), false) << "the account's name";
}

TEST(ClassFolderEndToEnd, AWriteThatFailsAtTheEndIsSaidAfterTheRestoreWithItsStatus) {
  const ScratchFolder folder;
  const std::string results = folder.Path("class");
  fs::create_directory(results);
  PtyProcess process(Trainer({"--results", results}));
  // The title on the screen shows that the folder passed the check at the start, so the failure
  // belongs to the write at the end.
  ASSERT_TRUE(process.ReadUntil([&] { return Shows(process, 17, "автор"); }, kPatience));
  fs::remove_all(results);  // the file server's folder is gone during the lesson
  ASSERT_TRUE(process.Write("\x1b"));
  const auto status = process.WaitForExit(kPatience);
  ASSERT_TRUE(status && WIFEXITED(*status));
  // Status 3 sets a session whose results could not be written apart from a refused start, which
  // gives 2.
  EXPECT_EQ(WEXITSTATUS(*status), 3);

  const std::string& output = process.Output();
  const std::size_t message = output.find("klaviatura: cannot write the results into " + results +
                                          ": No such file or directory");
  ASSERT_NE(message, std::string::npos) << output;
  // This sequence makes the cursor visible again, part of giving the terminal back. rfind takes
  // the last one, so a cursor shown earlier in the session does not count. A message printed
  // before the restore could vanish with the trainer's screen.
  const std::size_t cursorShown = output.rfind("\x1b[?25h");
  ASSERT_NE(cursorShown, std::string::npos);
  EXPECT_LT(cursorShown, message) << "the message comes after the restore";
}

// A class of three pupils on two accounts: Иванов and Петрова on accounts of their
// own, Сидоров on Иванов's account with --pupil; `rounds` sessions each, every one of
// them started at the same moment.
struct Classroom {
  TestAccounts accounts;
  ScratchFolder scratch;
  gid_t classGroup = 0;
  std::string folder;
  std::string list;
  std::string keys;
  std::vector<ProgramRun> runs;

  // Call it before using the members below scratch, which are empty until then. Its ASSERTs return
  // from Gather alone, so after a failed set-up the caller goes on and finds runs empty.
  void Gather(int rounds) {
    classGroup = accounts.AddGroup("c");
    const RunAccount ivanov = accounts.AddUser("i", "Иванов Пётр", {classGroup});
    const RunAccount petrova = accounts.AddUser("p", "Петрова Анна", {classGroup});
    // The accounts have to pass through the scratch folder to reach the class folder inside it.
    ASSERT_EQ(chmod(scratch.Folder().c_str(), 0755), 0);
    list = scratch.Write("урок 5.txt", kList);
    keys = scratch.Write("keys", kKeys);
    folder = scratch.Path("5А");
    // The teacher's set-up: the class's group owns the folder, set-group-ID, no others.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, classGroup), 0);
    // New files take the folder's group whichever account makes them, and the group's right to
    // write is what lets both accounts in.
    ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
    struct Session {
      RunAccount account;
      std::vector<std::string> extra;
    };
    std::vector<Session> sessions;
    for (int round = 0; round < rounds; ++round) {
      sessions.push_back({ivanov, {}});
      sessions.push_back({petrova, {}});
      sessions.push_back({ivanov, {"--pupil", "Сидоров Иван"}});
    }
    // Sized before the first thread starts: each thread then writes its own element and the vector
    // does not move, so no lock is needed.
    runs.resize(sessions.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      // sessions is a local taken by reference, while i is copied. The threads must be joined
      // before Gather returns, or they would read a vector that is gone.
      threads.emplace_back([this, i, &sessions] {
        std::vector<std::string> arguments{"--exercises", list, "--results", folder};
        arguments.insert(arguments.end(), sessions[i].extra.begin(), sessions[i].extra.end());
        runs[i] = RunToEnd(Program(arguments), std::nullopt, {keys, sessions[i].account, {}});
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
};

TEST(ClassFolderEndToEnd, TwoAccountsWriteIntoOneClassFolderAtOnceAndNothingIsLost) {
  if (!TestAccounts::CanMake()) GTEST_SKIP() << "needs root to make the pupils' accounts";
  constexpr int kRounds = 4;
  Classroom classroom;
  classroom.Gather(kRounds);
  for (const ProgramRun& run : classroom.runs) EXPECT_EQ(run.exitStatus, 0) << run.errors;

  const std::vector<std::string> files = ResultsFiles(classroom.folder);
  // Four sessions of one pupil on one machine start together, so their file names begin alike. If
  // two settled on the same full name, one file could replace the other and fewer than 12 would be
  // left.
  ASSERT_EQ(files.size(), 3U * kRounds) << "one file per session";
  EXPECT_EQ(Names(classroom.folder).size(), files.size()) << "no temporary file left";
  std::map<std::string, int> perPupil;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, classroom.classGroup) << "the class's group";
    EXPECT_EQ(status.st_mode & 07777, 0660U) << "the group reads and writes it";
    const SessionRecord record = ReadRecord(file);
    // Counted by the recorded pupil, not by the account that owns the file: Иванов's account wrote
    // 8 of the 12 files, but 4 of those are Сидоров's.
    ++perPupil[record.identity.pupil];
    EXPECT_EQ(record.identity.list, "урок 5.txt");
    EXPECT_EQ(record.end.end, ProgramEnd::InputEnded);
    ExpectFirstExercise(record);
  }
  EXPECT_EQ(perPupil,
            (std::map<std::string, int>{
                {"Иванов Пётр", kRounds}, {"Петрова Анна", kRounds}, {"Сидоров Иван", kRounds}}));
}

bool Installed(const std::string& program) {
  // The shell's command -v looks a program up without running it and exits with 0 if it is found.
  // The name goes into the command as it is, so pass a plain program name.
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A session as a results file holds it, for a folder made by the test.
std::string ResultsText(const std::string& pupil) {
  SessionRecord record;
  record.identity = {pupil, "ivanov", "pc07", "урок5.txt"};
  record.start = {{2026, 12, 22, 10, 15, 3}, 180};
  record.duration = std::chrono::nanoseconds(60'000'000'000);
  record.end = {ProgramEnd::Farewell, 0};
  record.exercises = {{"ab", true, std::chrono::nanoseconds(6'000'000'000), 2, {0, 0, 0, 1}, 0}};
  // The program's own formatter writes the text, first the record and then, through With, the
  // words for its end. A change of the format thus reaches these tests by itself.
  return FormatResults(record).With(ResultsEndText(record.end));
}

bool HasAny(const std::string& text, const std::string& bytes) {
  // find_first_of takes bytes as a set, not as a substring: one of them anywhere is enough.
  return text.find_first_of(bytes) != std::string::npos;
}

// Any account of the class can put a file into a drop box. The forged one's name, with
// a window title, a colour and a line end in it, reaches the teacher's terminal, the
// CSV and the page escaped; so does a file name with an escape in it.
TEST(ClassFolderEndToEnd, AForgedResultsFileCannotActOnTheTeachersTerminal) {
  const ScratchFolder scratch;
  const std::string folder = scratch.Path("5a");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  scratch.Write("5a/good.jsonl", ResultsText("Иванов Пётр"));
  std::string forged = ResultsText("Иванов Пётр");
  const std::string name = "\"pupil\":\"Иванов Пётр\"";
  ASSERT_NE(forged.find(name), std::string::npos);
  forged.replace(forged.find(name), name.size(),
                 R"("pupil":"Evil\u001b]0;PWNED\u0007\u001b[31mRED\nX")");
  scratch.Write("5a/forged.jsonl", forged);
  scratch.Write("5a/\x1b[2Jcleared.jsonl", ResultsText("Петрова Анна"));
  const std::string csv = scratch.Path("5a.csv");
  const std::string html = scratch.Path("5a.html");
  const ProgramRun run =
      RunToEnd(Program({"--class-summary", folder, "--csv", csv, "--html", html}));
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // ESC, BEL, carriage return and the one-byte form of ESC [. The search is by bytes, and 0x9B is
  // also the second byte of the Cyrillic Л in UTF-8, so the names in this test have to do without
  // that letter.
  const std::string controls = "\x1b\x07\r\x9b";
  EXPECT_FALSE(HasAny(run.output, controls)) << run.output;
  EXPECT_NE(run.output.find("\nEvil\\x1B]0;PWNED\\x07\\x1B[31mRED\\x0AX "), std::string::npos)
      << run.output;
  // 2 + 3 = 5: Иванов, Evil and Петрова have a line each. A line end let through from the forged
  // name would make a sixth.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 5)
      << "the headings, the rule, one line per pupil";
  const std::string sheet = ScratchFolder::Read(csv);
  // The carriage return is not searched for here, since the rows of the CSV end in "\r\n".
  EXPECT_FALSE(HasAny(sheet, "\x1b\x07")) << sheet;
  EXPECT_NE(sheet.find("\"\\x1B[2Jcleared.jsonl\""), std::string::npos) << sheet;
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 4) << "the headings, three sessions";
  const std::string page = ScratchFolder::Read(html);
  EXPECT_FALSE(HasAny(page, controls)) << page;
  EXPECT_NE(page.find("<h2>Evil\\x1B]0;PWNED\\x07\\x1B[31mRED\\x0AX</h2>"), std::string::npos);
}

// The CSV's separator is the one a spreadsheet of the teacher's locale expects: ';'
// where the decimal sign is a comma (Russian Excel splits only at ';'), ',' elsewhere.
TEST(ClassFolderEndToEnd, TheCsvIsSeparatedAsTheTeachersLocaleExpects) {
  const ScratchFolder scratch;
  const std::string folder = scratch.Path("5a");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  scratch.Write("5a/a.jsonl", ResultsText("Иванов Пётр"));
  const std::string csv = scratch.Path("5a.csv");
  // LC_NUMERIC decides over LANG: in the last two rows they disagree and the separator follows
  // LC_NUMERIC. The deciding entry stands third in each row, so environment[2] names the case when
  // one fails.
  const std::pair<std::vector<std::string>, char> cases[] = {
      {{"LC_ALL=", "LC_NUMERIC=", "LANG=C.UTF-8"}, ','},
      {{"LC_ALL=", "LC_NUMERIC=", "LANG=ru_RU.UTF-8"}, ';'},
      {{"LC_ALL=", "LANG=C.UTF-8", "LC_NUMERIC=ru_RU.UTF-8"}, ';'},
      {{"LC_ALL=", "LANG=ru_RU.UTF-8", "LC_NUMERIC=C.UTF-8"}, ','},
  };
  for (const auto& [environment, separator] : cases) {
    SCOPED_TRACE(environment[2]);
    const ProgramRun run =
        RunToEndWith(environment, Program({"--class-summary", folder, "--csv", csv}));
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string sheet = ScratchFolder::Read(csv);
    // The session's row: none of its texts holds a comma or a semicolon.
    const std::size_t row = sheet.find("\r\n") + 2;
    const std::string cells = sheet.substr(row, sheet.find("\r\n", row) - row);
    // 20 cells need 19 separators.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), separator), 19) << sheet;
    if (!Installed("python3")) continue;
    // utf-8-sig drops a byte order mark, which would otherwise stick to the first heading, and
    // newline='' leaves the "\r\n" to the csv module. The script prints the width of both rows,
    // then cells 0 and 3 of the session, the pupil and the list.
    const std::string reader =
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''),"
        " delimiter=sys.argv[2]))\n"
        "print(*[len(row) for row in rows], rows[1][0], rows[1][3])\n";
    const ProgramRun read =
        RunToEnd({"/usr/bin/python3", "-c", reader, csv, std::string(1, separator)});
    EXPECT_EQ(read.output, "20 20 Иванов Пётр урок5.txt\n") << read.errors;
  }
}

TEST(ClassFolderEndToEnd, TheSummaryReadsInASpreadsheetAndDrawsInABrowser) {
  if (!TestAccounts::CanMake()) GTEST_SKIP() << "needs root to make the pupils' accounts";
  Classroom classroom;
  classroom.Gather(2);
  const std::string notes = classroom.scratch.Write("5А/notes.txt", "the teacher's own notes\n");
  const std::string csv = classroom.scratch.Path("5А/class.csv");
  const std::string html = classroom.scratch.Path("class.html");
  const ProgramRun run =
      RunToEnd(Program({"--class-summary", classroom.folder, "--csv", csv, "--html", html}));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "klaviatura: skipped notes.txt: not a results file of klaviatura\n")
      << "the CSV written into the folder is not read; the notes are said";
  // Each session has 3 right keys (a, b, c) and one wrong, so two sessions give 6 of 8, 75%, and 2
  // wrong keys. The pattern starts with a line end but leaves the one after the row alone; if it
  // took that too, the next row would lose its start and be missed.
  const std::regex row(
      "\n(Иванов Пётр|Петрова Анна|Сидоров Иван) +2 +2 +(\\d+ cpm|—) +(\\d+ cpm|—) +75%  "
      "other wrong keys \\(2\\)");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), row),
                          std::sregex_iterator()),
            3)
      << run.output;

  if (!Installed("python3")) GTEST_SKIP() << "no python3 to read the CSV back";
  const ProgramRun read =
      RunToEnd({"/usr/bin/python3", "-c",
                "import csv, sys\n"
                "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                "for row in rows: print(len(row), row[0], row[7], row[10], sep='|')\n",
                csv});
  ASSERT_EQ(read.exitStatus, 0) << read.errors;
  // The 3 right keys are a and b of "ab" and the c of the unfinished "cd".
  const std::string sessionRow = "|end of input|3\n";
  EXPECT_EQ(read.output,
            "20|Pupil|End|Right keys\n"
            "20|Иванов Пётр" +
                sessionRow + "20|Иванов Пётр" + sessionRow + "20|Петрова Анна" + sessionRow +
                "20|Петрова Анна" + sessionRow + "20|Сидоров Иван" + sessionRow +
                "20|Сидоров Иван" + sessionRow)
      << "one row per session, all at the same second: by file name";

  if (!Installed("chromium")) GTEST_SKIP() << "no chromium to draw the page";
  const std::string profile = classroom.scratch.Path("chromium");
  // --no-sandbox is needed because this part runs as root, and Chromium does not start as root
  // with its sandbox on. The profile lies in the scratch folder, apart from a user's own. The
  // window's size sets the size of the screenshot, and with it the pixel counts at the end.
  const std::vector<std::string> browser = {"/usr/bin/chromium",
                                            "--headless",
                                            "--no-sandbox",
                                            "--disable-gpu",
                                            "--user-data-dir=" + profile,
                                            "--window-size=900,1400"};
  std::vector<std::string> dump = browser;
  // --dump-dom prints the page as the browser parsed it, so the elements below are counted in the
  // tree it built and not in the file's text.
  dump.insert(dump.end(), {"--dump-dom", "file://" + html});
  const ProgramRun dom = RunToEnd(dump);
  ASSERT_EQ(dom.exitStatus, 0) << dom.errors;
  const auto count = [&dom](const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = dom.output.find(what); at != std::string::npos;
         at = dom.output.find(what, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("<svg class=\"chart\""), 3U) << dom.output;
  EXPECT_EQ(count("<polyline class=\"speed\""), 3U);
  EXPECT_EQ(count("<rect class=\"errors\""), 6U);
  // The summary has a heading and three pupils, 4 rows; each pupil's own table has a heading and
  // two sessions, 3 rows. Together that is 13.
  EXPECT_EQ(count("<tr>"), 4U + 3U * 3U) << "the table's rows, and each pupil's sessions";

  const std::string screenshot = classroom.scratch.Path("class.png");
  std::vector<std::string> shot = browser;
  shot.insert(shot.end(), {"--screenshot=" + screenshot, "file://" + html});
  const ProgramRun shotRun = RunToEnd(shot);
  ASSERT_EQ(shotRun.exitStatus, 0) << shotRun.errors;
  // The script prints three pixel counts: the speed lines' colour, the error bars' colour, the
  // rest. sscanf must fill all three, or a count left at 0 would look like a chart that was not
  // drawn.
  const ProgramRun colours = RunToEnd({"/usr/bin/python3", KLAVIATURA_PNG_COLOURS, screenshot});
  ASSERT_EQ(colours.exitStatus, 0) << colours.errors;
  int speedPixels = 0;
  int errorPixels = 0;
  int otherPixels = 0;
  ASSERT_EQ(
      std::sscanf(colours.output.c_str(), "%d %d %d", &speedPixels, &errorPixels, &otherPixels), 3)
      << colours.output;
  // Lower bounds, since fonts and smoothing change the exact counts. They are there to tell a
  // drawn page from a blank one.
  EXPECT_GT(speedPixels, 300) << "the speed lines drawn";
  EXPECT_GT(errorPixels, 300) << "the error bars drawn";
  EXPECT_GT(otherPixels, 3000) << "the text and the tables";
}

}  // namespace
}  // namespace klaviatura
