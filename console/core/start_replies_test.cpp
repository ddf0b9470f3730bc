#include "console/core/start_replies.h"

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

// All the questions in one round trip, answered in chunks of any size, with keys
// typed among the answers.
TEST(StartReplies, EveryAnswerOfTheOneRoundTrip) {
  const std::string_view answers =
      "a\x1b[?1036;1$y\x1b[?31u\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0cb\x1b[?64;1;2cz";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, answers.size()}) {
    SCOPED_TRACE(chunk);
    StartReplies replies;
    for (std::size_t at = 0; at < answers.size(); at += chunk)
      replies.Add(answers.substr(at, chunk));
    EXPECT_TRUE(replies.Complete());
    EXPECT_TRUE(replies.MetaSendsEscapeWasSet());
    EXPECT_TRUE(replies.KeyboardProtocolAnswered());
    EXPECT_EQ(replies.TerminalVersion(), "XTerm(379)");
    EXPECT_EQ(replies.SecondaryAttributes(), "41;379;0");
    EXPECT_EQ(replies.OtherBytes(), "abz");
  }
}

TEST(StartReplies, WhatWasCutShortIsKeysOnceTheWaitIsOver) {
  for (const std::string_view cut : {"\x1b", "\x1b[", "\x1b[?10", "\x1bP>|XTe"}) {
    StartReplies replies;
    replies.Add(cut);
    EXPECT_EQ(replies.OtherBytes(), "");
    replies.GiveUp();
    EXPECT_EQ(replies.OtherBytes(), cut);
  }
}

TEST(StartReplies, TheQueriesAskedForAreAskedInTheOrderTheirAnswersCome) {
  EXPECT_EQ(StartQueries({}), kStartQueries);
  EXPECT_EQ(StartQueries({true, true}), "\x1b[?1036$p\x1b[?u\x1b[>0q\x1b[>c\x1b[c");
}

}  // namespace
}  // namespace klaviatura
