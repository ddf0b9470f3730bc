// TerminalRenderer: turns screen frames into the bytes that bring a terminal up to date,
// a diff against what it last drew, so that each update is small enough for one
// write(). It owns its idea of the terminal: the cells shown, the SGR state and the
// cursor position, kept across updates; nothing else may write to the terminal between
// two renders without calling Invalidate().
//
// Contract:
//   - The 80 x 25 screen sits at the top-left; a terminal of 24 rows shows rows 1..24,
//     a larger one is cleared around it, a smaller one (under 80 x 24) gets a short
//     notice asking for a larger window instead, until the size allows the screen.
//   - Every cell is written as its code page 866 glyph (Cp866Glyph) in UTF-8, or in the
//     terminal's character set where the traits carry a glyph table, with its
//     colour and black (or its own) background set: no screen content is ever a
//     control character, nothing is left in the terminal's default colours.
//   - Autowrap must be off (the session does that), so the cell at row 25, column 80
//     is written without scrolling.
//   - Each changed run starts with the shortest move that is certain: the cursor's row
//     is always known, its column after ASCII cells, or after any cells where the
//     traits say the glyphs are one column wide; elsewhere (East Asian locales, where
//     box drawing and Cyrillic may be drawn two columns wide) the column is set
//     absolutely, so a wide glyph cannot shift the rest of a row. Where the column is
//     known, relative steps (CR, BS, CUF/CUB, CUU/CUD, CR LF) and rewriting a few
//     cells the terminal already shows are weighed against the absolute move.
//   - Blanks are erased (ECH, or EL where the row ends at the terminal's edge) instead
//     of written where that is shorter, and only where the terminal erases in the
//     current background (traits.backColourErase) with the black background set (EL 1
//     where all of the row up to the cursor is to be blank, with no move); a
//     full paint of a terminal that is all screen then starts from an erase in black.
//     Without that the blanks are written, as erased cells would take the terminal's
//     own background.
//   - On a terminal already drawn, only the rows the frame marks as changed are looked
//     at: an update costs in proportion to what changed, not to the screen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/core/colour_codes.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_traits.h"

namespace klaviatura {

struct TerminalPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const TerminalPosition&, const TerminalPosition&) = default;
};

class TerminalRenderer {
 public:
  // Updates bigger than this go inside synchronized output (DEC mode 2026); smaller ones
  // arrive in one read of the terminal anyway and would only pay its 16 bytes.
  static constexpr std::size_t kSynchronizedOutputThreshold = 512;

  explicit TerminalRenderer(TerminalTraits traits);

  // The terminal's size in cells. A change makes the next Render draw everything anew.
  void SetTerminalSize(int rows, int columns);
  // Forgets what the terminal shows and its attribute state (after the program was
  // stopped and continued, or something else wrote to it): the next Render clears the
  // terminal and draws everything.
  void Invalidate();

  // Appends to `out` the bytes that make the terminal show `frame`; nothing when it
  // already does. The terminal cursor is left wherever the last run ended.
  void Render(const ScreenFrame& frame, std::string& out);

  // Where the terminal cursor belongs when the program ends: the frame's cursor, kept
  // within the part of the screen the terminal shows (column 81 shows as 80), or the
  // row below the notice.
  TerminalPosition CursorPlace(const ScreenFrame& frame) const;

  bool ShowsNotice() const { return noticeShown_; }

 private:
  struct Run {
    int row;
    int first;  // columns first..last
    int last;
    std::uint8_t colour;
    bool blankOnly;  // nothing but blanks: any foreground of its background will do
  };

  std::string_view Glyph(std::uint8_t code) const;
  void AppendText(std::string_view utf8, std::string& out) const;
  bool TooSmall() const;
  void RenderNotice(std::string& out);
  void CollectRuns(const ScreenFrame& frame, std::vector<Run>& runs) const;
  void OrderRuns(std::vector<Run>& runs) const;
  bool Known(std::size_t index) const { return known_[index]; }
  std::string PlanMove(int row, int column, bool mayRewrite = true) const;
  void MoveTo(int row, int column, std::string& out);
  void SetAttributes(std::uint8_t colour, std::string& out);
  bool Erasable(const Cell& cell) const;
  bool EraseLeftOfCursor(const ScreenFrame& frame, const Run& run, std::string& out);
  void WriteRun(const ScreenFrame& frame, const Run& run, std::string& out);
  void ClearInBlack(const ScreenFrame& frame, std::string& out);

  TerminalTraits traits_;
  int terminalRows_ = kScreenRows;
  int terminalColumns_ = kScreenColumns;
  bool valid_ = false;  // shown_ matches the terminal
  bool noticeShown_ = false;
  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  // Which cells of shown_ are certain: none after a clear in the terminal's own
  // colours until they are written.
  std::array<bool, kScreenRows * kScreenColumns> known_{};
  bool attributesKnown_ = false;
  CellAttributes attributes_;
  bool rowKnown_ = false;
  bool columnKnown_ = false;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  std::vector<Run> runs_;  // kept to spare an allocation per update
  std::string body_;
};

}  // namespace klaviatura
