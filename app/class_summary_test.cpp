// The results file read back as written, the foreign files refused with their reason,
// and the class summary's figures, table, CSV and page made from known sessions.
#include <gtest/gtest.h>
#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/results_folder.h"
#include "base/control_characters.h"
#include "base/teacher_language.h"
#include "class/class_summary.h"
#include "class/results_format.h"
#include "class/summary_outputs.h"

namespace klaviatura {
namespace {

constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);

// The error counts stand in the order wrong alphabet, missing space, premature enter, other, so
// {2, 0, 0, 1} is two wrong alphabets and one other error. The tests below rely on this order when
// they add up errors.
ExerciseFigures Exercise(std::string text, double seconds, int rightKeys,
                         std::array<int, kErrorKindCount> errors, int restarts = 0,
                         bool completed = true) {
  return {std::move(text),
          completed,
          std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)),
          rightKeys,
          errors,
          restarts};
}

// Everything but the pupil, the start, the exercises and the end is fixed: the offset of 180
// minutes is shown as +03:00, and the duration of 600.25 seconds has a fraction so that its
// rounding shows. The results file gives 600.25 and the CSV 600. The default end is written as
// "farewell".
SessionRecord Session(std::string pupil, CalendarTime start, std::vector<ExerciseFigures> exercises,
                      SessionEnd end = {}) {
  SessionRecord record;
  record.identity = {std::move(pupil), "pupil1", "pc07", "урок5.txt"};
  record.start = {start, 180};
  record.duration = 600 * kSecond + std::chrono::nanoseconds(250'000'000);
  record.end = end;
  record.exercises = std::move(exercises);
  return record;
}

// Compares field by field so that a failure names the field that was lost.
void ExpectSameRecord(const SessionRecord& read, const SessionRecord& written) {
  EXPECT_EQ(read.identity.pupil, written.identity.pupil);
  EXPECT_EQ(read.identity.account, written.identity.account);
  EXPECT_EQ(read.identity.machine, written.identity.machine);
  EXPECT_EQ(read.identity.list, written.identity.list);
  // The ISO text carries both the wall time and the offset, so a start that is the same instant in
  // another zone would not pass as equal.
  EXPECT_EQ(Iso8601(read.start), Iso8601(written.start));
  EXPECT_EQ(read.duration, written.duration);
  EXPECT_EQ(read.end.end, written.end.end);
  EXPECT_EQ(read.end.signalNumber, written.end.signalNumber);
  // Fatal, because the loop below indexes both lists and would run past the shorter one.
  ASSERT_EQ(read.exercises.size(), written.exercises.size());
  for (std::size_t i = 0; i < read.exercises.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.exercises[i].text, written.exercises[i].text);
    EXPECT_EQ(read.exercises[i].completed, written.exercises[i].completed);
    EXPECT_EQ(read.exercises[i].duration, written.exercises[i].duration);
    EXPECT_EQ(read.exercises[i].rightKeys, written.exercises[i].rightKeys);
    EXPECT_EQ(read.exercises[i].errors, written.exercises[i].errors);
    EXPECT_EQ(read.exercises[i].restarts, written.exercises[i].restarts);
  }
}

