/*
 * Builds the escape sequences and texts that show the layout and that set and undo the terminal
 * modes; writing them out is left to the caller. LayoutEnterBytes saves what LayoutLeaveBytes puts
 * back, so both need the same setting. Between them LayoutStateBytes picks the LED or the title,
 * then adds the row below the screen if the size allows. Both texts are composed in Unicode and
 * pass through Encoded last, so the wording does not depend on the terminal's character set.
 */
#include "console/core/layout_bytes.h"

#include <optional>

#include "base/cp866.h"
#include "base/utf8.h"

namespace klaviatura {

namespace {

constexpr int kRowBelowScreen = kScreenRows + 1;

std::u32string_view StateName(Layout layout) {
  return layout == Layout::kRussian ? U"РУС" : U"LAT";
}

std::u32string SwitchKeyCaption(const SwitchKey& key) {
  if (key.kind == SwitchKey::Kind::kRightCtrl) return U"правый Ctrl";
  // Each char is widened on its own, which gives the right text only while SwitchKeyName returns
  // ASCII, such as F9.
  const std::string name = SwitchKeyName(key);
  return std::u32string(name.begin(), name.end());
}

std::u32string Title(Layout layout) { return U"klaviatura — " + std::u32string(StateName(layout)); }

std::u32string Caption(Layout layout, const SwitchKey& switchKey) {
  return U"Раскладка: " + std::u32string(StateName(layout)) + U" (переключение: " +
         SwitchKeyCaption(switchKey) + U")";
}

// The text in the terminal's character set: UTF-8, or through the glyph table of
// another one; the dash, which code page 866 lacks, then becomes a hyphen.
std::string Encoded(std::u32string_view text, const GlyphTable* glyphs) {
  std::string bytes;
  for (const char32_t character : text) {
    if (glyphs == nullptr) {
      bytes += EncodeUtf8(character).View();
    } else if (const std::optional<std::uint8_t> code = UnicodeToCp866(character)) {
      bytes += (*glyphs)[*code];
    } else {
      bytes += '-';
    }
  }
  return bytes;
}

}  // namespace

std::string LayoutEnterBytes(const LayoutIndicatorSetting& setting) {
  std::string bytes;
  // Both sequences push onto a stack the terminal keeps, so an enter must be matched by one leave
  // that pops them.
  if (setting.keyboardProtocol) bytes += "\x1b[>" + std::to_string(kKeyboardProtocolFlags) + "u";
  if (!setting.linuxConsole && setting.titleStack) bytes += "\x1b[22;0t";
  return bytes;
}

std::string LayoutLeaveBytes(const LayoutIndicatorSetting& setting, bool rowBelowShown) {
  std::string bytes;
  if (setting.keyboardProtocol) bytes += "\x1b[<u";
  if (setting.linuxConsole) {
    bytes += "\x1b[0q";
  } else if (setting.titleStack) {
    bytes += "\x1b[23;0t";
  }
  // The cursor is not saved here: it ends at the start of the cleared row, with default colours.
  if (rowBelowShown) bytes += "\x1b[" + std::to_string(kRowBelowScreen) + ";1H\x1b[0m\x1b[2K";
  return bytes;
}

std::string LayoutTitle(Layout layout) { return Encoded(Title(layout), nullptr); }

std::string LayoutCaption(Layout layout, const SwitchKey& switchKey) {
  return Encoded(Caption(layout, switchKey), nullptr);
}

bool ShowsRowBelowScreen(int rows, int columns) {
  // 26 x 80 passes; 25 x 80 has no spare row, and 30 x 79 is one column too narrow.
  return rows > kScreenRows && columns >= kScreenColumns;
}

std::string LayoutStateBytes(const LayoutIndicatorSetting& setting, Layout layout, int rows,
                             int columns) {
  std::string bytes;
  if (setting.linuxConsole) {
    bytes += layout == Layout::kRussian ? "\x1b[1q" : "\x1b[0q";
  } else if (setting.titleStack) {
    bytes += "\x1b]2;" + Encoded(Title(layout), setting.glyphs.get()) + '\a';
  }
  if (ShowsRowBelowScreen(rows, columns)) {
    // Saved and restored around it: the renderer keeps its cursor and colours.
    bytes +=
        "\x1b"
        "7\x1b[" +
        std::to_string(kRowBelowScreen) + ";1H\x1b[0m\x1b[2K";
    // The escape and the digit are separate literals because a hex escape takes in every hex digit
    // after it: \x1b8 would be read as one character.
    bytes += Encoded(Caption(layout, setting.switchKey), setting.glyphs.get()) +
             "\x1b"
             "8";
  }
  return bytes;
}

}  // namespace klaviatura
