/*
 * Feeds terminal answers mixed with typed keys to StartReplies and checks what it recognised and
 * which bytes it left for the keyboard. The tables vary where the input is split, where keys fall
 * and when bytes arrive, since an answer may be cut at any byte and must still be found. Other
 * tests check that GiveUp releases a half-finished answer and that the queries are sent in a fixed
 * order. Each case uses a new StartReplies, because a completed one treats further input as keys.
 */
#include "console/core/start_replies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klaviatura {
namespace {

TEST(StartReplies, TheModeStateAndTheEndOfTheAnswers) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool complete;
    std::optional<int> state;
    // True for the states 1 and 3 alone; 0 and 2 are answers too, but say that the mode was not
    // on.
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
    // One byte at a time, so a candidate has to survive between calls. In the case with two ESCs,
    // the second shows that the first was a key, and only the first is left over.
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
  // Chunks of 1 and 5 bytes cut the answers at different places, and the last size passes them
  // whole; the result must not depend on it.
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
    // 'a' comes before the first answer, 'b' between two of them, and 'z' after the attributes
    // that end the answers.
    EXPECT_EQ(replies.OtherBytes(), "abz");
  }
}

// Asked for the keyboard protocol's flags: a flags answer before the attributes' means
// the terminal speaks it, the attributes alone that it does not.
TEST(StartReplies, TheKeyboardProtocolsFlagsBeforeTheAttributes) {
  struct Case {
    const char* name;
    std::vector<std::string_view> chunks;
    bool complete;
    bool speaksIt;
    std::string_view other;
  };
  const Case cases[] = {
      {"flags, then attributes", {"\x1b[?0u\x1b[?62;22c"}, true, true, ""},
      {"attributes alone", {"\x1b[?62;22c"}, true, false, ""},
      {"the Linux console's attributes", {"\x1b[?6c"}, true, false, ""},
      {"nothing yet", {}, false, false, ""},
      {"flags alone: the end is still to come", {"\x1b[?31u"}, false, true, ""},
      {"answers split anywhere", {"\x1b", "[", "?1", "5u\x1b[?", "1;2", "c"}, true, true, ""},
      {"keys typed before and between", {"ab\x1b[?0uc", "d\x1b[?62c"}, true, true, "abcd"},
      {"keys after the end are kept", {"\x1b[?62cxy", "z"}, true, false, "xyz"},
      {"an arrow key is no answer", {"\x1b[A\x1b[?62c"}, true, false, "\x1b[A"},
      {"an unfinished start waits", {"q\x1b["}, false, false, "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReplies replies;
    for (const std::string_view chunk : c.chunks) replies.Add(chunk);
    EXPECT_EQ(replies.Complete(), c.complete);
    EXPECT_EQ(replies.KeyboardProtocolAnswered(), c.speaksIt);
    // In the last case ESC [ is still held as a possible answer, so only "q" has been given out.
    EXPECT_EQ(replies.OtherBytes(), c.other);
  }
}

// Bytes that arrived `ms` milliseconds into the clock.
TimedBytes At(std::string bytes, int ms) {
  return {std::move(bytes), ArrivalTime{std::chrono::milliseconds(ms)}};
}

// Keys keep the time they arrived, also a byte held back as the possible start of an
// answer: an Esc typed alone and a key a while later stay two keys, not Alt with it.
TEST(StartReplies, KeysKeepTheirArrival) {
  struct Case {
    const char* name;
    std::vector<TimedBytes> arrivals;
    // Ends the wait after the last bytes. Without it a held ESC would stay pending and be missing
    // from the kept runs.
    bool giveUp;
    std::vector<TimedBytes> kept;
  };
  const Case cases[] = {
      {"an Esc, then a key", {At("\x1b", 10), At("x", 110)}, false, {At("\x1b", 10), At("x", 110)}},
      {"Esc and a key together", {At("\x1bx", 10)}, false, {At("\x1bx", 10)}},
      {"keys around the answers",
       {At("a\x1b[?1036;2", 10), At("$y", 11), At("b\x1b[?64c", 30), At("z", 40)},
       false,
       {At("a", 10), At("b", 30), At("z", 40)}},
      {"an Esc held until the wait is over", {At("k\x1b", 10)}, true, {At("k\x1b", 10)}},
      {"an Esc, then a sequence that is no answer",
       {At("\x1b", 10), At("\x1b[A", 50)},
       false,
       {At("\x1b", 10), At("\x1b[A", 50)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReplies replies;
    // For an ESC at 10 and "x" at 110, the ESC is held until "x" rules out an answer. It is then
    // kept with its own time, 10, not that of the byte that released it, which gives two runs. An
    // answer split over two arrivals leaves no run at all.
    for (const TimedBytes& arrival : c.arrivals) replies.Arrive(arrival.bytes, arrival.arrival);
    if (c.giveUp) replies.GiveUp();
    EXPECT_EQ(replies.OtherArrivals(), c.kept);
  }
}

TEST(StartReplies, WhatWasCutShortIsKeysOnceTheWaitIsOver) {
  // Each of these is the beginning of a possible answer, so nothing may be given out before
  // GiveUp.
  for (const std::string_view cut : {"\x1b", "\x1b[", "\x1b[?10", "\x1bP>|XTe"}) {
    StartReplies replies;
    replies.Add(cut);
    EXPECT_EQ(replies.OtherBytes(), "");
    replies.GiveUp();
    EXPECT_EQ(replies.OtherBytes(), cut);
  }
}

TEST(StartReplies, TheQueriesAskedForAreAskedInTheOrderTheirAnswersCome) {
  // Without optional questions the built string must equal the constant in the header; the two are
  // written separately and have to be kept in step.
  EXPECT_EQ(StartQueries({}), kStartQueries);
  EXPECT_EQ(StartQueries({true, true}), "\x1b[?1036$p\x1b[?u\x1b[>0q\x1b[>c\x1b[c");
}

}  // namespace
}  // namespace klaviatura
