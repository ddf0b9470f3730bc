/*
 * Runs terminal output through libvterm and reads back the cells, cursor and pen it leaves, so a
 * test can judge the bytes by their effect. Feed() changes the state and the other methods query
 * it. Rows and columns count from 1 here and from 0 in libvterm. Cursor visibility arrives through
 * a callback instead of a query.
 */
#include "console/terminal/vterm_view_test_support.h"

#include <vterm.h>

namespace klaviatura {

namespace {

// Callbacks not set here stay null, and libvterm skips those.
VTermScreenCallbacks MakeCallbacks(int (*setTerminalProperty)(VTermProp, VTermValue*, void*)) {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = setTerminalProperty;
  return callbacks;
}

// The user pointer is the view's cursorVisible_, as registered in the constructor.
int OnSetTerminalProperty(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

// libvterm keeps the pointer to this table, not a copy, so it must outlive every view.
const VTermScreenCallbacks kCallbacks = MakeCallbacks(OnSetTerminalProperty);

}  // namespace

VtermView::VtermView(int rows, int columns)
    : terminal_(vterm_new(rows, columns)),
      // The screen must exist before anything else is used (the keyboard encoder
      // crashes without it in libvterm 0.1.4).
      screen_(vterm_obtain_screen(terminal_)),
      state_(vterm_obtain_state(terminal_)) {
  vterm_set_utf8(terminal_, 1);
  // Registered before the reset, so that the visibility the reset announces already reaches
  // cursorVisible_.
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and state too, as the terminal owns them.
VtermView::~VtermView() { vterm_free(terminal_); }

void VtermView::Feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

ViewCell VtermView::At(int row, int column) const {
  VTermScreenCell cell{};
  // Row 1, column 1 becomes position 0, 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ViewCell view;
  view.character = cell.chars[0];
  // The default mark is separate from the colour's kind, so a default colour may also report as
  // RGB.
  view.foregroundIsDefault = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  view.foregroundIsRgb = VTERM_COLOR_IS_RGB(&cell.fg);
  // The RGB and indexed forms share storage: only the one the kind names may be read.
  if (view.foregroundIsRgb) {
    view.red = cell.fg.rgb.red;
    view.green = cell.fg.rgb.green;
    view.blue = cell.fg.rgb.blue;
  } else {
    view.foregroundIndex = cell.fg.indexed.idx;
  }
  view.backgroundIsDefault = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  view.backgroundIsRgb = VTERM_COLOR_IS_RGB(&cell.bg);
  if (view.backgroundIsRgb) {
    view.backgroundRed = cell.bg.rgb.red;
    view.backgroundGreen = cell.bg.rgb.green;
    view.backgroundBlue = cell.bg.rgb.blue;
  } else {
    view.backgroundIndex = cell.bg.indexed.idx;
  }
  view.bold = cell.attrs.bold != 0;
  view.blink = cell.attrs.blink != 0;
  return view;
}

int VtermView::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return position.row + 1;
}

int VtermView::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return position.col + 1;
}

// Looks at bold, blink and the two colours only. Each query overwrites the same value, so it is
// tested before the next one.
bool VtermView::PenIsDefault() const {
  VTermValue value{};
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &value);
  if (value.boolean != 0) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &value);
  if (value.boolean != 0) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
  return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

}  // namespace klaviatura