// The pupil's name holds quotes, a backslash, angle brackets and Cyrillic, so a fault in the JSON
// escaping on either side shows as a difference. The exercises cover a restart, an unfinished one
// and durations with a fraction.
TEST(ResultsFormat, TheFileReadsBackAsWrittenForEveryEnd) {
  const SessionRecord base = Session(
      "Иванов \"Пётр\"\\ <b>", {2026, 12, 22, 10, 15, 3},
      {Exercise("Школа", 14.16, 5, {2, 0, 0, 1}), Exercise("ab cd", 62.5, 12, {0, 1, 1, 5}, 1),
       Exercise("English", 3.5, 1, {0, 0, 0, 1}, 0, false)});
  // The number beside each end matters for the three signals; the other ends carry 0. Each signal
  // is listed by itself because the file stores it by name, as in "SIGTERM", and the reader has to
  // turn the name back into its number.
  const SessionEnd ends[] = {{ProgramEnd::Farewell, 0},    {ProgramEnd::InputEnded, 0},
                             {ProgramEnd::Signal, SIGHUP}, {ProgramEnd::Signal, SIGTERM},
                             {ProgramEnd::Signal, SIGINT}, {ProgramEnd::FatalError, 0}};
  for (const SessionEnd& end : ends) {
    SCOPED_TRACE(ResultsEndText(end));
    SessionRecord record = base;
    record.end = end;
    // The end is handed over separately from the record: FormatResults prepares the text and With
    // completes it with the end.
    const std::string text = FormatResults(record).With(ResultsEndText(end));
    const ResultsReading reading = ReadResults(text);
    ASSERT_TRUE(reading.record) << reading.fault << "\n" << text;
    ExpectSameRecord(*reading.record, record);
  }
}

TEST(ResultsFormat, OneHeaderLineThenOneLinePerExercise) {
  const SessionRecord record = Session(
      "Иванов Пётр", {2026, 12, 22, 10, 15, 3},
      {Exercise("Школа", 15, 5, {2, 0, 0, 1}), Exercise("cd", 5, 1, {0, 0, 0, 0}, 0, false)},
      {ProgramEnd::Signal, SIGTERM});
  EXPECT_EQ(
      FormatResults(record).With(ResultsEndText(record.end)),
      R"({"format":"klaviatura-results","version":1,"pupil":"Иванов Пётр","account":"pupil1",)"
      R"("machine":"pc07","list":"урок5.txt","start":"2026-12-22T10:15:03+03:00",)"
      R"("duration_s":600.25,"exercises":2,"completed":1,"right_keys":6,"typing_s":20.0,)"
      R"("speed_cpm":18.0,"accuracy":0.667,"errors":{"wrong_alphabet":2,"missing_space":0,)"
      R"("premature_enter":0,"other":1},"restarts":0,"end":"signal","signal":"SIGTERM"})"
      "\n"
      R"({"exercise":1,"text":"Школа","completed":true,"time_s":15.0,"right_keys":5,)"
      R"("speed_cpm":20.0,"errors":{"wrong_alphabet":2,"missing_space":0,"premature_enter":0,)"
      R"("other":1},"restarts":0})"
      "\n"
      R"({"exercise":2,"text":"cd","completed":false,"time_s":5.0,"right_keys":1,)"
      R"("speed_cpm":12.0,"errors":{"wrong_alphabet":0,"missing_space":0,"premature_enter":0,)"
      R"("other":0},"restarts":0})"
      "\n");
}

