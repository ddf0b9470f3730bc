/*
 * Wraps a libvterm terminal so that program output goes in as bytes and comes back as cells,
 * cursor, pen and replies. Feed runs the raw bytes through a small scanner for private modes and
 * keyboard flags, holds back an unfinished UTF-8 character, answers and removes the queries it was
 * told to handle, and hands the rest to Input, which may rewrite erases before libvterm parses
 * them. Answers made here gather in ownReplies_, those of libvterm in its own buffer, and
 * TakeReplies empties both. Callers count rows and columns from 1, libvterm from 0, so the reading
 * methods convert.
 */
#include "tests/pty/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "base/utf8.h"

namespace klaviatura {
namespace {

// Takes the colour by value because the conversion rewrites it in place, and the caller's cell
// must keep its indexed or default form. Red 0x12, green 0x34 and blue 0x56 give 0x123456.
std::uint32_t Rgb(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
         std::uint32_t{colour.rgb.blue};
}

// The caller passes isDefault because libvterm flags a default foreground and a default background
// separately. That flag is independent of the RGB or indexed type, so a default colour has the
// other fields filled in too.
SetColour AsSet(const VTermColor& colour, bool isDefault) {
  SetColour set;
  set.isDefault = isDefault;
  set.isRgb = VTERM_COLOR_IS_RGB(&colour);
  if (set.isRgb) {
    set.red = colour.rgb.red;
    set.green = colour.rgb.green;
    set.blue = colour.rgb.blue;
  } else {
    set.index = colour.indexed.idx;
  }
  return set;
}

}  // namespace

TerminalEmulator::TerminalEmulator(PtySize size) : size_(size) {
  terminal_ = vterm_new(size.rows, size.columns);
  if (terminal_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(terminal_, 1);
  // The screen must exist before anything else of libvterm is used.
  screen_ = vterm_obtain_screen(terminal_);
  // Lambdas written here share the constructor's access to the private fields.
  static const VTermScreenCallbacks callbacks = [] {
    // Value-initialised, so every callback not assigned below stays null and libvterm skips it.
    // The table is static because libvterm keeps a pointer to it; all emulators share it, and the
    // user pointer tells them apart.
    VTermScreenCallbacks table{};
    table.settermprop = [](VTermProp prop, VTermValue* value, void* user) -> int {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<TerminalEmulator*>(user)->cursorVisible_ = value->boolean != 0;
      }
      return 1;
    };
    table.bell = [](void* user) -> int {
      ++static_cast<TerminalEmulator*>(user)->bellCount_;
      return 1;
    };
    return table;
  }();
  // Registered before the reset, so that the cursor visibility the reset sets already arrives
  // here. libvterm keeps `this`, so the object must stay at its address.
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() { vterm_free(terminal_); }

void TerminalEmulator::Feed(std::string_view bytes) {
  ScanPrivateModes(bytes);
  // libvterm 0.1.4 shows a UTF-8 character split between two writes as U+FFFD, where a
  // real terminal waits for the rest: an incomplete one at the end waits here.
  std::string joined = std::move(pendingUtf8_);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  pendingUtf8_.clear();
  joined.append(bytes);
  std::size_t tail = 0;
  // Looks back at most three bytes, the longest unfinished part of a four-byte character. With E2
  // 82 at the end, 82 is skipped and E2 at back = 2 needs 3 bytes, so tail becomes 2. With E2 82
  // AC, the length 3 is not above back = 3 and nothing is held.
  for (std::size_t back = 1; back <= 3 && back <= joined.size(); ++back) {
    const auto byte = static_cast<unsigned char>(joined[joined.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) tail = back;
    break;
  }
  pendingUtf8_ = joined.substr(joined.size() - tail);
  joined.resize(joined.size() - tail);
  // A query is cut out of the text so that libvterm does not answer it as well. With mode 2026 set
  // to state 2, ESC[?2026$p is answered by ESC[?2026;2$y. The search works on this call's text, so
  // a query must arrive whole.
  for (const auto& [mode, state] : modeAnswers_) {
    const std::string query = "\x1b[?" + std::to_string(mode) + "$p";
    for (std::size_t at = joined.find(query); at != std::string::npos;
         at = joined.find(query, at)) {
      // The text after the query moves down to `at`, so the next search starts there without
      // advancing.
      joined.erase(at, query.size());
      ownReplies_ += "\x1b[?" + std::to_string(mode) + ';' + std::to_string(state) + "$y";
    }
  }
  if (version_) {
    // A missing parameter means 0, so both spellings are the same query.
    for (const std::string_view query :
         {std::string_view("\x1b[>0q"), std::string_view("\x1b[>q")}) {
      for (std::size_t at = joined.find(query); at != std::string::npos;
           at = joined.find(query, at)) {
        joined.erase(at, query.size());
        ownReplies_ += "\x1bP>|" + *version_ + "\x1b\\";
      }
    }
  }
  Input(joined);
}

namespace {

// The SGR that sets `colour` as the background again, as the program had set it.
std::string BackgroundSgr(const VTermColor& colour) {
  // Tested first, because a default colour also carries an RGB or indexed type and would otherwise
  // come back as an explicit colour.
  if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "\x1b[49m";
  if (VTERM_COLOR_IS_RGB(&colour)) {
    return "\x1b[48;2;" + std::to_string(colour.rgb.red) + ';' + std::to_string(colour.rgb.green) +
           ';' + std::to_string(colour.rgb.blue) + 'm';
  }
  return "\x1b[48;5;" + std::to_string(colour.indexed.idx) + 'm';
}

}  // namespace

void TerminalEmulator::Input(std::string_view bytes) {
  if (!eraseInDefaultBackground_) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    return;
  }
  // Each erase goes in with the default background, then the program's comes back.
  VTermState* state = vterm_obtain_state(terminal_);
  // `from` is the first byte not yet given to libvterm; everything before it has been written.
  std::size_t from = 0;
  for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] != '\x1b' || bytes[at + 1] != '[') continue;
    std::size_t end = at + 2;
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 ||
                                  bytes[end] == ';' || bytes[end] == '?')) {
      ++end;
    }
    // A sequence with another final byte, or one cut off by the end of the input, is left in place
    // and goes out unchanged with a later write.
    if (end >= bytes.size() || (bytes[end] != 'X' && bytes[end] != 'K' && bytes[end] != 'J')) {
      continue;
    }
    // The text before the erase must be parsed first, since it may change the background read
    // next. For ESC[44m ab ESC[K, the pen then holds index 4, and the erase goes in as ESC[49m
    // ESC[K ESC[48;5;4m.
    vterm_input_write(terminal_, bytes.data() + from, at - from);
    VTermValue background{};
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    const std::string erase =
        "\x1b[49m" + std::string(bytes.substr(at, end + 1 - at)) + BackgroundSgr(background.color);
    vterm_input_write(terminal_, erase.data(), erase.size());
    from = end + 1;
    at = end;
  }
  vterm_input_write(terminal_, bytes.data() + from, bytes.size() - from);
}

