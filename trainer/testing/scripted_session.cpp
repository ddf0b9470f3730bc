/*
 * Connects the key source, the clock and the console so that pictures are taken while the program
 * under test runs. Requests leave empty slots in the maps, and the hooks on keys and ticks fill
 * them.
 */
#include "trainer/testing/scripted_session.h"

namespace klaviatura::testing {

ScriptedSession::ScriptedSession() {
  keys_.SetBeforeTake([this](std::size_t index) {
    const auto wanted = beforeKey_.find(index);
    if (wanted != beforeKey_.end()) wanted->second = DumpScreen(console_.Screen());
    if (recording_) Record();
  });
}

void ScriptedSession::Record() {
  ScreenDump screen = DumpScreen(console_.Screen());
  // Compares with the latest screen only, so a screen that comes back after a different one is
  // kept again.
  if (recorded_.empty() || recorded_.back() != screen) recorded_.push_back(std::move(screen));
}

std::size_t ScriptedSession::Press(const KeyString& key, Tick arrival) {
  return keys_.Press(key, arrival);
}

std::size_t ScriptedSession::Press(int code, Tick arrival) {
  return keys_.Press(Cp866Text::FromCode(code), arrival);
}

std::size_t ScriptedSession::Type(const Cp866Text& text, Tick arrival) {
  // Read before any key is added; for an empty text it is the index the next key will get.
  const std::size_t first = keys_.ScriptLength();
  for (int i = 0; i < text.Length(); ++i) keys_.Press(Cp866Text::FromCode(text.CodeAt(i)), arrival);
  return first;
}

std::size_t ScriptedSession::Type(std::string_view cp866Bytes, Tick arrival) {
  return Type(Cp866Text(cp866Bytes), arrival);
}

void ScriptedSession::CaptureAtTick(Tick tick) {
  atTick_[tick];
  clock_.CaptureAt(tick, [this, tick] { atTick_[tick] = DumpScreen(console_.Screen()); });
}

// Creating the empty entry is the request itself: the key hook fills only entries it finds.
void ScriptedSession::CaptureBeforeKey(std::size_t keyIndex) { beforeKey_[keyIndex]; }

void ScriptedSession::RecordEveryScreen() {
  recording_ = true;
  clock_.SetAtEveryWait([this] { Record(); });
}

SessionEnd ScriptedSession::Run(const std::function<void(Console&, TunePlayer&)>& program) {
  SessionEnd end = SessionEnd::Returned;
  try {
    program(console_, player_);
  } catch (const InputExhausted&) {
    end = SessionEnd::InputExhausted;
  }
  // Runs after either kind of end, so captures still pending get the final screen.
  clock_.Finish();
  if (recording_) Record();
  return end;
}

std::optional<ExerciseResult> ScriptedSession::RunExercise(const Cp866Text& targetText) {
  std::optional<ExerciseResult> result;
  Run([&](Console& console, TunePlayer& player) {
    result = TypingExercise(console, player, counters_, targetText);
  });
  return result;
}

std::optional<ExerciseResult> ScriptedSession::RunExercise(std::string_view cp866Bytes) {
  return RunExercise(Cp866Text(cp866Bytes));
}

}  // namespace klaviatura::testing
