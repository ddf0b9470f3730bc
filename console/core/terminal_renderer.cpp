#include "console/core/terminal_renderer.h"

#include <algorithm>

#include "base/cp866.h"
#include "console/core/glyph_bytes.h"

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

namespace {

bool SameBackgroundAndBlink(std::uint8_t a, std::uint8_t b) {
  return (a & kBackgroundAndBlink) == (b & kBackgroundAndBlink);
}

std::uint8_t ColourByteOf(const CellAttributes& attributes) {
  return static_cast<std::uint8_t>(attributes.foreground | (attributes.background << 4) |
                                   (attributes.blink ? 0x80 : 0));
}

}  // namespace

void TerminalRenderer::CollectRuns(const ScreenFrame& frame, std::vector<Run>& runs) const {
  const int rows = std::min(kScreenRows, terminalRows_);
  for (int row = 1; row <= rows; ++row) {
    // A drawn terminal keeps every row the frame does not mark.
    if (valid_ && !frame.rowChanged[static_cast<std::size_t>(row - 1)]) continue;
    const std::size_t rowStart = runs.size();
    const auto unchanged = [&](std::size_t index) {
      return Known(index) && LooksSame(shown_[index], frame.cells[index]);
    };
    int column = 1;
    while (column <= kScreenColumns) {
      const std::size_t index = ScreenFrame::Index(row, column);
      if (unchanged(index)) {
        ++column;
        continue;
      }
      // Blanks go with any foreground of their background: a run of blanks takes the
      // colour of the first glyph that follows it.
      Run run{row, column, column, frame.cells[index].colour, ShowsBlank(frame.cells[index].code)};
      for (++column; column <= kScreenColumns; ++column) {
        const std::size_t next = ScreenFrame::Index(row, column);
        const Cell& cell = frame.cells[next];
        if (unchanged(next)) break;
        if (ShowsBlank(cell.code)) {
          if (!SameBackgroundAndBlink(cell.colour, run.colour)) break;
        } else if (run.blankOnly && SameBackgroundAndBlink(cell.colour, run.colour)) {
          run.colour = cell.colour;
          run.blankOnly = false;
        } else if (cell.colour != run.colour) {
          break;
        }
        run.last = column;
      }
      runs.push_back(run);
    }
    // Join neighbouring runs of one colour across a short unchanged gap of that colour.
    std::size_t kept = rowStart;
    for (std::size_t i = rowStart + 1; i < runs.size(); ++i) {
      Run& previous = runs[kept];
      const Run& current = runs[i];
      bool join = previous.colour == current.colour ||
                  ((previous.blankOnly || current.blankOnly) &&
                   SameBackgroundAndBlink(previous.colour, current.colour));
      const std::uint8_t colour = previous.blankOnly ? current.colour : previous.colour;
      std::size_t gapBytes = 0;
      for (int gap = previous.last + 1; join && gap < current.first; ++gap) {
        const Cell& cell = frame.At(row, gap);
        gapBytes += Glyph(cell.code).size();
        join = WritableIn(cell, colour) && gapBytes <= kGapBytesWorthWriting;
      }
      if (join) {
        previous.last = current.last;
        previous.colour = colour;
        previous.blankOnly = previous.blankOnly && current.blankOnly;
      } else {
        runs[++kept] = current;
      }
    }
    if (runs.size() > rowStart) runs.resize(kept + 1);
  }
}