TEST(ResultsFormat, AFileThatIsNotAWholeResultsFileIsRefusedWithItsReason) {
  // Promises one exercise, so that a file ending after the header, or cut within the exercise
  // line, can be told from a whole one.
  const std::string header =
      R"({"format":"klaviatura-results","version":1,"pupil":"A","start":"2026-12-22T10:15:03+03:00","end":"farewell","exercises":1})";
  // Its first 20 characters end right after the "text" key, which makes a line cut short as by an
  // interrupted write.
  const std::string exercise = R"({"exercise":1,"text":"ab","completed":true,"time_s":1.0})";
  // Each text is refused for one reason, and the whole wording is compared because RunClassSummary
  // prints it after the file's name. A version given as a string counts as version 0, so a wrong
  // type is reported as a version that cannot be read.
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty"},
      {"\n\n", "empty"},
      {"Pupil,Sessions\r\nA,1\r\n", "not a results file of klaviatura"},
      {"\xFF\xFE{\x00", "not a results file of klaviatura"},
      {R"({"format":"something else","version":1})", "not a results file of klaviatura"},
      {R"({"format":"klaviatura-results","version":2,"pupil":"A"})",
       "written in version 2 of the results format, which this klaviatura cannot read"},
      {header + "\n", "the session names 1 exercises but holds 0"},
      {header + "\n" + exercise.substr(0, 20), "line 2 is not a JSON object"},
      {header + "\n[1,2]\n", "line 2 is not a JSON object"},
      {header + "\n" + R"({"exercise":2})" + "\n", "line 2 is not exercise 1"},
      {R"({"format":"klaviatura-results","version":1,"pupil":"A","start":"yesterday","end":"farewell"})",
       "the session's pupil, start or end is missing"},
      {R"({"format":"klaviatura-results","version":1,"start":"2026-12-22T10:15:03+03:00","end":"farewell"})",
       "the session's pupil, start or end is missing"},
      {R"({"format":"klaviatura-results","version":1,"pupil":"A","start":"2026-12-22T10:15:03+03:00","end":"exploded"})",
       "the session's pupil, start or end is missing"},
      // A field of another type than it should be.
      {R"({"format":"klaviatura-results","version":1,"pupil":"A","start":"2026-12-22T10:15:03+03:00","end":100.5})",
       "the session's pupil, start or end is missing"},
      {R"({"format":"klaviatura-results","version":"1"})",
       "written in version 0 of the results format, which this klaviatura cannot read"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    const ResultsReading reading = ReadResults(text);
    EXPECT_FALSE(reading.record);
    EXPECT_EQ(reading.fault, fault);
  }
  // Fields it does not know and a CR LF line end are no fault.
  const ResultsReading reading =
      ReadResults(header.substr(0, header.size() - 1) + R"(,"later":[1]})" + "\r\n" + exercise);
  // The header's closing brace was taken off to add one more field. The exercise line has no line
  // end after it and no "right_keys", which is read as 0.
  ASSERT_TRUE(reading.record) << reading.fault;
  EXPECT_EQ(reading.record->exercises.at(0).rightKeys, 0);
}

// 10:00 at an offset of 180 minutes is 07:00 UTC, so 07:30 at offset 0 comes 1800 seconds later
// although its clock shows less. Sorting by wall time would put these two the wrong way round.
TEST(ResultsFormat, StartsCompareAsInstants) {
  const LocalTime moscow{{2026, 12, 22, 10, 0, 0}, 180};
  const LocalTime london{{2026, 12, 22, 7, 30, 0}, 0};
  EXPECT_EQ(UtcSeconds(moscow), 1'797'922'800);  // 2026-12-22 07:00:00 UTC
  EXPECT_EQ(UtcSeconds(london) - UtcSeconds(moscow), 1800);
  // A negative offset has to be split into hours and minutes without its sign: -330 minutes is 5
  // hours 30, written -05:30.
  EXPECT_EQ(Iso8601({{2027, 1, 2, 3, 4, 5}, -330}), "2027-01-02T03:04:05-05:30");
}

// A slash in a pupil's name could lead out of the results folder, and a leading dot would hide the
// file from ReadFolder, which passes such names over. The cases show both gone from the name,
// while dots inside a machine's name stay.
TEST(ResultsFileName, NamesThePupilTheMachineAndTheStartSafely) {
  const CalendarTime start{2026, 12, 22, 10, 15, 3};
  // A run of unsuitable characters becomes one underscore: the escape and the bracket in the
  // fourth case give "a_0". In "__h" the first underscore stands for the pupil's two invalid bytes
  // and the second joins the machine's name. Of the 100 letters in the last case 60 are kept.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"Иванов Пётр", "pc07", "Иванов_Пётр_pc07_2026-12-22_10-15-03"},
      {"../../etc/passwd", "pc07.school.local", "etc_passwd_pc07.school.local_2026-12-22_10-15-03"},
      {".hidden", "x", "hidden_x_2026-12-22_10-15-03"},
      {"a\x1b]0;t\x07 b", "h", "a_0_t_b_h_2026-12-22_10-15-03"},
      {"\xFF\xFE", "h", "__h_2026-12-22_10-15-03"},
      {std::string(100, 'x'), "h", std::string(60, 'x') + "_h_2026-12-22_10-15-03"},
  };
  for (const auto& [pupil, machine, name] : cases) {
    SCOPED_TRACE(pupil);
    EXPECT_EQ(ResultsFileName(pupil, machine, start), name);
  }
}

