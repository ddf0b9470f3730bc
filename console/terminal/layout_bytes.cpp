/*
 * Builds the escape sequences and captions that show the keyboard layout beside the screen, as
 * strings that the caller writes. The enter and leave strings are a pair: the keyboard flags and
 * the title pushed by one are popped by the other, so both need the same setting. The state string
 * depends on the layout and the terminal's size as well.
 */
#include "console/terminal/layout_bytes.h"

namespace klaviatura {

namespace {

constexpr int kRowBelowScreen = kScreenRows + 1;

std::string_view StateName(Layout layout) { return layout == Layout::kRussian ? "РУС" : "LAT"; }

std::string SwitchKeyCaption(const SwitchKey& key) {
  if (key.kind == SwitchKey::Kind::kRightCtrl) return "правый Ctrl";
  return SwitchKeyName(key);
}

}  // namespace

std::string LayoutEnterBytes(const LayoutIndicatorSetting& setting) {
  std::string bytes;
  if (setting.keyboardProtocol) bytes += "\x1b[>" + std::to_string(kKeyboardProtocolFlags) + "u";
  if (!setting.linuxConsole) bytes += "\x1b[22;0t";
  return bytes;
}

std::string LayoutLeaveBytes(const LayoutIndicatorSetting& setting, bool rowBelowShown) {
  std::string bytes;
  if (setting.keyboardProtocol) bytes += "\x1b[<u";
  if (setting.linuxConsole) {
    bytes += "\x1b[0q";
  } else {
    bytes += "\x1b[23;0t";
  }
  // Attributes are reset before the erase, because many terminals fill an erased line with the
  // current background colour.
  if (rowBelowShown) bytes += "\x1b[" + std::to_string(kRowBelowScreen) + ";1H\x1b[0m\x1b[2K";
  return bytes;
}

std::string LayoutTitle(Layout layout) { return "klaviatura — " + std::string(StateName(layout)); }

std::string LayoutCaption(Layout layout, const SwitchKey& switchKey) {
  return "Раскладка: " + std::string(StateName(layout)) + " (переключение: " + SwitchKeyCaption(switchKey) + ")";
}

bool ShowsRowBelowScreen(int rows, int columns) { return rows > kScreenRows && columns >= kScreenColumns; }

std::string LayoutStateBytes(const LayoutIndicatorSetting& setting, Layout layout, int rows, int columns) {
  std::string bytes;
  if (setting.linuxConsole) {
    bytes += layout == Layout::kRussian ? "\x1b[1q" : "\x1b[0q";
  } else {
    bytes += "\x1b]2;" + LayoutTitle(layout) + '\a';
  }
  if (ShowsRowBelowScreen(rows, columns)) {
    // Saved and restored around it: the renderer keeps its cursor and colours.
    bytes += "\x1b" "7\x1b[" + std::to_string(kRowBelowScreen) + ";1H\x1b[0m\x1b[2K";
    // The literal is split before the 8 because a hex escape takes in every hex digit that follows
    // it.
    bytes += LayoutCaption(layout, setting.switchKey) + "\x1b" "8";
  }
  return bytes;
}

}  // namespace klaviatura
