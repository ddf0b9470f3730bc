// TerminalDisplay: the Display on a real terminal. Each Present copies the screen
// model, has the renderer work out the difference from what the terminal shows, and
// sends it in one write(). A resize or a continue after a stop (the session's redraw
// request) makes that Present draw everything anew at the terminal's new size. With no
// terminal (the session found none) it does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/core/display.h"
#include "console/core/screen_frame.h"
#include "console/core/terminal_renderer.h"
#include "console/terminal/screen_surround.h"
#include "console/terminal/terminal_session.h"

namespace klaviatura {

class TerminalDisplay final : public Display {
 public:
  // The session must be started and outlive the display.
  explicit TerminalDisplay(TerminalSession& session);

  void Present(const ScreenModel& screen) override;
  void Bell() override;

  // What is drawn beside the screen with each update; none unless set. It must
  // outlive the display.
  void SetSurround(ScreenSurround* surround) { surround_ = surround; }

 private:
  TerminalSession& session_;
  TerminalRenderer renderer_;
  ScreenFrame frame_;
  // What frame_ was copied from, by the model's versions: unchanged rows are not
  // copied again, and an unchanged model with nothing to redraw costs nothing.
  const ScreenModel* copiedModel_ = nullptr;
  std::uint64_t copiedVersion_ = 0;
  std::array<std::uint64_t, kScreenRows> copiedRowVersions_{};
  bool framePresented_ = false;
  std::string output_;
  ScreenSurround* surround_ = nullptr;
  TerminalSize size_;
  bool drawn_ = false;
};

}  // namespace klaviatura