// Three pupils, their sessions given out of order.
std::vector<SessionFile> ThreeClassmates() {
  // The tests below count on these positions and figures. Index 1 is a1, the record they alter.
  // Анна has 10 right keys in 30 s on the first day, a speed of 20, and 60 in 120 s on the next, a
  // speed of 30; her later session is listed first so that sorting has work to do. Сидоров has
  // neither keys nor time, the case without any speed or accuracy.
  return {
      {"b2", Session("Петрова Анна", {2026, 12, 23, 9, 0, 0},
                     {Exercise("ab", 60, 40, {0, 0, 0, 2}), Exercise("cd", 60, 20, {0, 4, 0, 0})})},
      {"a1",
       Session("Иванов Пётр", {2026, 12, 22, 9, 0, 0}, {Exercise("ab", 60, 10, {3, 0, 0, 1})})},
      {"b1", Session("Петрова Анна", {2026, 12, 22, 9, 0, 0},
                     {Exercise("ab", 30, 10, {1, 0, 1, 0}, 0, false)})},
      {"c1",
       Session("Сидоров", {2026, 12, 22, 9, 0, 0}, {Exercise("ab", 0, 0, {0, 0, 0, 0}, 0, false)})},
  };
}

// Анна's accuracy is taken over both sessions together: 40 + 20 + 10 = 70 right keys and 2 + 4 + 1
// + 1 = 8 errors give 70 / 78, shown as 90%. An average of the two sessions' own accuracies would
// differ.
TEST(ClassSummary, OneRowPerPupilWithTheFirstAndTheLatestSpeed) {
  const std::vector<SessionFile> files = ThreeClassmates();
  const std::vector<PupilSummary> pupils = SummariseClass(files);
  ASSERT_EQ(pupils.size(), 3U);
  EXPECT_EQ(pupils[0].pupil, "Иванов Пётр");
  const PupilSummary& anna = pupils[1];
  EXPECT_EQ(anna.pupil, "Петрова Анна");
  ASSERT_EQ(anna.sessions.size(), 2U);
  EXPECT_EQ(anna.sessions[0]->fileName, "b1") << "oldest first";
  EXPECT_EQ(anna.exercisesDone, 2) << "the unfinished one is not done";
  // value_or(-1) turns a missing speed into a plain mismatch, where reading an empty optional
  // would be undefined.
  EXPECT_DOUBLE_EQ(anna.firstSpeed.value_or(-1), 20.0);
  EXPECT_DOUBLE_EQ(anna.lastSpeed.value_or(-1), 30.0);
  ASSERT_TRUE(anna.accuracy);
  EXPECT_DOUBLE_EQ(*anna.accuracy, 70.0 / 78);
  // Her 4 missing spaces outnumber the 2 errors of the other kind and the single ones of the
  // remaining two.
  EXPECT_EQ(anna.costliest, ErrorKind::MissingSpace);
  EXPECT_FALSE(pupils[2].accuracy) << "nothing judged";
  EXPECT_FALSE(pupils[2].costliest) << "no errors";

  // The whole text is compared so that the alignment is tested too. Widths have to be counted in
  // characters and not in bytes, since a Cyrillic letter takes two bytes in UTF-8. A figure that
  // does not exist is a dash, which keeps it apart from a real 0.
  EXPECT_EQ(
      FormatSummaryTable(pupils),
      "Pupil         Sessions  Exercises  Speed at first  Speed now  Accuracy  Costliest errors\n"
      "──────────────────────────────────────────────────────────────────────────────────────────\n"
      "Иванов Пётр          1          1          10 cpm     10 cpm       71%  wrong alphabet (3)\n"
      "Петрова Анна         2          2          20 cpm     30 cpm       90%  missing space (4)\n"
      "Сидоров              1          0               —          —         —  —\n")
      << "no key judged: no speed";
}

