// The Console: the trainer's 80 x 25 colour text screen, its keyboard polled without
// waiting, and the warning beep. It owns the screen model for the whole run and shows
// it on a Display; keys come from a KeySource; the beep waits for the TunePlayer.
//
//   ClearScreen()                every cell a space in the current colour; cursor 1,1
//   MoveCursor(row, column)      1..25, 1..80, else "Illegal function call"
//   SetColour(foreground)        0..31 (16..31 blink), else "Illegal function call"
//   PrintText(text)              fit rule, then the characters; cursor after the last
//   PrintLine(text)              PrintText, then one line break
//   PrintSpaces(count)           count mod 80 spaces; negative writes nothing
//   PollKey() -> KeyString       at once: "" none waiting, 1 char, or 0 + extended code
//   Beep()                       WaitTuneIdle, then the bell
//   StopTakingKeys()             no more keys: what is typed stays with the system
//
// When the display is brought up to date: the drawing operations only change the
// model. The Console presents it before anything the pupil can observe: PollKey
// presents before it takes a key, so a key is always judged against what the pupil
// sees; Beep presents before the bell (also for control code 7 inside a written
// text). The program presents before a tune waits on the clock, so a hint written
// before a tune shows while the tune plays. A whole screen drawn between two polls
// thus reaches the terminal as one update, and an accepted key as one small one.
#pragma once

#include "base/cp866_text.h"
#include "console/core/display.h"
#include "console/core/key_source.h"
#include "console/core/key_string.h"
#include "console/core/screen_model.h"
#include "sound/core/tune_player.h"

namespace klaviatura {

class Console final : private ScreenClient {
 public:
  Console(Display& display, KeySource& keySource, TunePlayer& player);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void ClearScreen() { screen_.ClearScreen(); }
  void MoveCursor(int row, int column) { screen_.MoveCursor(row, column); }
  void SetColour(int foreground) { screen_.SetColour(foreground); }
  void PrintText(const Cp866Text& text) { screen_.PrintText(text); }
  void PrintLine(const Cp866Text& text) { screen_.PrintLine(text); }
  void PrintSpaces(int count) { screen_.PrintSpaces(count); }

  // Presents, then takes the oldest waiting key: the empty KeyString when none waits.
  KeyString PollKey();
  // Waits until no tune sounds, presents, then sounds the display's bell.
  void Beep() override;

  // The trainer will take no more keys (its farewell has begun): the keyboard stops
  // reading, so that what is typed from now on stays with the system, for whatever
  // reads the terminal after the program. Keys already read and not yet taken are
  // dropped with the program.
  void StopTakingKeys() { keySource_.StopReading(); }

  // Brings the display up to date with the model now.
  void Present();
  const ScreenModel& Screen() const { return screen_; }

 private:
  Display& display_;
  KeySource& keySource_;
  TunePlayer& player_;
  ScreenModel screen_;
};

}  // namespace klaviatura
