// A program under measurement, as the peer benchmark drives it in a pseudo-terminal:
// how to start it, how to tell that its first full screen is up, how to bring it to
// an exercise that waits for typed characters, and which key is right or wrong next.
// Each subject keeps its own idea of where the pupil stands in the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/pty/pty_process.h"

namespace klaviatura {

enum class KeyVerdict { Right, Wrong };

class Subject {
 public:
  virtual ~Subject() = default;
  virtual std::string Name() const = 0;
  virtual PtyOptions Options() const = 0;
  // Whether the first full screen the program draws is on the terminal.
  virtual bool FirstScreenShown(const TerminalEmulator& screen) const = 0;
  // From the first screen to an exercise waiting for its first typed character.
  virtual bool EnterExercise(PtyProcess& process) = 0;
  // The key to type next for a right or a wrong character; may first move on to the
  // next line or exercise (without measuring that) when the current one is done.
  virtual std::string NextKey(PtyProcess& process, KeyVerdict verdict) = 0;
  // Called once the program has answered the key NextKey gave.
  virtual void KeyTyped(KeyVerdict verdict) = 0;
  // After a key: waits until the program has finished answering it (a tune it plays,
  // a redraw) so that the next key meets a program that is polling again.
  virtual bool SettleAfter(PtyProcess& process, KeyVerdict verdict) = 0;

  // A wrong key that brings a hint (shown, then taken away again) where the program
  // has one, for the character expected next; empty where it has none or the next
  // character brings none. Counted as a wrong key (KeyTyped).
  virtual std::string HintKey(PtyProcess& /*process*/) { return {}; }
  // Whether the hint a hint key brings is on the screen.
  virtual bool HintShown(const TerminalEmulator& /*screen*/) const { return false; }
  // After a hint key: waits until the hint has come and gone again.
  virtual bool SettleAfterHint(PtyProcess& /*process*/) { return true; }
};

std::unique_ptr<Subject> MakeKlaviaturaSubject(const std::string& program,
                                               const std::vector<std::string>& environment);
// gtypist with `options` on a drill of its own script (written into `folder`), in
// `environment` (the terminal type).
std::unique_ptr<Subject> MakeGtypistSubject(const std::string& folder, const std::string& program,
                                            const std::vector<std::string>& options,
                                            const std::vector<std::string>& environment = {});

// The character in `text` at character index `index` (UTF-8), or empty past its end.
std::string Utf8CharacterAt(const std::string& text, std::size_t index);
std::size_t Utf8Length(const std::string& text);

}  // namespace klaviatura