TEST(ClassSummary, TheCsvHasOneRowPerSessionInTheOrderTheyStarted) {
  std::vector<SessionFile> files = ThreeClassmates();
  // A spreadsheet may run a cell that begins with an equals sign as a formula, so the expected row
  // has an apostrophe before it. The quotes within the field are doubled, as CSV requires.
  files[1].record.identity.pupil = "=HYPERLINK(\"x\")";
  files[1].record.identity.list = "list, \"new\".txt";
  const std::string csv = FormatSessionsCsv(SessionsInOrder(files));
  ASSERT_TRUE(
      csv.starts_with("\xEF\xBB\xBF\"Pupil\",\"Account\",\"Machine\",\"List\",\"Started\","));
  std::vector<std::string> lines;
  // Cuts the text at CR LF. A last line without its line end fails the assertion instead of being
  // dropped unseen.
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  // The heading and four sessions.
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(
      lines[1],
      R"csv("'=HYPERLINK(""x"")","pupil1","pc07","list, ""new"".txt","2026-12-22 09:00:00",)csv"
      R"("UTC+03:00",600,"farewell",1,1,10,60,10,71,3,0,0,1,0,"a1")");
  // b2 was given first but starts a day after the other three, so it has to come last.
  EXPECT_TRUE(lines[4].ends_with(R"(,"b2")")) << "the latest last";
  // b1 has one exercise, none completed, 10 right keys in 30 s, a speed of 20 and 2 errors: 10 /
  // 12 is shown as 83.
  EXPECT_TRUE(lines[2].ends_with(R"(,1,0,10,30,20,83,1,0,1,0,0,"b1")")) << lines[2];
}

// Opening the page must neither run a script from a pupil's name nor load anything, so no "http:"
// and no "src=" may occur in it, not even as an SVG namespace, which HTML does not need for inline
// drawings. The elements are counted by class to tie the charts to the sessions.
TEST(ClassSummary, ThePageDrawsAChartPerPupilAndEscapesWhatItShows) {
  std::vector<SessionFile> files = ThreeClassmates();
  files[1].record.identity.pupil = "<script>alert(1)</script>";
  const std::string page = FormatSummaryPage("Class results: 5А", SummariseClass(files));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("http:"), std::string::npos) << "nothing fetched";
  EXPECT_EQ(page.find("src="), std::string::npos) << "nothing fetched";
  const auto count = [&page](const std::string& what) {
    // Kept in a named variable because the iterators refer to the expression for as long as they
    // run.
    const std::regex pattern(what);
    return std::distance(std::sregex_iterator(page.begin(), page.end(), pattern),
                         std::sregex_iterator());
  };
  EXPECT_EQ(count("<svg class=\"chart\""), 3);
  // One line per pupil, Сидоров included, although his chart has no point to draw.
  EXPECT_EQ(count("<polyline class=\"speed\""), 3);
  EXPECT_EQ(count("<rect class=\"errors\""), 4) << "one bar per session";
  EXPECT_EQ(count("<circle class=\"speed-point\""), 3) << "Сидоров's session has no speed";
  // Anna's two sessions: 20 then 30 characters per minute on a scale to 50, in a plot
  // 168 high whose bottom is at 184, in the middles of two halves of 536 from 56.
  EXPECT_NE(page.find("points=\"190.0,116.8 458.0,83.2\""), std::string::npos);
}

