#include "console/terminal/locale_charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "base/cp866.h"
#include "base/utf8.h"
#include "console/core/terminal_renderer.h"
#include "tests/pty/terminal_emulator.h"

namespace klaviatura {
namespace {

// Text in `charset` as UTF-8, by iconv: what a terminal in that character set shows.
std::string ToUtf8(const std::string& text, const char* charset) {
  const iconv_t converter = iconv_open("UTF-8", charset);
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // Room for four bytes, the longest UTF-8 sequence, per input byte, plus some spare, so a
  // single-byte character set cannot run out of space and one iconv call is enough.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* next = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(converter, &in, &inLeft, &next, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  // iconv lowered outLeft by what it wrote, so the difference is the length of the converted text.
  out.resize(out.size() - outLeft);
  return out;
}

std::string GlyphUtf8(std::uint8_t code) {
  return std::string(EncodeUtf8(Cp866Glyph(code)).View());
}

struct CharsetCase {
  const char* charset;
  std::uint8_t code;
  std::string_view bytes;  // the glyph of `code` in the character set
};

TEST(LocaleCharset, GlyphTablesHoldEachGlyphOrItsStandIn) {
  const CharsetCase cases[] = {
      {"KOI8-R", 0x98, "\xFB"},      // Ш
      {"KOI8-R", 0xA0, "\xC1"},      // а
      {"KOI8-R", 0xF0, "\xB3"},      // Ё
      {"KOI8-R", 205, "\xA0"},       // ═
      {"KOI8-R", 201, "\xA5"},       // ╔
      {"KOI8-R", 252, "N"},          // № is not in KOI8-R
      {"ISO-8859-5", 0x98, "\xC8"},  // Ш
      {"ISO-8859-5", 0xF0, "\xA1"},  // Ё
      {"ISO-8859-5", 252, "\xF0"},   // №
      {"ISO-8859-5", 205, "="},      // no box drawing
      {"ISO-8859-5", 201, "+"},     {"ISO-8859-5", 186, "|"}, {"ISO-8859-5", 0xB1, "#"},  // ▒
      {"IBM866", 0x98, "\x98"},     {"IBM866", 205, "\xCD"},  {"IBM866", 252, "\xFC"},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.charset << " code " << int{c.code});
    const auto table = MakeGlyphTable(c.charset);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ((*table)[c.code], c.bytes);
  }
  for (const char* charset : {"KOI8-R", "ISO-8859-5", "IBM866"}) {
    SCOPED_TRACE(charset);
    const auto table = MakeGlyphTable(charset);
    ASSERT_NE(table, nullptr);
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(code);
      const std::string& glyph = (*table)[static_cast<std::size_t>(code)];
      ASSERT_FALSE(glyph.empty());
      // Bytes below 0x20 would act as control characters on the terminal. The cast matters where
      // char is signed: 0xFB would be negative there and fail the comparison.
      for (const char byte : glyph) EXPECT_GE(static_cast<unsigned char>(byte), 0x20u);
      const std::string shown = ToUtf8(glyph, charset);
      const auto cp866 = static_cast<std::uint8_t>(code);
      EXPECT_TRUE(shown == GlyphUtf8(cp866) || shown == std::string(1, GlyphStandIn(cp866)))
          << shown;
    }
  }
  EXPECT_EQ(MakeGlyphTable("NO-SUCH-CHARSET"), nullptr);
}

TEST(LocaleCharset, KeysInTheCharacterSetBecomeCharacters) {
  struct Case {
    const char* charset;
    std::string_view bytes;
    char32_t character;
  };
  const Case cases[] = {
      {"KOI8-R", "\xFB", U'Ш'},     {"KOI8-R", "\xC1", U'а'},     {"KOI8-R", "\xB3", U'Ё'},
      {"ISO-8859-5", "\xC8", U'Ш'}, {"ISO-8859-5", "\xF1", U'ё'}, {"IBM866", "\x98", U'Ш'},
      {"IBM866", "\xF1", U'ё'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.charset << " byte " << int{static_cast<unsigned char>(c.bytes[0])});
    const auto input = MakeInputCharset(c.charset);
    ASSERT_NE(input, nullptr);
    CharsetResult result;
    // Only the result for the last byte is kept; each case here is a single byte, so that byte
    // must complete a character.
    for (const char byte : c.bytes) result = input->Add(static_cast<unsigned char>(byte));
    EXPECT_EQ(result.step, CharsetStep::kCharacter);
    EXPECT_EQ(static_cast<std::uint32_t>(result.character),
              static_cast<std::uint32_t>(c.character));
  }
  EXPECT_EQ(MakeInputCharset("NO-SUCH-CHARSET"), nullptr);
}

// The renderer writing in KOI8-R: a terminal that decodes KOI8-R shows every cell's
// glyph, or its stand-in where KOI8-R has none.
TEST(LocaleCharset, TheRendererWritesTheScreenInTheCharacterSet) {
  TerminalTraits traits;
  traits.glyphsSingleWidth = true;
  traits.glyphs = MakeGlyphTable("KOI8-R");
  ASSERT_NE(traits.glyphs, nullptr);
  TerminalRenderer renderer(traits);
  ScreenFrame frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Cells are numbered from 0 along the rows, so the codes run through 0 to 255 and start
      // again: row 4, column 17 is index 256, code 0. The colour argument cycles through 7 to 15,
      // and as 9 does not divide 256, a repeated code gets another one: 7 at index 0, 11 at index
      // 256.
      const int index = (row - 1) * kScreenColumns + (column - 1);
      frame.At(row, column) = {static_cast<std::uint8_t>(index % 256), ColourByte(7 + index % 9)};
    }
  }
  std::string bytes;
  renderer.Render(frame, bytes);
  TerminalEmulator terminal({kScreenRows, kScreenColumns});
  // The whole stream can be converted at once, as escape sequences are ASCII, which KOI8-R and
  // UTF-8 encode alike.
  terminal.Feed(ToUtf8(bytes, "KOI8-R"));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
      const std::uint8_t code = frame.At(row, column).code;
      const std::string text = terminal.Cell(row, column).text;
      // A cell for which the emulator holds no text counts as a blank.
      const std::string shown = text.empty() ? std::string(1, ' ') : text;
      ASSERT_TRUE(shown == GlyphUtf8(code) || shown == std::string(1, GlyphStandIn(code))) << shown;
    }
  }
}

}  // namespace
}  // namespace klaviatura
