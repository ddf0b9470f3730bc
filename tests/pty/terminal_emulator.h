// What a terminal shows after a program's output: an in-process terminal emulator
// (libvterm) that tests and benchmarks feed with the bytes a program wrote to its
// pseudo-terminal, then read back cell by cell. Besides the cells it keeps what a
// program must put back when it ends: the cursor's visibility, the pen (SGR state)
// and every DEC private mode (CSI ? n h / l) the output set or reset, with its last
// value. Replies the emulator owes the program (to a cursor-position or device
// query) are collected for the caller to write back.
//
// Rows and columns are 1-based, as on the trainer's screen.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace klaviatura {

struct PtySize {
  int rows = 25;
  int columns = 80;
};

// One cell as shown: its text (UTF-8, empty for a blank never written), its
// foreground as 0xRRGGBB and whether it blinks. Two cells are equal when they look
// the same: a blank shows no foreground, so for blanks that is not compared.
struct ShownCell {
  std::string text;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  bool blink = false;

  bool ShowsBlank() const { return text.empty() || text == " "; }
  friend bool operator==(const ShownCell& a, const ShownCell& b) {
    if (a.background != b.background || a.blink != b.blink) return false;
    if (a.ShowsBlank() || b.ShowsBlank()) return a.ShowsBlank() && b.ShowsBlank();
    return a.text == b.text && a.foreground == b.foreground;
  }
};

// A colour as the program set it, before the emulator turns it into RGB: what tells
// the colour modes apart (24-bit, the 256 entries, the 16 ANSI colours).
struct SetColour {
  bool isDefault = false;  // never set, or set back with SGR 39 / 49 / 0
  bool isRgb = false;
  std::uint8_t index = 0;  // when not RGB
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One cell as the program wrote it: its first character (0 for a cell never
// written) and its pen.
struct CellDetail {
  char32_t character = 0;
  SetColour foreground;
  SetColour background;
  bool bold = false;
  bool blink = false;
};

class TerminalEmulator {
 public:
  explicit TerminalEmulator(PtySize size);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void Feed(std::string_view bytes);
  void Resize(PtySize size);
  PtySize Size() const { return size_; }

  ShownCell Cell(int row, int column) const;
  CellDetail Detail(int row, int column) const;
  // The row's text, one UTF-8 character per cell (a blank for an empty cell), with
  // trailing blanks removed.
  std::string RowText(int row) const;
  // The whole screen, rows joined by line breaks; for failure messages.
  std::string ScreenText() const;
  // Every cell, row by row: equal snapshots mean the same picture.
  std::vector<ShownCell> Snapshot() const;

  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  int BellCount() const { return bellCount_; }

  // The last value each DEC private mode was given, by mode number.
  const std::map<int, bool>& PrivateModes() const { return privateModes_; }
  // True when the pen is the terminal's default: no colour, bold, blink or reverse.
  bool PenIsDefault() const;

  // The bytes the emulator answered with since the last call (to be written back).
  std::string TakeReplies();

  // Makes the emulator speak the progressive keyboard protocol as far as a program can
  // see: it answers the flags query (CSI ? u) and keeps the stack of flags that
  // CSI > flags u pushes and CSI < n u pops. libvterm itself does neither.
  void SpeakKeyboardProtocol() { speaksKeyboardProtocol_ = true; }
  // How many flag entries are pushed and not popped.
  std::size_t KeyboardProtocolDepth() const { return keyboardFlags_.size(); }

  // Makes the emulator erase (ECH, EL, ED) in the terminal's own background, as a
  // terminal without terminfo's "bce" does, where libvterm itself erases in the
  // background set. Every erase must come whole within one Feed.
  void EraseInDefaultBackground() { eraseInDefaultBackground_ = true; }

  // From now on a DECRQM query of `mode` (CSI ? mode $ p) is answered with `state`
  // (1 set, 2 reset, ...) as a terminal configured that way would, in place of the
  // emulator's own answer.
  void AnswerModeQuery(int mode, int state);
  // From now on the name-and-version query (XTVERSION, CSI > 0 q) is answered with
  // `version` ("XTerm(379)"), as that terminal would; libvterm itself does not answer.
  void AnswerVersionQuery(std::string version);

 private:
  void ScanPrivateModes(std::string_view bytes);
  void Input(std::string_view bytes);
  void KeyboardProtocolSequence(char finalByte);

  PtySize size_;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int bellCount_ = 0;
  std::map<int, bool> privateModes_;
  std::map<int, int> modeAnswers_;
  std::optional<std::string> version_;
  std::string ownReplies_;
  // The private-mode scanner's place inside a sequence split across two feeds.
  enum class ScanState {
    Ground,
    Escape,
    Csi,
    PrivateCsi,
    KeyboardStackCsi
  } scanState_ = ScanState::Ground;
  std::string scanParameters_;
  char keyboardStackMarker_ = 0;  // '>' push, '<' pop
  bool speaksKeyboardProtocol_ = false;
  bool eraseInDefaultBackground_ = false;
  std::vector<int> keyboardFlags_;
  // The start of a UTF-8 character whose rest has not come yet.
  std::string pendingUtf8_;
};

}  // namespace klaviatura