// Whether `text` holds, between its line ends, anything EscapeControlCharacters would
// escape: the escaped text then has more than backslashes added.
bool HasRawControls(const std::string& text, const std::string& lineEnd) {
  // Escaping a control turns it into visible text: the escape byte becomes \x1B, and without the
  // backslash "x1B" still differs from the raw byte. A backslash that was already in the text,
  // doubled or not, disappears on both sides and raises no false alarm.
  const auto withoutBackslashes = [](std::string_view piece) {
    std::string kept;
    for (const char c : piece) {
      if (c != '\\') kept += c;
    }
    return kept;
  };
  // The line ends are cut out first because they are control characters themselves. With CR LF as
  // the line end a lone line feed inside a CSV field stays in its piece and is found.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(lineEnd, at);
    // The last piece may lack a line end and is checked all the same.
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (withoutBackslashes(EscapeControlCharacters(line)) != withoutBackslashes(line)) return true;
    at = end + lineEnd.size();
  }
  return false;
}

// A file that any account of the class can put into the folder: every text field of it
// reaches the table, the CSV and the page with its controls escaped, never raw.
TEST(ClassSummary, ControlsInAForgedFileAreShownEscapedInEveryOutput) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas given for it must not capture anything.
    void (*forge)(SessionFile&, const std::string&);
    std::string raw;
    std::string shown;
    // The table shows only the pupil's name from the identity, so just the pupil cases expect
    // their text there. The page shows the machine and the list as well, but neither the account
    // nor the results file's name. The CSV holds all of them and needs no flag.
    bool inTable;
    bool inPage;
  };
  const auto pupil = [](SessionFile& file, const std::string& text) {
    file.record.identity.pupil = text;
  };
  const auto account = [](SessionFile& file, const std::string& text) {
    file.record.identity.account = text;
  };
  const auto machine = [](SessionFile& file, const std::string& text) {
    file.record.identity.machine = text;
  };
  const auto list = [](SessionFile& file, const std::string& text) {
    file.record.identity.list = text;
  };
  const auto fileName = [](SessionFile& file, const std::string& text) { file.fileName = text; };
  // Some literals are split in two because a hexadecimal escape takes in every hex digit that
  // follows: written in one piece, \x9b and the 2 after it would be a single escape. The expected
  // texts are raw literals, so their backslashes are meant as they stand.
  const Case cases[] = {
      {"a window title, a colour and a line end", pupil, "Evil\x1b]0;PWNED\x07\x1b[31mRED\nX",
       R"(Evil\x1B]0;PWNED\x07\x1B[31mRED\x0AX)", true, true},
      {"a carriage return over the row", pupil, "Ann\rBob", R"(Ann\x0DBob)", true, true},
      {"a C1 control sequence introducer", pupil,
       "A\xc2\x9b"
       "2J",
       R"(A\xC2\x9B2J)", true, true},
      {"a row turned round", pupil,
       "\xe2\x80\xae"
       "99 :ssecca",
       R"(\xE2\x80\xAE99 :ssecca)", true, true},
      {"a formula after a control", pupil, "\t=1+1", R"(\x09=1+1)", true, true},
      {"the account", account, "ivanov\x1b[2J", R"(ivanov\x1B[2J)", false, false},
      {"the machine", machine, "pc07\x07\x7f", R"(pc07\x07\x7F)", false, true},
      {"the list's file name", list, "урок\n5.txt", R"(урок\x0A5.txt)", false, true},
      {"the results file's own name", fileName, "a\x1b[31m.jsonl", R"(a\x1B[31m.jsonl)", false,
       false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<SessionFile> files = ThreeClassmates();
    row.forge(files[1], row.raw);
    const std::vector<PupilSummary> pupils = SummariseClass(files);
    const std::string table = FormatSummaryTable(pupils);
    const std::string csv = FormatSessionsCsv(SessionsInOrder(files));
    const std::string page = FormatSummaryPage("Class results", pupils);
    EXPECT_FALSE(HasRawControls(table, "\n")) << table;
    // Fatal, since the next check cuts off the first three bytes on the strength of it.
    ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
    EXPECT_FALSE(HasRawControls(csv.substr(3), "\r\n")) << "after the byte-order mark\n" << csv;
    EXPECT_FALSE(HasRawControls(page, "\n")) << page;
    EXPECT_EQ(table.find(row.shown) != std::string::npos, row.inTable) << table;
    // Looked for between its quotes, so nothing may be added around the field. The tab before
    // "=1+1" has become \x09, which means that the cell no longer begins with an equals sign and
    // gets no apostrophe.
    EXPECT_NE(csv.find("\"" + row.shown + "\""), std::string::npos) << csv;
    EXPECT_EQ(page.find(row.shown) != std::string::npos, row.inPage);
    // The heading, the rule and three pupils. The altered name replaces one pupil's and adds none,
    // and a raw line feed in it would make a sixth line.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5) << "one line per pupil still";
  }
}

