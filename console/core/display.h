// What the screen model is shown on: a terminal in the program, nothing in tests that
// read the model itself. The Console presents the model before anything that the
// pupil can observe (a key poll, a wait for a tune, the bell), so a display may turn
// many operations into one update.
#pragma once

namespace klaviatura {

class ScreenModel;

class Display {
 public:
  virtual ~Display() = default;
  // Bring what the display shows up to date with the model.
  virtual void Present(const ScreenModel& screen) = 0;
  // Sound the display's bell (BEL). The screen and the cursor do not change.
  virtual void Bell() = 0;
};

class NoDisplay final : public Display {
 public:
  void Present(const ScreenModel&) override {}
  void Bell() override {}
};

}  // namespace klaviatura
