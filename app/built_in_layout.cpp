#include "app/built_in_layout.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include "console/core/title_stack.h"

namespace klaviatura {

namespace {

// Only a virtual console of Linux answers the keyboard-type request.
bool IsLinuxConsole(int fd) {
  char type = 0;
  return ioctl(fd, KDGKBTYPE, &type) == 0;
}

}  // namespace

BuiltInLayout::BuiltInLayout(std::optional<SwitchKey> asked)
    : asked_(asked), layoutSwitch_(ResolveSwitchKey(asked, false)) {}

void BuiltInLayout::Start(TerminalSession& session, TerminalDisplay& display,
                          TerminalKeySource* keys) {
  if (keys == nullptr || !session.IsTerminal()) return;
  // The session asked at its start whether the terminal speaks the keyboard protocol.
  const bool supported = session.Answers().KeyboardProtocolAnswered();
  const SwitchKey switchKey = ResolveSwitchKey(asked_, supported);
  layoutSwitch_.SetKey(switchKey);
  // The window title only where the user's own title surely comes back at the end.
  const StartReplies& answers = session.Answers();
  indicator_.emplace(
      session, layoutSwitch_,
      LayoutIndicatorSetting{
          supported, IsLinuxConsole(session.InputFd()), switchKey, session.Traits().glyphs,
          KeepsTitleStack(answers.TerminalVersion(), answers.SecondaryAttributes())});
  display.SetSurround(&*indicator_);
}

}  // namespace klaviatura
