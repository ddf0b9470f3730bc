// What the class summary shows and writes, made from the pupils' summaries and the
// sessions (class_summary.h). Pure text; the words for the teacher are translated.
//
//   table   for the terminal: one row per pupil, the columns aligned by characters
//   CSV     one row per session for a spreadsheet: UTF-8 with a byte-order mark (so
//           that LibreOffice Calc and Excel take it as UTF-8), commas, CR LF, every text
//           quoted; numbers are whole (characters per minute, percent, seconds), so
//           that no locale's decimal sign can turn one into a date or a text; a text
//           that a spreadsheet could take for a formula (= + - @) begins with an
//           apostrophe
//   HTML    one self-contained page (no script, nothing fetched): the table, then
//           per pupil an inline SVG chart of the speed (a line) and the errors (bars)
//           over the sessions, and the sessions' own rows
#pragma once

#include <string>
#include <vector>

#include "app/class_summary.h"

namespace klaviatura {

std::string FormatSummaryTable(const std::vector<PupilSummary>& pupils);
std::string FormatSessionsCsv(const std::vector<const SessionFile*>& sessions);
std::string FormatSummaryPage(const std::string& title, const std::vector<PupilSummary>& pupils);

// The columns' words, shared by the table and the page.
std::vector<std::string> SummaryHeadings();
std::vector<std::string> SummaryRow(const PupilSummary& pupil);

}  // namespace klaviatura
