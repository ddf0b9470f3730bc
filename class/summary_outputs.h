// What the class summary shows and writes, made from the pupils' summaries and the
// sessions (class_summary.h). Pure text; the words for the teacher are translated.
//
//   table   for the terminal: one row per pupil, the columns aligned by characters
//   CSV     one row per session for a spreadsheet: UTF-8 with a byte-order mark (so
//           that LibreOffice Calc and Excel take it as UTF-8), CR LF, every text
//           quoted; the cells apart by the list separator a spreadsheet of the
//           teacher's locale expects (CsvSeparator); numbers are whole (characters per
//           minute, percent, seconds), so that no locale's decimal sign can turn one
//           into a date or a text; a text that a spreadsheet could take for a formula
//           (= + - @) begins with an apostrophe
//
// Every text read from a results file (the pupil, the account, the machine, the list,
// the file's own name) is shown with its controls escaped as \xNN
// (EscapeControlCharacters) in all three: any account of the class can put a file
// into the folder, and none of its bytes may act on the teacher's terminal, break a
// row of the CSV or turn a row of a table round. The reader keeps such a name rather
// than refusing the file: the program writes them itself (a list's file name may hold
// any byte, an account's full name whatever the administrator typed), and a session
// refused for its list's name would be lost to the teacher.
//   HTML    one self-contained page (no script, nothing fetched): the table, then
//           per pupil an inline SVG chart of the speed (a line) and the errors (bars)
//           over the sessions, and the sessions' own rows
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "class/class_summary.h"

namespace klaviatura {

std::string FormatSummaryTable(const std::vector<PupilSummary>& pupils);
// The list separator for a locale whose decimal sign is `decimalSign`: where that is a
// comma (ru_RU and most of Europe) a spreadsheet expects ';', elsewhere ','.
char CsvSeparator(std::string_view decimalSign);
std::string FormatSessionsCsv(const std::vector<const SessionFile*>& sessions,
                              char separator = ',');
std::string FormatSummaryPage(const std::string& title, const std::vector<PupilSummary>& pupils);

// The columns' words, shared by the table and the page.
std::vector<std::string> SummaryHeadings();
std::vector<std::string> SummaryRow(const PupilSummary& pupil);

}  // namespace klaviatura
