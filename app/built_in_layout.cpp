#include "app/built_in_layout.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <chrono>

#include "console/terminal/keyboard_protocol_probe.h"

namespace klaviatura {

namespace {

// A terminal answers in one write; the longest wait is a slow network's round trip.
constexpr std::chrono::milliseconds kProtocolAnswerWait{1000};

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
  const KeyboardProtocolAnswer answer = AskKeyboardProtocol(
      session.InputFd(), [&session](std::string_view bytes) { session.Write(bytes); },
      kProtocolAnswerWait);
  keys->TakeEarlyInput(answer.typedMeanwhile);
  const SwitchKey switchKey = ResolveSwitchKey(asked_, answer.supported);
  layoutSwitch_.SetKey(switchKey);
  indicator_.emplace(session, layoutSwitch_,
                     LayoutIndicatorSetting{answer.supported, IsLinuxConsole(session.InputFd()),
                                            switchKey, session.Traits().glyphs});
  display.SetSurround(&*indicator_);
}

}  // namespace klaviatura