void TerminalRenderer::OrderRuns(std::vector<Run>& runs) const {
  // Runs of one colour go together, so each colour is set once; the colour the
  // terminal already has comes first (and blanks that can be written in it), the
  // others in the order they first appear.
  std::array<int, 256> rank;
  rank.fill(-1);
  int nextRank = 1;
  const std::uint8_t current = attributesKnown_ ? ColourByteOf(attributes_) : 0;
  if (attributesKnown_) rank[current] = 0;
  const auto rankOf = [&](const Run& run) {
    if (attributesKnown_ && run.blankOnly && SameBackgroundAndBlink(run.colour, current)) return 0;
    return rank[run.colour];
  };
  for (const Run& run : runs) {
    if (rankOf(run) < 0) rank[run.colour] = nextRank++;
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [&rankOf](const Run& a, const Run& b) { return rankOf(a) < rankOf(b); });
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

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Backspaces take the cursor left one cell each, never past column 1 (which no step
// here goes to); a few of them are shorter than CUB.
constexpr int kMostBackspaces = 3;

}  // namespace

// The shortest bytes that take the cursor to row, column from where the renderer
// knows it to be. The absolute move is always right; from a known row (rows never
// change under the text, autowrap being off) a vertical step may be shorter, and
// from a known column a horizontal one. Relative steps count cells, so they are exact
// whatever glyphs lie between; so is rewriting cells the terminal shows in the colour
// it has, where those glyphs are certain to be one column wide.
std::string TerminalRenderer::PlanMove(int row, int column, bool mayRewrite) const {
  const bool sameRow = rowKnown_ && cursorRow_ == row;
  const bool sameColumn = columnKnown_ && cursorColumn_ == column;
  if (sameRow && sameColumn) return {};
  std::string best = "\x1b[";
  if (row != 1 || column != 1) {
    best += std::to_string(row);
    if (column != 1) best += ';' + std::to_string(column);
  }
  best += 'H';
  if (!rowKnown_) return best;
  std::string horizontal;
  if (!sameColumn) {
    horizontal = column == 1 ? std::string("\r") : "\x1b[" + std::to_string(column) + 'G';
    if (columnKnown_) {
      const int steps = column - cursorColumn_;
      KeepShorter(horizontal, RelativeMove(steps, 'C', 'D'));
      if (steps < 0 && -steps <= kMostBackspaces) {
        KeepShorter(horizontal, std::string(static_cast<std::size_t>(-steps), '\b'));
      }
    }
  }
  if (sameRow) {
    // Forward over cells the terminal shows: writing them again moves the cursor too.
    if (mayRewrite && columnKnown_ && attributesKnown_ && column > cursorColumn_ &&
        static_cast<std::size_t>(column - cursorColumn_) < horizontal.size()) {
      const std::uint8_t colour = ColourByteOf(attributes_);
      std::string rewrite;
      for (int at = cursorColumn_; at < column; ++at) {
        const std::size_t index = ScreenFrame::Index(row, at);
        const Cell& cell = shown_[index];
        if (!Known(index) || !WritableIn(cell, colour) ||
            !(IsAscii(cell.code) || ShowsBlank(cell.code) || traits_.glyphsSingleWidth)) {
          rewrite.clear();
          break;
        }
        rewrite += ShowsBlank(cell.code) ? std::string_view(" ") : Glyph(cell.code);
        if (rewrite.size() >= horizontal.size()) break;
      }
      if (!rewrite.empty()) KeepShorter(horizontal, rewrite);
    }
    KeepShorter(best, horizontal);
    return best;
  }
  std::string vertical = "\x1b[" + std::to_string(row) + 'd';
  KeepShorter(vertical, RelativeMove(row - cursorRow_, 'B', 'A'));
  KeepShorter(best, vertical + horizontal);
  // One row down to its start: CR LF (LF alone may or may not return; CR first makes
  // it certain). The row below is on the terminal, so LF never scrolls.
  if (row == cursorRow_ + 1 && column == 1) KeepShorter(best, "\r\n");
  return best;
}

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  out += PlanMove(row, column);
  rowKnown_ = columnKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::SetAttributes(std::uint8_t colour, std::string& out) {
  const CellAttributes wanted = CellAttributes::FromColourByte(colour);
  if (attributesKnown_ && attributes_ == wanted) return;
  AppendSgrChange(traits_.colourMode, traits_.brightStyle,
                  attributesKnown_ ? &attributes_ : nullptr, wanted, out);
  attributes_ = wanted;
  attributesKnown_ = true;
}

// A blank that an erase in the current attributes leaves as it should look: the
// terminal erases in the background colour, which is the blank's, and neither blinks.
bool TerminalRenderer::Erasable(const Cell& cell) const {
  return traits_.backColourErase && attributesKnown_ && ShowsBlank(cell.code) &&
         (cell.colour & 0x80) == 0 && !attributes_.blink &&
         ((cell.colour >> 4) & 0x07) == attributes_.background;
}

// Blanks that end at or before the cursor on its row, with every cell from the row's
// start up to the cursor to be blank: EL 1 erases them all where the cursor stands,
// with no move (a hint blanked just after it was written).
bool TerminalRenderer::EraseLeftOfCursor(const ScreenFrame& frame, const Run& run,
                                         std::string& out) {
  if (!rowKnown_ || !columnKnown_ || cursorRow_ != run.row || cursorColumn_ < run.last ||
      cursorColumn_ > kScreenColumns) {
    return false;
  }
  for (int column = 1; column <= cursorColumn_; ++column) {
    if (!Erasable(frame.At(run.row, column))) return false;
  }
  out += "\x1b[1K";
  for (int column = 1; column <= cursorColumn_; ++column) {
    const std::size_t index = ScreenFrame::Index(run.row, column);
    shown_[index] = frame.cells[index];
    known_[index] = true;
  }
  return true;
}

void TerminalRenderer::WriteRun(const ScreenFrame& frame, const Run& run, std::string& out) {
  if (run.blankOnly && EraseLeftOfCursor(frame, run, out)) return;
  MoveTo(run.row, run.first, out);
  const bool keepAttributes = run.blankOnly && attributesKnown_ &&
                              SameBackgroundAndBlink(run.colour, ColourByteOf(attributes_));
  if (!keepAttributes) SetAttributes(run.colour, out);
  int column = run.first;
  while (column <= run.last) {
    const std::size_t index = ScreenFrame::Index(run.row, column);
    const Cell& cell = frame.cells[index];
    if (Erasable(cell)) {
      int end = column;
      std::size_t written = 0;
      while (end <= run.last && Erasable(frame.At(run.row, end))) {
        written += Glyph(frame.At(run.row, end).code).size();
        ++end;
      }
      // ECH leaves the cursor where it is; so does EL, which reaches the terminal's
      // edge and so is used only where that is the screen's edge too.
      const int count = end - column;
      const bool toEdge = end > kScreenColumns && terminalColumns_ == kScreenColumns;
      std::string erase = toEdge ? std::string("\x1b[K") : RelativeMove(count, 'X', 'X');
      // Not by rewriting what the terminal shows there: that is what goes.
      if (end <= run.last) erase += PlanMove(run.row, end, false);
      if (erase.size() < written) {
        out += erase;
        for (int at = column; at < end; ++at) {
          const std::size_t erased = ScreenFrame::Index(run.row, at);
          shown_[erased] = frame.cells[erased];
          known_[erased] = true;
        }
        if (end <= run.last) {
          rowKnown_ = columnKnown_ = true;
          cursorRow_ = run.row;
          cursorColumn_ = end;
        }
        column = end;
        continue;
      }
    }
    out += Glyph(cell.code);
    // A glyph the terminal draws wide would move the cursor further: after anything
    // but ASCII the column is certain only where the locale makes every code page 866
    // glyph one column wide.
    if (!IsAscii(cell.code) && !traits_.glyphsSingleWidth) columnKnown_ = false;
    shown_[index] = cell;
    known_[index] = true;
    ++column;
    cursorColumn_ = column;
  }
  // With autowrap off the cursor sticks at the last column, so past it the column is
  // no longer certain.
  if (cursorColumn_ > terminalColumns_) columnKnown_ = false;
}

// The whole terminal is the screen: one erase in black blanks every cell, in the
// colour most of the screen's glyphs take, so the first run needs no SGR of its own.
void TerminalRenderer::ClearInBlack(const ScreenFrame& frame, std::string& out) {
  std::array<int, 128> uses{};
  for (const Cell& cell : frame.cells) {
    if (!ShowsBlank(cell.code)) ++uses[cell.colour & 0x7F];
  }
  std::size_t colour = 7;
  for (std::size_t candidate = 0; candidate < uses.size(); ++candidate) {
    // Only the black background: the erase must leave black cells.
    if ((candidate & 0x70) == 0 && uses[candidate] > uses[colour]) colour = candidate;
  }
  attributesKnown_ = false;
  SetAttributes(static_cast<std::uint8_t>(colour), out);
  out += "\x1b[H\x1b[2J";
  shown_.fill({' ', static_cast<std::uint8_t>(colour)});
  known_.fill(true);
}

void TerminalRenderer::Render(const ScreenFrame& frame, std::string& out) {
  if (TooSmall()) {
    if (!noticeShown_) RenderNotice(out);
    return;
  }
  body_.clear();
  if (!valid_) {
    if (traits_.backColourErase && terminalColumns_ == kScreenColumns &&
        terminalRows_ <= kScreenRows) {
      ClearInBlack(frame, body_);
    } else {
      // Cleared in the terminal's own colours: outside the 80 x 25 screen is not ours.
      body_ += "\x1b[0m\x1b[H\x1b[2J";
      attributesKnown_ = false;
      known_.fill(false);
    }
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
