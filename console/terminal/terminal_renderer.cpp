#include "console/terminal/terminal_renderer.h"

#include <algorithm>

#include "base/cp866.h"
#include "console/terminal/glyph_bytes.h"

namespace klaviatura {

namespace {

constexpr int kNeededRows = kScreenRows - 1;  // 80 x 24 still shows the working rows

// Unchanged cells of the run's colour between two changed runs are written again when
// that costs no more than a column move (ESC [ n n G).
constexpr std::size_t kGapBytesWorthWriting = 5;

constexpr std::string_view kNoticeLines[] = {
    "Увеличьте окно: нужно не меньше 80x24",
    "Please make the window at least 80x24",
};

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

bool IsAscii(std::uint8_t code) { return code >= 0x20 && code < 0x7F; }

// A cell that shows no glyph (codes 0, 32 and 255) shows only its background; its
// foreground cannot be seen. The blink bit is kept in the comparison: the Linux
// console shows it as a bright background.
bool ShowsBlank(std::uint8_t code) { return code == 0 || code == ' ' || code == 0xFF; }
constexpr std::uint8_t kBackgroundAndBlink = 0xF0;

bool LooksSame(const Cell& shown, const Cell& wanted) {
  if (shown == wanted) return true;
  return ShowsBlank(shown.code) && ShowsBlank(wanted.code) &&
         (shown.colour & kBackgroundAndBlink) == (wanted.colour & kBackgroundAndBlink);
}

// Whether `cell` may be written in `colour` and still look as it should.
bool WritableIn(const Cell& cell, std::uint8_t colour) {
  return cell.colour == colour || (ShowsBlank(cell.code) && (cell.colour & kBackgroundAndBlink) ==
                                                                (colour & kBackgroundAndBlink));
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalTraits traits) : traits_(std::move(traits)) {}

void TerminalRenderer::SetTerminalSize(int rows, int columns) {
  if (rows == terminalRows_ && columns == terminalColumns_) return;
  terminalRows_ = rows;
  terminalColumns_ = columns;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  noticeShown_ = false;
  attributesKnown_ = false;
  rowKnown_ = false;
  columnKnown_ = false;
}

std::string_view TerminalRenderer::Glyph(std::uint8_t code) const {
  return traits_.glyphs ? std::string_view((*traits_.glyphs)[code]) : GlyphBytes(code);
}

// The notice's UTF-8 text in the terminal's character set: each character by its code
// page 866 glyph (the notice holds only characters that code page 866 has).
void TerminalRenderer::AppendText(std::string_view utf8, std::string& out) const {
  if (!traits_.glyphs) {
    out += utf8;
    return;
  }
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t character = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      character = (character << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    const std::optional<std::uint8_t> code = UnicodeToCp866(character);
    out += code ? Glyph(*code) : std::string_view("?");
    i += length;
  }
}

bool TerminalRenderer::TooSmall() const {
  return terminalRows_ < kNeededRows || terminalColumns_ < kScreenColumns;
}

void TerminalRenderer::RenderNotice(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  int row = 1;
  for (std::string_view line : kNoticeLines) {
    if (row > terminalRows_) break;
    out += "\x1b[";
    AppendNumber(row, out);
    out += 'H';
    // Cut at a character boundary to the width (every character here is one column).
    int shown = 0;
    std::size_t end = 0;
    for (; end < line.size(); ++end) {
      const bool startsCharacter = (static_cast<unsigned char>(line[end]) & 0xC0) != 0x80;
      if (startsCharacter && ++shown > terminalColumns_) break;
    }
    AppendText(line.substr(0, end), out);
    ++row;
  }
  noticeShown_ = true;
  valid_ = false;
  // The notice is in the terminal's own colours: the next screen starts from a reset.
  attributesKnown_ = false;
  rowKnown_ = false;
  columnKnown_ = false;
}

void TerminalRenderer::CollectRuns(const ScreenFrame& frame, std::vector<Run>& runs) const {
  const int rows = std::min(kScreenRows, terminalRows_);
  for (int row = 1; row <= rows; ++row) {
    const std::size_t rowStart = runs.size();
    int column = 1;
    while (column <= kScreenColumns) {
      const std::size_t index = ScreenFrame::Index(row, column);
      if (valid_ && LooksSame(shown_[index], frame.cells[index])) {
        ++column;
        continue;
      }
      const std::uint8_t colour = frame.cells[index].colour;
      const int first = column;
      while (column <= kScreenColumns) {
        const std::size_t next = ScreenFrame::Index(row, column);
        if ((valid_ && LooksSame(shown_[next], frame.cells[next])) ||
            frame.cells[next].colour != colour) {
          break;
        }
        ++column;
      }
      runs.push_back({row, first, column - 1, colour});
    }
    // Join neighbouring runs of one colour across a short unchanged gap of that colour.
    std::size_t kept = rowStart;
    for (std::size_t i = rowStart + 1; i < runs.size(); ++i) {
      Run& previous = runs[kept];
      const Run& current = runs[i];
      bool join = previous.colour == current.colour;
      std::size_t gapBytes = 0;
      for (int gap = previous.last + 1; join && gap < current.first; ++gap) {
        const Cell& cell = frame.At(row, gap);
        gapBytes += Glyph(cell.code).size();
        join = WritableIn(cell, previous.colour) && gapBytes <= kGapBytesWorthWriting;
      }
      if (join) {
        previous.last = current.last;
      } else {
        runs[++kept] = current;
      }
    }
    if (runs.size() > rowStart) runs.resize(kept + 1);
  }
}

void TerminalRenderer::OrderRuns(std::vector<Run>& runs) const {
  // Runs of one colour go together, so each colour is set once; the colour the
  // terminal already has comes first, the others in the order they first appear.
  std::array<int, 256> rank;
  rank.fill(-1);
  int nextRank = 1;
  if (attributesKnown_) {
    for (const Run& run : runs) {
      if (CellAttributes::FromColourByte(run.colour) == attributes_) rank[run.colour] = 0;
    }
  }
  for (const Run& run : runs) {
    if (rank[run.colour] < 0) rank[run.colour] = nextRank++;
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [&rank](const Run& a, const Run& b) { return rank[a.colour] < rank[b.colour]; });
}

namespace {

// "ESC [ n X", with n left out where it is 1 (every relative move's default).
std::string RelativeMove(int steps, char forward, char backward) {
  std::string move = "\x1b[";
  const int count = steps > 0 ? steps : -steps;
  if (count != 1) move += std::to_string(count);
  move += steps > 0 ? forward : backward;
  return move;
}

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

}  // namespace

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  const bool sameRow = rowKnown_ && cursorRow_ == row;
  const bool sameColumn = columnKnown_ && cursorColumn_ == column;
  if (sameRow && sameColumn) return;
  // The absolute move is always right; from a known row (rows never change under
  // the text, autowrap being off) a vertical step may be shorter, and from a known
  // column a horizontal one. Relative steps count cells, so they are exact whatever
  // glyphs lie between.
  std::string move = "\x1b[";
  if (row != 1 || column != 1) {
    move += std::to_string(row);
    if (column != 1) move += ';' + std::to_string(column);
  }
  move += 'H';
  if (rowKnown_) {
    std::string vertical;
    if (!sameRow) {
      vertical =
          Shorter("\x1b[" + std::to_string(row) + 'd', RelativeMove(row - cursorRow_, 'B', 'A'));
    }
    std::string horizontal;
    if (!sameColumn) {
      horizontal = column == 1 ? std::string("\r") : "\x1b[" + std::to_string(column) + 'G';
      if (columnKnown_)
        horizontal = Shorter(horizontal, RelativeMove(column - cursorColumn_, 'C', 'D'));
    }
    move = Shorter(move, vertical + horizontal);
  }
  out += move;
  rowKnown_ = columnKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::WriteRun(const ScreenFrame& frame, const Run& run, std::string& out) {
  MoveTo(run.row, run.first, out);
  const CellAttributes wanted = CellAttributes::FromColourByte(run.colour);
  if (!attributesKnown_ || !(attributes_ == wanted)) {
    AppendSgrChange(traits_.colourMode, traits_.brightStyle,
                    attributesKnown_ ? &attributes_ : nullptr, wanted, out);
    attributes_ = wanted;
    attributesKnown_ = true;
  }
  bool allAscii = true;
  for (int column = run.first; column <= run.last; ++column) {
    const std::size_t index = ScreenFrame::Index(run.row, column);
    const Cell& cell = frame.cells[index];
    out += Glyph(cell.code);
    allAscii = allAscii && IsAscii(cell.code);
    shown_[index] = cell;
  }
  // With autowrap off the cursor sticks at the last column, so past it the column is
  // no longer certain; and a glyph the terminal draws wide would move it further,
  // so after anything but ASCII it is certain only where the locale makes every
  // code page 866 glyph one column wide.
  cursorColumn_ = run.last + 1;
  columnKnown_ = (allAscii || traits_.glyphsSingleWidth) && cursorColumn_ <= terminalColumns_;
}

void TerminalRenderer::Render(const ScreenFrame& frame, std::string& out) {
  if (TooSmall()) {
    if (!noticeShown_) RenderNotice(out);
    return;
  }
  body_.clear();
  const bool redraw = !valid_;
  if (redraw) {
    // Cleared in the terminal's own colours: outside the 80 x 25 screen is not ours.
    body_ += "\x1b[0m\x1b[H\x1b[2J";
    attributesKnown_ = false;
    rowKnown_ = columnKnown_ = true;
    cursorRow_ = cursorColumn_ = 1;
  }
  runs_.clear();
  CollectRuns(frame, runs_);
  OrderRuns(runs_);
  for (const Run& run : runs_) WriteRun(frame, run, body_);
  valid_ = true;
  noticeShown_ = false;
  if (body_.size() > kSynchronizedOutputThreshold) {
    out += "\x1b[?2026h";
    out += body_;
    out += "\x1b[?2026l";
  } else {
    out += body_;
  }
}

TerminalPosition TerminalRenderer::CursorPlace(const ScreenFrame& frame) const {
  if (TooSmall()) {
    const int belowNotice = static_cast<int>(std::size(kNoticeLines)) + 1;
    return {std::clamp(belowNotice, 1, std::max(terminalRows_, 1)), 1};
  }
  return {std::min(frame.cursorRow, std::min(kScreenRows, terminalRows_)),
          std::min(frame.cursorColumn, kScreenColumns)};
}

}  // namespace klaviatura
