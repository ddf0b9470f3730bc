#include "console/terminal/terminfo.h"

#include <gtest/gtest.h>

namespace klaviatura {
namespace {

TEST(Terminfo, LooksUpTheTerminfoDatabase) {
  const TerminfoEntry xterm = LookUpTerminfo("xterm-256color");
  ASSERT_TRUE(xterm.found);
  EXPECT_EQ(xterm.colours, 256);
  EXPECT_EQ(xterm.autowrapOff, "\x1b[?7l");
  EXPECT_TRUE(xterm.cursorAddressing);
  EXPECT_TRUE(xterm.backColourErase);
  // screen (and tmux, which uses its entry) erases in the terminal's own background.
  const TerminfoEntry screen = LookUpTerminfo("screen");
  ASSERT_TRUE(screen.found);
  EXPECT_FALSE(screen.backColourErase);
  const TerminfoEntry dumb = LookUpTerminfo("dumb");
  ASSERT_TRUE(dumb.found);
  EXPECT_FALSE(dumb.cursorAddressing);
  EXPECT_FALSE(LookUpTerminfo("no-such-terminal").found);
  EXPECT_FALSE(LookUpTerminfo("").found);
}

}  // namespace
}  // namespace klaviatura
