// klaviatura as the benchmark drives it: SPACE at the title, the intro tune, then the
// exercises in list order, typed from what row 6 shows.
#include <string_view>
#include <thread>

#include "bench/peer/subject.h"

namespace klaviatura {
namespace {

constexpr std::string_view kPausePrompt = "Для продолжения нажмите ПРОБЕЛ";
constexpr std::string_view kHeading = "Введите данное слово";
constexpr std::string_view kGroupRemark = "Господи,как же медленно";
constexpr std::string_view kMenuQuestion = "Продолжим тренировку ?";
constexpr std::string_view kRepeatMessage = "Прийдётся повторить";
// A digit is wrong for every letter and never brings a hint (it is neither a Latin
// letter for a Russian one nor a Russian letter for a Latin one).
constexpr std::string_view kWrongKey = "7";
constexpr int kErrorLimit = 5;
constexpr Milliseconds kQuiet{30};
constexpr int kHintRow = 19;

bool Shows(const TerminalEmulator& screen, int row, std::string_view text) {
  return screen.RowText(row).find(text) != std::string::npos;
}

// The workspace of an exercise that waits for its first key: heading, no prompt over
// it, nothing typed yet.
bool FreshExercise(const TerminalEmulator& screen) {
  return Shows(screen, 3, kHeading) && !Shows(screen, 20, kPausePrompt) &&
         screen.RowText(11).find_first_not_of(" ║", 0) == std::string::npos &&
         screen.RowText(6).size() > 9;
}

class KlaviaturaSubject final : public Subject {
 public:
  KlaviaturaSubject(std::string program, std::vector<std::string> environment)
      : program_(std::move(program)), environment_(std::move(environment)) {}

  std::string Name() const override { return "klaviatura"; }
  PtyOptions Options() const override { return PtyOptions{{program_}, {}, environment_}; }

  bool FirstScreenShown(const TerminalEmulator& screen) const override {
    return Shows(screen, 20, kPausePrompt);
  }

  bool EnterExercise(PtyProcess& process) override {
    return Type(process, " ") && AwaitFreshExercise(process);
  }

  std::string NextKey(PtyProcess& process, KeyVerdict verdict) override {
    for (;;) {
      std::string expected = Utf8CharacterAt(target_, typed_);
      if (expected.empty()) {
        if (!NextExercise(process)) return {};
        continue;
      }
      if (verdict == KeyVerdict::Right) return expected;
      if (expected != " ") return std::string(expected == kWrongKey ? "8" : kWrongKey);
      // A wrong key for a blank would bring the missing-space hint: type the blank.
      if (!Type(process, " ")) return {};
      ++typed_;
    }
  }

  void KeyTyped(KeyVerdict verdict) override {
    if (verdict == KeyVerdict::Right) {
      ++typed_;
    } else if (++errorCount_ >= kErrorLimit) {
      errorCount_ = 0;
      typed_ = 0;
    }
  }

  // A Latin letter where a Russian one is expected: the wrong-alphabet hint on row 19.
  std::string HintKey(PtyProcess& process) override {
    const std::string expected = NextKey(process, KeyVerdict::Right);
    if (expected.size() != 2) return {};  // not a Russian letter
    return "q";
  }

  bool HintShown(const TerminalEmulator& screen) const override {
    return !screen.RowText(kHintRow).empty();
  }

  bool SettleAfterHint(PtyProcess& process) override {
    // The hint shows while the warning tune plays, then its row is blanked.
    if (!process.ReadUntil([&] { return HintShown(process.Screen()); })) return false;
    if (!process.ReadUntil([&] { return process.Screen().RowText(kHintRow).empty(); })) {
      return false;
    }
    return SettleAfter(process, KeyVerdict::Wrong);
  }

  bool SettleAfter(PtyProcess& process, KeyVerdict verdict) override {
    if (verdict == KeyVerdict::Right) return true;
    // The error click plays before the program polls again; on the fifth error the
    // repeat message stands while the repeat tune plays, then the workspace returns.
    std::this_thread::sleep_for(Milliseconds{250});
    process.ReadUntilQuiet(kQuiet);
    if (Shows(process.Screen(), 20, kRepeatMessage)) {
      const bool redrawn = process.ReadUntil([&] {
        return !Shows(process.Screen(), 20, kRepeatMessage) && FreshExercise(process.Screen());
      });
      if (!redrawn) return false;
      process.ReadUntilQuiet(kQuiet);
    }
    return true;
  }

 private:
  bool Type(PtyProcess& process, std::string_view keys) {
    const bool written = process.Write(keys);
    process.ReadUntilQuiet(kQuiet);
    return written;
  }

  bool AwaitFreshExercise(PtyProcess& process) {
    if (!process.ReadUntil([&] { return FreshExercise(process.Screen()); })) return false;
    process.ReadUntilQuiet(kQuiet);
    target_.clear();
    for (int column = 10; column <= 69; ++column) {
      const std::string text = process.Screen().Cell(6, column).text;
      target_ += text.empty() ? std::string(" ") : text;
    }
    while (!target_.empty() && target_.back() == ' ') target_.pop_back();
    typed_ = 0;
    return true;
  }

  // Enter, then through the pause prompt, a group end and the menu to the next
  // exercise.
  bool NextExercise(PtyProcess& process) {
    const auto answered = [&](std::string_view keys, auto shown) {
      const std::size_t before = process.Output().size();
      return process.Write(keys) && process.ReadUntil([&] {
        return process.Output().size() > before && shown(process.Screen());
      });
    };
    if (!answered("\r", [](const TerminalEmulator& s) { return Shows(s, 20, kPausePrompt); })) {
      return false;
    }
    const auto afterSpace = [](const TerminalEmulator& s) {
      return FreshExercise(s) || Shows(s, 13, kGroupRemark) || Shows(s, 10, kMenuQuestion);
    };
    if (!answered(" ", afterSpace)) return false;
    if (Shows(process.Screen(), 13, kGroupRemark) &&
        !answered(" ", [](const TerminalEmulator& s) { return Shows(s, 10, kMenuQuestion); })) {
      return false;
    }
    if (Shows(process.Screen(), 10, kMenuQuestion) && !process.Write("1")) return false;
    return AwaitFreshExercise(process);
  }

  std::string program_;
  std::vector<std::string> environment_;
  std::string target_;
  std::size_t typed_ = 0;
  int errorCount_ = 0;
};

}  // namespace

std::unique_ptr<Subject> MakeKlaviaturaSubject(const std::string& program,
                                               const std::vector<std::string>& environment) {
  return std::make_unique<KlaviaturaSubject>(program, environment);
}

}  // namespace klaviatura