void TerminalEmulator::Resize(PtySize size) {
  // size_ bounds every cell read, so it has to change together with libvterm's own size.
  size_ = size;
  vterm_set_size(terminal_, size.rows, size.columns);
}

ShownCell TerminalEmulator::Cell(int row, int column) const {
  VTermScreenCell cell{};
  ShownCell shown;
  // A position off the screen yields an empty cell with both colours 0 instead of reaching
  // libvterm.
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return shown;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // A cell can hold a base character followed by combining ones; a zero ends the list early.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(shown.text, static_cast<char32_t>(cell.chars[i]));
  }
  shown.foreground = Rgb(screen_, cell.fg);
  shown.background = Rgb(screen_, cell.bg);
  shown.blink = cell.attrs.blink != 0;
  return shown;
}

CellDetail TerminalEmulator::Detail(int row, int column) const {
  CellDetail detail;
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return detail;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  detail.character = static_cast<char32_t>(cell.chars[0]);
  // The colours are taken unconverted, which keeps an indexed colour distinct from an RGB one that
  // looks the same.
  detail.foreground = AsSet(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  detail.background = AsSet(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  detail.bold = cell.attrs.bold != 0;
  detail.blink = cell.attrs.blink != 0;
  return detail;
}

std::string TerminalEmulator::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= size_.columns; ++column) {
    const ShownCell cell = Cell(row, column);
    // An empty cell still takes one blank, so later text keeps its column. Blanks the program
    // wrote at the end of the row are trimmed like empty ones.
    text += cell.text.empty() ? std::string(" ") : cell.text;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TerminalEmulator::ScreenText() const {
  std::string text;
  for (int row = 1; row <= size_.rows; ++row) {
    text += RowText(row);
    text += '\n';
  }
  return text;
}

std::vector<ShownCell> TerminalEmulator::Snapshot() const {
  std::vector<ShownCell> cells;
  cells.reserve(static_cast<std::size_t>(size_.rows * size_.columns));
  for (int row = 1; row <= size_.rows; ++row) {
    // Row r, column c lands at index (r - 1) * columns + (c - 1): with 80 columns, row 2, column 3
    // is entry 82.
    for (int column = 1; column <= size_.columns; ++column) cells.push_back(Cell(row, column));
  }
  return cells;
}

int TerminalEmulator::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

int TerminalEmulator::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

bool TerminalEmulator::PenIsDefault() const {
  const VTermState* state = vterm_obtain_state(terminal_);
  VTermValue value{};
  for (VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                              VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC}) {
    vterm_state_get_penattr(state, attribute, &value);
    // VTermValue is a union whose boolean and number are both ints, so one test serves the on/off
    // attributes and the underline style.
    if (value.number != 0) return false;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  // Checks the default flag, not the RGB value: a colour set explicitly to the same shade still
  // counts as changed.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

std::string TerminalEmulator::TakeReplies() {
  // Sized to what libvterm has buffered; the read drains that buffer and the resize keeps the
  // bytes actually copied.
  std::string replies(vterm_output_get_buffer_current(terminal_), '\0');
  replies.resize(vterm_output_read(terminal_, replies.data(), replies.size()));
  return std::exchange(ownReplies_, std::string()) + replies;
}

// CSI ? u (the query), CSI > flags u (push), CSI < n u (pop n, one when absent).
void TerminalEmulator::KeyboardProtocolSequence(char finalByte) {
  if (!speaksKeyboardProtocol_ || finalByte != 'u') return;
  // -1 stands for an absent number, which a push turns into flags 0 and a pop into one entry.
  // After ESC[>5u the query ESC[?u is answered by ESC[?5u, and ESC[<u empties the stack again.
  const int number = scanParameters_.empty() ? -1 : std::stoi(scanParameters_);
  if (keyboardStackMarker_ == '?') {
    ownReplies_ +=
        "\x1b[?" + std::to_string(keyboardFlags_.empty() ? 0 : keyboardFlags_.back()) + "u";
  } else if (keyboardStackMarker_ == '>') {
    keyboardFlags_.push_back(std::max(number, 0));
  } else {
    // Popping more entries than are pushed just leaves the stack empty.
    for (int popped = 0; popped < std::max(number, 1) && !keyboardFlags_.empty(); ++popped)
      keyboardFlags_.pop_back();
  }
}

void TerminalEmulator::AnswerModeQuery(int mode, int state) { modeAnswers_[mode] = state; }

void TerminalEmulator::AnswerVersionQuery(std::string version) { version_ = std::move(version); }

// Follows ESC [ ? Pm h / l through the byte stream; any other byte inside a
// sequence ends it, which is all a mode tracker needs.
void TerminalEmulator::ScanPrivateModes(std::string_view bytes) {
  // State, parameters and marker are members, so a sequence may be split between calls at any
  // byte.
  for (const char byte : bytes) {
    switch (scanState_) {
      case ScanState::Ground:
        if (byte == '\x1b') scanState_ = ScanState::Escape;
        break;
      case ScanState::Escape:
        scanState_ = byte == '[' ? ScanState::Csi : ScanState::Ground;
        // An ESC straight after another starts a new sequence, and the same holds in the states
        // below.
        if (byte == '\x1b') scanState_ = ScanState::Escape;
        break;
      case ScanState::Csi:
        scanState_ = byte == '?' ? ScanState::PrivateCsi : ScanState::Ground;
        if (byte == '>' || byte == '<') scanState_ = ScanState::KeyboardStackCsi;
        // Stored for any byte, but read only once a sequence opened by ?, > or < reaches its final
        // byte.
        keyboardStackMarker_ = byte;
        scanParameters_.clear();
        if (byte == '\x1b') scanState_ = ScanState::Escape;
        break;
      case ScanState::PrivateCsi:
        if (std::isdigit(static_cast<unsigned char>(byte)) || byte == ';') {
          scanParameters_ += byte;
          break;
        }
        // Only a bare ESC[?u is the flags query; with parameters it is ignored.
        if (byte == 'u' && scanParameters_.empty()) KeyboardProtocolSequence(byte);
        if (byte == 'h' || byte == 'l') {
          std::size_t start = 0;
          // One sequence may name several modes: "25;1049" gives fields at 0 to 2 and 3 to 7, then
          // start = 8 passes the size 7 and ends the loop. Empty fields are skipped, as std::stoi
          // would throw on them.
          while (start <= scanParameters_.size()) {
            std::size_t end = scanParameters_.find(';', start);
            if (end == std::string::npos) end = scanParameters_.size();
            if (end > start)
              privateModes_[std::stoi(scanParameters_.substr(start, end - start))] = byte == 'h';
            start = end + 1;
          }
        }
        scanState_ = byte == '\x1b' ? ScanState::Escape : ScanState::Ground;
        break;
      case ScanState::KeyboardStackCsi:
        if (std::isdigit(static_cast<unsigned char>(byte))) {
          scanParameters_ += byte;
          break;
        }
        // Called for whatever byte ends the digits; anything but `u`, such as the `q` of a version
        // query, has no effect there.
        KeyboardProtocolSequence(byte);
        scanState_ = byte == '\x1b' ? ScanState::Escape : ScanState::Ground;
        break;
    }
  }
}

}  // namespace klaviatura
