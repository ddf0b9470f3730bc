/*
 * Turns sessions into a CSV table for a spreadsheet: a heading row, then a row for each session in
 * the order given. Texts go through Quoted, which deals with control characters, formulas and
 * quotes, while figures are rounded to whole numbers and left bare. A row's cells are first
 * collected and then joined with the separator, in the same order as the headings.
 */
#include <cmath>

#include "base/control_characters.h"
#include "base/teacher_language.h"
#include "class/results_format.h"
#include "class/summary_outputs.h"

namespace klaviatura {

namespace {

// Spreadsheet programs commonly need this mark to read the file as UTF-8, without which names in
// Cyrillic would come out garbled.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// Every text is quoted, its controls shown as \xNN (a name read from a file that any
// account of the class may have written: no line end breaks a row, no escape reaches
// a terminal that shows the file).
std::string Quoted(const std::string& raw) {
  // Controls are replaced before the first character is looked at, so the check for a formula sees
  // the text as it will be written.
  const std::string text = EscapeControlCharacters(raw);
  std::string quoted = "\"";
  // A spreadsheet takes a cell that begins so for a formula.
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
    quoted += '\'';
  // A quote inside the cell is doubled, as CSV requires: =1+"a" is written as "'=1+""a""".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// With no decimals, a figure can never hold a decimal comma that would clash with the separator.
std::string Whole(double value) { return std::to_string(std::lround(value)); }

// "2026-12-22 10:15:03": the form every spreadsheet reads as a date and time.
std::string StartText(const LocalTime& start) {
  std::string iso = Iso8601(start);
  // Iso8601 puts the "T" at index 10 and the offset from index 19 on, so the first 19 characters
  // are date and time.
  iso[10] = ' ';
  return iso.substr(0, 19);
}

// Gives "UTC+03:00". Starting with a letter, it also gets no apostrophe from Quoted, as a bare
// "+03:00" would.
std::string OffsetText(const LocalTime& start) { return "UTC" + Iso8601(start).substr(19); }

}  // namespace

// Where the comma is the decimal sign, spreadsheets expect a semicolon between cells.
char CsvSeparator(std::string_view decimalSign) { return decimalSign == "," ? ';' : ','; }

std::string FormatSessionsCsv(const std::vector<const SessionFile*>& sessions, char separator) {
  // The order here must match that of `cells` below; a column added to one needs its place in the
  // other.
  const std::vector<std::string> headings = {_("Pupil"),
                                             _("Account"),
                                             _("Machine"),
                                             _("List"),
                                             _("Started"),
                                             _("UTC offset"),
                                             _("Duration, s"),
                                             _("End"),
                                             _("Exercises"),
                                             _("Completed"),
                                             _("Right keys"),
                                             _("Typing time, s"),
                                             _("Speed, cpm"),
                                             _("Accuracy, %"),
                                             ErrorKindName(ErrorKind::WrongAlphabet),
                                             ErrorKindName(ErrorKind::MissingSpace),
                                             ErrorKindName(ErrorKind::PrematureEnter),
                                             ErrorKindName(ErrorKind::OtherWrongKey),
                                             _("Restarts"),
                                             _("File")};
  std::string csv(kByteOrderMark);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (i > 0) csv += separator;
    csv += Quoted(headings[i]);
  }
  csv += kLineEnd;
  for (const SessionFile* file : sessions) {
    const SessionRecord& record = file->record;
    const auto errors = record.Errors();
    const auto accuracy = record.Accuracy();
    const auto speed = record.CharactersPerMinute();
    // A session without a speed or an accuracy gets an empty cell, which a spreadsheet leaves out
    // of an average where a 0 would count. An accuracy of 0.923 shows as 92.
    std::vector<std::string> cells = {
        Quoted(record.identity.pupil),
        Quoted(record.identity.account),
        Quoted(record.identity.machine),
        Quoted(record.identity.list),
        Quoted(StartText(record.start)),
        Quoted(OffsetText(record.start)),
        Whole(static_cast<double>(record.duration.count()) / 1e9),
        Quoted(EndName(record.end)),
        std::to_string(record.exercises.size()),
        std::to_string(record.Completed()),
        std::to_string(record.RightKeys()),
        Whole(static_cast<double>(record.TypingDuration().count()) / 1e9),
        speed ? Whole(*speed) : std::string(),
        accuracy ? Whole(*accuracy * 100) : std::string(),
    };
    // These follow the order of the error kinds, the same as that of their four headings.
    for (const int count : errors) cells.push_back(std::to_string(count));
    cells.push_back(std::to_string(record.Restarts()));
    cells.push_back(Quoted(file->fileName));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) csv += separator;
      csv += cells[i];
    }
    csv += kLineEnd;
  }
  return csv;
}

}  // namespace klaviatura