// Where the comma is the decimal sign, spreadsheets usually expect the semicolon between cells. An
// empty sign or one of another script leaves the comma.
TEST(ClassSummary, TheCsvSeparatorIsTheOneTheLocalesSpreadsheetExpects) {
  const std::pair<std::string_view, char> cases[] = {{".", ','}, {",", ';'}, {"", ','}, {"٫", ','}};
  for (const auto& [decimalSign, separator] : cases) {
    SCOPED_TRACE(decimalSign);
    EXPECT_EQ(CsvSeparator(decimalSign), separator);
  }
  std::vector<SessionFile> files = ThreeClassmates();
  // The separator inside a field must not split it, so the row expected below still has the list's
  // name whole between its quotes. That row is matched from line end to line end, which leaves no
  // room for an extra cell.
  files[1].record.identity.list = "урок; 5.txt";
  const std::string csv = FormatSessionsCsv(SessionsInOrder(files), ';');
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF\"Pupil\";\"Account\";\"Machine\";\"List\";"));
  EXPECT_NE(csv.find("\r\n\"Иванов Пётр\";\"pupil1\";\"pc07\";\"урок; 5.txt\";"
                     "\"2026-12-22 09:00:00\";\"UTC+03:00\";600;\"farewell\";1;1;10;60;10;71;3;"
                     "0;0;1;0;\"a1\"\r\n"),
            std::string::npos)
      << csv;
}

// A typing time of zero allows no division, so the speed is null in the file, an empty cell in the
// CSV, a dash on the page and no point in the chart. The accuracy needs no time and stays: 13
// right keys and 1 error give 13 / 14, written as 0.929 and shown as 93.
TEST(ClassSummary, ASessionTooShortToTimeHasNoSpeedAnywhere) {
  // Keys fed from a file: 13 right keys in no time; then a real session.
  const SessionRecord fed = Session("Кузнецова Ольга", {2026, 12, 22, 9, 0, 0},
                                    {Exercise("Hard Disk", 0, 13, {0, 0, 0, 1}, 0, false)});
  const std::string results = FormatResults(fed).With(ResultsEndText(fed.end));
  EXPECT_NE(results.find(R"("typing_s":0.0,"speed_cpm":null,"accuracy":0.929,)"), std::string::npos)
      << results;
  EXPECT_NE(results.find(R"("time_s":0.0,"right_keys":13,"speed_cpm":null,)"), std::string::npos)
      << results;
  const ResultsReading reading = ReadResults(results);
  ASSERT_TRUE(reading.record) << reading.fault;

  // The first session is the record as read back, so the null speed has gone through the reader as
  // well before it is summed up.
  const std::vector<SessionFile> files = {
      {"o1", *reading.record},
      {"o2", Session("Кузнецова Ольга", {2026, 12, 23, 9, 0, 0}, {Exercise("ab", 60, 20, {})})}};
  const std::vector<PupilSummary> pupils = SummariseClass(files);
  ASSERT_EQ(pupils.size(), 1U);
  // The earlier session is passed over and does not count as a speed of 0, which would make the
  // pupil's progress look far too large.
  EXPECT_EQ(pupils[0].firstSpeed, 20.0) << "the first session that has a speed";
  // Index 3 is the "Speed at first" column, after the pupil, the sessions and the exercises.
  EXPECT_EQ(SummaryRow(pupils[0])[3], "20 cpm");

  const std::string csv = FormatSessionsCsv(SessionsInOrder(files));
  // One exercise, none completed, 13 right keys in 0 s, no speed, 93 per cent. The empty cell
  // keeps the columns after it in their places.
  EXPECT_NE(csv.find(R"(,1,0,13,0,,93,)"), std::string::npos) << "an empty speed cell\n" << csv;
  EXPECT_NE(csv.find(R"(,1,1,20,60,20,100,)"), std::string::npos) << csv;

  const std::string page = FormatSummaryPage("5А", pupils);
  EXPECT_NE(page.find("<td class=\"n\">0</td><td class=\"n\">—</td><td class=\"n\">93</td>"),
            std::string::npos)
      << page;
  const std::regex point("<circle class=\"speed-point\"");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(page.begin(), page.end(), point), std::sregex_iterator()),
      1)
      << "no point for the session without a speed";
}

