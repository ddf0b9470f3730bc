#include <cmath>

#include "base/control_characters.h"
#include "base/teacher_language.h"
#include "class/summary_outputs.h"

namespace klaviatura {

namespace {

// Characters, not bytes: a UTF-8 continuation byte starts none.
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  for (const char byte : text) width += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

std::string Speed(std::optional<double> charactersPerMinute) {
  if (!charactersPerMinute) return "—";
  return Formatted(_("%ld cpm"), std::lround(*charactersPerMinute));
}

}  // namespace

std::vector<std::string> SummaryHeadings() {
  return {_("Pupil"),     _("Sessions"), _("Exercises"),       _("Speed at first"),
          _("Speed now"), _("Accuracy"), _("Costliest errors")};
}

std::vector<std::string> SummaryRow(const PupilSummary& pupil) {
  std::string accuracy = "—";
  if (pupil.accuracy) accuracy = Formatted("%ld%%", std::lround(*pupil.accuracy * 100));
  std::string costliest = "—";
  if (pupil.costliest) {
    costliest = ErrorKindName(*pupil.costliest) + " (" +
                std::to_string(pupil.errors[static_cast<std::size_t>(*pupil.costliest)]) + ")";
  }
  return {pupil.pupil,
          std::to_string(pupil.sessions.size()),
          std::to_string(pupil.exercisesDone),
          Speed(pupil.firstSpeed),
          Speed(pupil.lastSpeed),
          accuracy,
          costliest};
}

std::string FormatSummaryTable(const std::vector<PupilSummary>& pupils) {
  std::vector<std::vector<std::string>> rows{SummaryHeadings()};
  for (const PupilSummary& pupil : pupils) rows.push_back(SummaryRow(pupil));
  // A pupil's name comes from a file that any account of the class may have put into
  // the folder: whatever it holds is shown escaped, never sent to the terminal.
  for (auto& row : rows) {
    for (std::string& cell : row) cell = EscapeControlCharacters(cell);
  }
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], Width(row[column]));
  }
  std::string table;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const auto& row = rows[index];
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      const std::string padding(widths[column] - Width(row[column]), ' ');
      if (column > 0) line += "  ";
      // The pupil and the error kind read from the left, the figures from the right.
      const bool left = column == 0 || column + 1 == row.size();
      line += left ? row[column] + padding : padding + row[column];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
    if (index == 0) {
      std::size_t total = 0;
      for (const std::size_t width : widths) total += width;
      std::string rule;
      for (std::size_t i = 0; i < total + 2 * (widths.size() - 1); ++i) rule += "─";
      table += rule + "\n";
    }
  }
  return table;
}

}  // namespace klaviatura
