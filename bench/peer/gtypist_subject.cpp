// Debian's gtypist as the benchmark's peer: a drill of its own script, typed line by
// line (each line confirmed with Enter). A wrong key is marked and the drill moves on
// past it, so every key, right or wrong, advances the place in the line.
#include <fstream>

#include "bench/peer/subject.h"

namespace klaviatura {
namespace {

// The lines hold only ASCII and no digits, so one byte is one key and "7" is wrong at every place.
constexpr const char* kDrillLines[] = {
    "the quick brown fox jumps over the lazy dog and then runs far away",
    "pack my box with five dozen liquor jugs before the sun goes down",
    "how vexingly quick daft zebras jump when the wind blows from north",
    "sphinx of black quartz judge my vow and keep the old oak door shut",
    "the five boxing wizards jump quickly across the long dusty valley",
    "jackdaws love my big sphinx of quartz and the grey hens in the yard",
    "waltz bad nymph for quick jigs vex and then rest under the tall elm",
    "glib jocks quiz nymph to vex dwarf while the band plays all night",
    "a wizard's job is to vex chumps quickly in fog and in the cold rain",
    "we promptly judged antique ivory buckles for the next prize and won",
};
constexpr Milliseconds kQuiet{30};

class GtypistSubject final : public Subject {
 public:
  GtypistSubject(std::string script, std::string program, std::vector<std::string> options,
                 std::string name, std::vector<std::string> environment)
      : script_(std::move(script)),
        program_(std::move(program)),
        options_(std::move(options)),
        name_(std::move(name)),
        environment_(std::move(environment)) {}

  std::string Name() const override { return name_; }
  PtyOptions Options() const override {
    std::vector<std::string> arguments{program_};
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    arguments.push_back(script_);
    return PtyOptions{arguments, {}, environment_};
  }

  bool FirstScreenShown(const TerminalEmulator& screen) const override {
    line_ = 0;
    column_ = 0;
    return screen.RowText(4) == kDrillLines[0] &&
           screen.RowText(25).find("Drill") != std::string::npos;
  }

  // The script opens straight into the drill, so the first screen is already the exercise.
  bool EnterExercise(PtyProcess&) override { return true; }

  // An empty string tells the caller that the drill has run out or a write failed.
  std::string NextKey(PtyProcess& process, KeyVerdict verdict) override {
    const std::string line = kDrillLines[line_];
    // The first line has 66 characters: after 66 keys column_ is 66, and the next call sends Enter
    // before it picks a key. The caller notes the output size only after this returns, so the
    // redraw is not charged to that key.
    if (column_ >= line.size()) {
      // The line is done: Enter, unmeasured, and on to the next one.
      if (!process.Write("\r")) return {};
      process.ReadUntilQuiet(kQuiet);
      column_ = 0;
      if (++line_ == std::size(kDrillLines)) return {};
    }
    if (verdict == KeyVerdict::Wrong) return "7";
    // Indexed afresh because line still holds the finished line after an Enter.
    return std::string(1, kDrillLines[line_][column_]);
  }

  void KeyTyped(KeyVerdict) override { ++column_; }
  bool SettleAfter(PtyProcess&, KeyVerdict) override { return true; }

 private:
  std::string script_;
  std::string program_;
  std::vector<std::string> options_;
  std::string name_;
  std::vector<std::string> environment_;
  // A new process starts the drill again (FirstScreenShown).
  mutable std::size_t line_ = 0;
  mutable std::size_t column_ = 0;
};

}  // namespace

std::unique_ptr<Subject> MakeGtypistSubject(const std::string& folder, const std::string& program,
                                            const std::vector<std::string>& options,
                                            const std::vector<std::string>& environment) {
  const std::string script = folder + "/peer_drill.typ";
  std::ofstream file(script);
  file << "*:START\nD:" << kDrillLines[0] << '\n';
  for (std::size_t i = 1; i < std::size(kDrillLines); ++i) file << " :" << kDrillLines[i] << '\n';
  std::string name = "gtypist";
  for (const auto& option : options) name += " " + option;
  return std::make_unique<GtypistSubject>(script, program, options, name, environment);
}

}  // namespace klaviatura
