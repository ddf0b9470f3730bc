/*
 * Pins down the bytes and texts by comparing strings, with no terminal involved. Entry bytes, exit
 * bytes and the two UTF-8 texts are compared whole. State bytes are only searched for parts that
 * must or must not occur, so the order of title and row 26 is left open. The tables give each case
 * a name, which SCOPED_TRACE adds to a failure message.
 */
#include "console/core/layout_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace klaviatura {
namespace {

bool Contains(const std::string& bytes, std::string_view part) {
  return bytes.find(part) != std::string::npos;
}

TEST(LayoutBytes, EntryAndExitBytes) {
  struct Row {
    const char* name;
    LayoutIndicatorSetting setting;
    bool rowBelowShown;
    std::string enter;
    std::string leave;
  };
  // The settings leave out titleStack, so it takes its default, true; that is why the title is
  // saved and put back in the rows that are not the Linux console. The flags are spelled out as
  // their sum, 1 + 2 + 4 + 8 + 16 = 31, so a change to kKeyboardProtocolFlags shows up here.
  const Row rows[] = {
      {"a terminal with a title",
       {false, false, kFunctionSwitchKey, nullptr},
       false,
       "\x1b[22;0t",
       "\x1b[23;0t"},
      {"with the keyboard protocol",
       {true, false, kRightCtrlSwitchKey, nullptr},
       false,
       "\x1b[>31u\x1b[22;0t",
       "\x1b[<u\x1b[23;0t"},
      {"row 26 cleared at the end",
       {false, false, kFunctionSwitchKey, nullptr},
       true,
       "\x1b[22;0t",
       "\x1b[23;0t\x1b[26;1H\x1b[0m\x1b[2K"},
      {"the Linux console: the LED, no title",
       {false, true, kFunctionSwitchKey, nullptr},
       false,
       "",
       "\x1b[0q"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LayoutEnterBytes(row.setting), row.enter);
    EXPECT_EQ(LayoutLeaveBytes(row.setting, row.rowBelowShown), row.leave);
  }
}

TEST(LayoutBytes, Texts) {
  EXPECT_EQ(LayoutTitle(Layout::kRussian), "klaviatura — РУС");
  EXPECT_EQ(LayoutTitle(Layout::kLatin), "klaviatura — LAT");
  EXPECT_EQ(LayoutCaption(Layout::kRussian, kFunctionSwitchKey),
            "Раскладка: РУС (переключение: F9)");
  // Right Ctrl takes its own branch in the caption, with a Russian word that SwitchKeyName does
  // not supply.
  EXPECT_EQ(LayoutCaption(Layout::kLatin, kRightCtrlSwitchKey),
            "Раскладка: LAT (переключение: правый Ctrl)");
  EXPECT_EQ(LayoutCaption(Layout::kLatin, {SwitchKey::Kind::kCtrlLetter, 'Y'}),
            "Раскладка: LAT (переключение: Ctrl+Y)");
}

// A terminal in another character set: the title and row 26 go through its glyphs.
TEST(LayoutBytes, ThroughTheGlyphsOfAnotherCharacterSet) {
  // A made-up table that makes each lookup visible: codes below 128 give themselves, and the
  // others give their number in braces, so 144 becomes {144}.
  auto glyphs = std::make_shared<GlyphTable>();
  for (int code = 0; code < 256; ++code) {
    std::string& glyph = (*glyphs)[static_cast<std::size_t>(code)];
    if (code < 128) {
      glyph.push_back(static_cast<char>(code));
    } else {
      glyph.push_back('{');
      glyph += std::to_string(code);
      glyph.push_back('}');
    }
  }
  const LayoutIndicatorSetting setting{false, false, kFunctionSwitchKey, glyphs};
  // 26 x 80 is the smallest size that shows row 26, so one call yields both the title and the
  // caption.
  const std::string bytes = LayoutStateBytes(setting, Layout::kRussian, 26, 80);
  // The three letters of the state have the codes 144, 147 and 145 in code page 866. The dash has
  // none there, so a plain hyphen is expected.
  EXPECT_TRUE(Contains(bytes, "\x1b]2;klaviatura - {144}{147}{145}\a")) << bytes;
  EXPECT_TRUE(Contains(bytes, "{144}{160}{225}{170}{171}{160}{164}{170}{160}: {144}{147}{145} ("))
      << bytes;
}

TEST(LayoutBytes, StateBytes) {
  struct Row {
    const char* name;
    LayoutIndicatorSetting setting;
    Layout layout;
    struct {
      int rows;
      int columns;
    } size;
    std::vector<std::string> parts;
    // Parts that must not occur; an empty list checks nothing.
    std::vector<std::string> absent;
  };
  const LayoutIndicatorSetting titled{false, false, kFunctionSwitchKey, nullptr};
  const LayoutIndicatorSetting console{false, true, kFunctionSwitchKey, nullptr};
  // At 25 x 80 there is no row to spare, and 30 x 79 is tall enough but too narrow, so both must
  // lack the move to row 26. The two console rows also require that no title sequence is sent.
  const Row rows[] = {
      {"Latin title",
       titled,
       Layout::kLatin,
       {25, 80},
       {"\x1b]2;" + LayoutTitle(Layout::kLatin) + "\a"},
       {"\x1b[26;1H"}},
      {"Russian title",
       titled,
       Layout::kRussian,
       {25, 80},
       {"\x1b]2;" + LayoutTitle(Layout::kRussian) + "\a"},
       {"\x1b[26;1H"}},
      {"row 26 on a taller terminal",
       titled,
       Layout::kRussian,
       {30, 100},
       {"\x1b"
        "7\x1b[26;1H\x1b[0m\x1b[2K" +
        LayoutCaption(Layout::kRussian, kFunctionSwitchKey) +
        "\x1b"
        "8"},
       {}},
      {"no row 26 on a narrow one", titled, Layout::kRussian, {30, 79}, {}, {"\x1b[26;1H"}},
      {"Right Ctrl named",
       {true, false, kRightCtrlSwitchKey, nullptr},
       Layout::kLatin,
       {26, 80},
       {LayoutCaption(Layout::kLatin, kRightCtrlSwitchKey)},
       {}},
      {"the LED lit for Russian", console, Layout::kRussian, {25, 80}, {"\x1b[1q"}, {"\x1b]2;"}},
      {"the LED off for Latin", console, Layout::kLatin, {25, 80}, {"\x1b[0q"}, {"\x1b]2;"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes =
        LayoutStateBytes(row.setting, row.layout, row.size.rows, row.size.columns);
    for (const std::string& part : row.parts) EXPECT_TRUE(Contains(bytes, part)) << part;
    for (const std::string& part : row.absent) EXPECT_FALSE(Contains(bytes, part)) << part;
  }
}

}  // namespace
}  // namespace klaviatura
