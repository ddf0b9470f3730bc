// Who keeps a title stack, from what the terminal says of itself at start: each
// terminal's answers as measured, and the answers that decide nothing.
#include "console/core/title_stack.h"

#include <gtest/gtest.h>

#include "console/core/start_replies.h"

namespace klaviatura {
namespace {

TEST(TitleStack, TheTerminalsAnswersDecide) {
  struct Case {
    const char* name;
    std::string_view answers;  // as the terminal sends them to the start questions
    bool keeps;
  };
  const Case cases[] = {
      {"xterm", "\x1b[?1036;2$y\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2c", true},
      {"xterm without XTVERSION", "\x1b[?1036;2$y\x1b[>41;379;0c\x1b[?64;1;2c", true},
      {"kitty", "\x1b[?0u\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;26c\x1b[?62;c", true},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", true},
      {"VTE", "\x1b[?1036;0$y\x1b[>65;7000;1c\x1b[?65;1;9c", true},
      {"Konsole", "\x1b[>1;115;0c\x1b[?62;1;4c", false},
      {"Konsole naming itself", "\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c\x1b[?62c", false},
      {"rxvt-unicode", "\x1b[>85;95;0c\x1b[?1;2c", false},
      {"GNU screen", "\x1b[>83;40900;0c\x1b[?1;2c", false},
      {"st: the primary attributes only", "\x1b[?6c", false},
      {"libvterm", "\x1b[>0;100;0c\x1b[?1;2c", false},
      {"a terminal that answers nothing", "", false},
      {"a malformed DA2", "\x1b[>41x;1c\x1b[?1c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartReplies replies;
    replies.Add(c.answers);
    replies.GiveUp();
    EXPECT_EQ(KeepsTitleStack(replies.TerminalVersion(), replies.SecondaryAttributes()), c.keeps);
  }
}

TEST(TitleStack, EveryRowSaysWhy) {
  for (const TitleStackRow& row : kTitleStackRows) {
    EXPECT_FALSE(row.reason.empty());
    EXPECT_NE(row.versionPrefix.empty(), row.secondaryKind < 0);
  }
}

}  // namespace
}  // namespace klaviatura
