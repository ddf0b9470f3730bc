/*
 * Checks that text bound for the terminal cannot act on it, and that a lost write is noticed. A
 * table of strings goes through EscapeControlCharacters and each result is compared byte for byte.
 * The second test points stdout at one device that refuses data and then at one that accepts it.
 */
#include "app/command_line_output.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace klaviatura {
namespace {

TEST(CommandLineOutput, ControlCharactersAreEscaped) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view shown;
  };
  // Some literals are cut in two because a hex escape takes every hex digit after it: \x9b
  // followed directly by 2J would be read as \x9b2. A typed backslash comes out doubled, so a
  // typed \x41 cannot be mistaken for an escaped byte.
  const Case cases[] = {
      {"plain", "--halp", "--halp"},
      {"UTF-8 letters stay", "--урок", "--урок"},
      {"escape sequence", "\x1b[2J--x", "\\x1B[2J--x"},
      {"line end and tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
      {"delete", "a\x7f", "a\\x7F"},
      {"C1 in UTF-8 (CSI)",
       "a\xc2\x9b"
       "2J",
       "a\\xC2\\x9B2J"},
      {"C1 alone",
       "a\x9b"
       "2J",
       "a\\x9B2J"},
      {"not UTF-8", "\xff\xc3", "\\xFF\\xC3"},
      {"backslash", "a\\x41", "a\\\\x41"},
      {"NBSP is not a control",
       "a\xc2\xa0"
       "b",
       "a\xc2\xa0"
       "b"},
      // What would turn a row of a table round or hide in a name: each byte shown.
      {"right-to-left override",
       "ab\xe2\x80\xae"
       "cd",
       "ab\\xE2\\x80\\xAEcd"},
      {"left-to-right isolate and its end", "\xe2\x81\xa6x\xe2\x81\xa9",
       "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
      {"right-to-left mark", "a\xe2\x80\x8f", "a\\xE2\\x80\\x8F"},
      {"Arabic letter mark", "a\xd8\x9c", "a\\xD8\\x9C"},
      {"zero-width space",
       "a\xe2\x80\x8b"
       "b",
       "a\\xE2\\x80\\x8Bb"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       "a\\xE2\\x80\\xA8b"},
      {"byte-order mark",
       "\xef\xbb\xbf"
       "a",
       "\\xEF\\xBB\\xBFa"},
      {"dash, euro sign and a four-byte letter stay", "\xe2\x80\x94\xe2\x82\xac\xf0\x9d\x90\x80",
       "\xe2\x80\x94\xe2\x82\xac\xf0\x9d\x90\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EscapeControlCharacters(c.text), c.shown);
  }
}

TEST(CommandLineOutput, AFailedWriteIsTold) {
  // Writes to /dev/full fail with "no space left", which a buffered stream learns only when it is
  // flushed.
  ASSERT_NE(std::freopen("/dev/full", "w", stdout), nullptr);
  EXPECT_FALSE(WriteStandardOutput("klaviatura 1.0.0\n", "version"));
  // freopen also clears the stream's error flag, so the earlier failure does not carry over.
  ASSERT_NE(std::freopen("/dev/null", "w", stdout), nullptr);
  EXPECT_TRUE(WriteStandardOutput("klaviatura 1.0.0\n", "version"));
}

}  // namespace
}  // namespace klaviatura
