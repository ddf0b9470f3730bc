/*
 * Runs a table of byte streams through StartReplies, a fresh one for each case because its state
 * builds up over the bytes. Each stream goes in one byte at a time, so a sequence has to be
 * recognised across separate Add calls. All four getters are checked only after the last byte.
 */
#include "console/terminal/start_replies.h"

#include <gtest/gtest.h>

namespace klaviatura {
namespace {

TEST(StartReplies, TheModeStateAndTheEndOfTheAnswers) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool complete;
    std::optional<int> state;
    bool wasSet;
    std::string_view other;
  };
  // In the lone ESC case the second ESC shows that the first began no answer: the first goes to
  // the other bytes, the second opens the report.
  const Case cases[] = {
      {"set", "\x1b[?1036;1$y\x1b[?64;1;2c", true, 1, true, ""},
      {"reset", "\x1b[?1036;2$y\x1b[?1;2c", true, 2, false, ""},
      {"permanently set", "\x1b[?1036;3$y\x1b[?6c", true, 3, true, ""},
      {"not recognised", "\x1b[?1036;0$y\x1b[?1;2c", true, 0, false, ""},
      {"no mode report, only the attributes", "\x1b[?62;22c", true, std::nullopt, false, ""},
      {"another mode's report is no answer to ours", "\x1b[?2004;1$y\x1b[?1c", true, std::nullopt,
       false, ""},
      {"not yet whole", "\x1b[?1036;1$y\x1b[?64;1", false, 1, true, ""},
      {"keys typed around the answers are kept in order", "a\x1b[?1036;1$yb\x1b[A\x1b[?1;2cz", true,
       1, true, "ab\x1b[Az"},
      {"a lone ESC before the answers", "\x1b\x1b[?1036;2$y\x1b[?1c", true, 2, false, "\x1b"},
      {"bytes after the end are keys", "\x1b[?1c\x1b[?1036;1$y", true, std::nullopt, false,
       "\x1b[?1036;1$y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReplies replies;
    for (char byte : c.bytes) replies.Add(byte);
    EXPECT_EQ(replies.Complete(), c.complete);
    EXPECT_EQ(replies.MetaSendsEscapeState(), c.state);
    EXPECT_EQ(replies.MetaSendsEscapeWasSet(), c.wasSet);
    EXPECT_EQ(replies.OtherBytes(), c.other);
  }
}

}  // namespace
}  // namespace klaviatura