// The catalogue made from po/ru.po in a folder of the test's own, and the Russian
// locale, for the time of one test.
class RussianSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "klaviatura-po-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and the
    // folder's real name is in pattern only after the call. Being fatal, a failure here skips the
    // test's body.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/ru/LC_MESSAGES");
    // gettext looks for the catalogue under language/LC_MESSAGES/domain.mo, and "ru" serves the
    // locale ru_RU too. With -c msgfmt also checks the translations, such as the format directives
    // that have to match the original string.
    const std::string make = "msgfmt -c -o '" + folder_ + "/ru/LC_MESSAGES/" + kTextDomain +
                             ".mo' '" + KLAVIATURA_SOURCE_DIR + "/po/ru.po'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr)
        << "no Russian locale: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8";
    // gettext prefers LANGUAGE to the locale when it is set, so a value from the developer's
    // environment could choose another language.
    unsetenv("LANGUAGE");
    bindtextdomain(kTextDomain, folder_.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
  }
  void TearDown() override {
    // Back to the C locale, in which gettext returns the original strings: the tests that expect
    // English share this process.
    std::setlocale(LC_ALL, "C");
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

// The line character takes several bytes in UTF-8, so a string of one repeated char cannot make
// the rule.
std::string Rule(int width) {
  std::string rule;
  for (int i = 0; i < width; ++i) rule += "─";
  return rule;
}

// The widths follow the translated headings: the columns of 12, 7, 10, 16, 15, 8 and 19 characters
// with six gaps of two make the rule's 99. A longer translation changes this number and the spaces
// in every row.
TEST_F(RussianSummary, TheTableAndTheSpreadsheetSpeakRussian) {
  const std::vector<SessionFile> files = ThreeClassmates();
  EXPECT_EQ(
      FormatSummaryTable(SummariseClass(files)),
      "Ученик        Сеансов  Упражнений  Скорость вначале  Скорость сейчас  Точность  "
      "Больше всего ошибок\n" +
          Rule(99) +
          "\n"
          "Иванов Пётр         1           1         10 зн/мин        10 зн/мин       71%  "
          "не тот алфавит (3)\n"
          "Петрова Анна        2           2         20 зн/мин        30 зн/мин       90%  "
          "пропущен пробел (4)\n"
          "Сидоров             1           0                 —                —         —  —\n");
  // The separator stays a comma even under the Russian locale, because FormatSessionsCsv takes it
  // as an argument. RunClassSummary is the one that derives it from the locale's decimal sign.
  const std::string csv = FormatSessionsCsv(SessionsInOrder(files));
  EXPECT_TRUE(
      csv.starts_with("\xEF\xBB\xBF\"Ученик\",\"Учётная запись\",\"Компьютер\",\"Список\","))
      << csv;
  EXPECT_NE(csv.find(",\"прощание\","), std::string::npos);
  EXPECT_NE(FormatSummaryPage("5А", SummariseClass(files)).find("<html lang=\"ru\">"),
            std::string::npos);
}

}  // namespace
}  // namespace klaviatura
