/*
 * Replays the trainer's rules on a private copy of the exercise list and compares the running
 * program with the result. At each poll BeforeKey checks the state left by the previous key, and
 * only then does KeyGiven move the model on, before the program itself has seen the new key. The
 * program must therefore catch up with the model by its next poll. Screen, flow and the two
 * tallies are read through references, so they must outlive the oracle. Every mismatch ends in
 * Fail, which throws.
 */
#include "trainer/fuzz/trainer_oracle.h"

#include <sstream>

#include "base/cp866_literal.h"
#include "console/core/screen_dump.h"

namespace klaviatura::testing {
namespace {

// ExpectText compares these byte by byte with cell codes, so they have to be code page 866 bytes,
// one per screen column.
constexpr auto kTitle = "Эта программа предназначена для тренировки учащихся по теме :"_cp866;
constexpr auto kPausePrompt = "Для продолжения нажмите ПРОБЕЛ"_cp866;
constexpr auto kHeading = "Введите данное слово или предложение в память компьютера :"_cp866;
constexpr auto kRemark = "Господи,как же медленно Вы печатаете."_cp866;
constexpr auto kMenuQuestion = "Продолжим тренировку ?"_cp866;
constexpr auto kMenuYes = "1. Да"_cp866;
constexpr auto kMenuNo = "2. Нет"_cp866;
constexpr auto kMenuInstruction = "нажмите соответствующую ЦИФРУ"_cp866;
constexpr auto kFarewell = "До свидания."_cp866;

constexpr int kCreditCodes = 13;
constexpr int kErrorLimit = 5;
constexpr int kEscape = 27;
constexpr int kEnter = 13;
constexpr int kDarkGrey = 8;
constexpr int kWhite = 15;
constexpr int kYellow = 14;

// The length test keeps a two-code extended key from passing for a plain one.
bool IsKey(const KeyString& key, int code) { return key.Length() == 1 && key.FirstCode() == code; }

// Prints codes in decimal, so unprintable keys stay readable: ESC gives [27], an empty key [].
std::string Describe(const KeyString& key) {
  std::ostringstream text;
  text << '[';
  for (int i = 0; i < key.Length(); ++i) text << (i ? " " : "") << key.CodeAt(i);
  text << ']';
  return text.str();
}

}  // namespace

TrainerOracle::TrainerOracle(const ScreenModel& screen, const ProgramFlow& flow,
                             const int& bellCount, const std::int64_t& clickCount)
    : screen_(screen), flow_(flow), bellCount_(bellCount), clickCount_(clickCount) {
  // The numbers at the head of the list are read off first, because BeforeKey compares list
  // positions from the title screen on.
  for (int i = 0; i < kCreditCodes; ++i) list_.readNextNumber();
}

void TrainerOracle::Fail(const std::string& what) const {
  // Indexed by the value of Phase, so the names must stay in the order of that enum.
  const char* phases[] = {"title", "exercise", "completed", "group end", "menu", "farewell"};
  std::ostringstream message;
  message << what << "\nphase " << phases[static_cast<int>(phase_)] << ", typed " << typed_
          << " of " << target_.Length() << ", errorCount " << errorCount_ << ", extraKeyCount "
          << extraKeyCount_ << ", last key " << Describe(lastKey_) << ", key number "
          << counts_.keys << '\n'
          << DumpScreen(screen_).Format();
  throw OracleViolation(message.str());
}

// Both read a row's cells once, as a span: the checks run on every poll, in the
// fuzzer's instrumented build too, where a bounds-checked read per cell would cost
// more than the trainer itself.
void TrainerOracle::ExpectText(int row, int column, std::string_view bytes, int colour,
                               const char* what) const {
  const std::span<const Cell, kScreenColumns> cells = screen_.Row(row);
  // Rows and columns count from 1 as on the screen, the span from 0. The text must end within the
  // row.
  const auto first = static_cast<std::size_t>(column - 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const Cell& cell = cells[first + i];
    // The cast matters where char is signed: Cyrillic bytes would be negative and never equal a
    // cell code. Only the low four colour bits count, so 0x1E passes as 14.
    if (cell.code != static_cast<unsigned char>(bytes[i]) || (cell.colour & 0x0F) != colour) {
      std::ostringstream message;
      message << what << ": row " << row << " column " << column + static_cast<int>(i)
              << " shows code " << int{cell.code} << " in colour " << int{cell.colour};
      Fail(message.str());
    }
  }
}

void TrainerOracle::ExpectBlank(int row, int fromColumn, int toColumn, const char* what) const {
  const std::span<const Cell, kScreenColumns> cells = screen_.Row(row);
  for (int column = fromColumn; column <= toColumn; ++column) {
    // Only the code is compared, so a blank may have any colour. Both end columns are included,
    // and a start beyond the end checks nothing, as for a 60-character target, whose blank part
    // would run from 70 to 69.
    if (cells[static_cast<std::size_t>(column - 1)].code != ' ') {
      std::ostringstream message;
      message << what << ": row " << row << " column " << column << " is not blank";
      Fail(message.str());
    }
  }
}

void TrainerOracle::CheckExercise() const {
  const std::string_view target = target_.Bytes();
  const auto typed = static_cast<std::size_t>(typed_);
  ExpectText(3, 10, kHeading, 12, "heading");
  // With 5 of 12 characters typed, columns 10 to 14 must be dark grey, 15 to 21 white and 22 to 69
  // blank.
  ExpectText(6, 10, target.substr(0, typed), kDarkGrey, "typed part of the target line");
  ExpectText(6, 10 + typed_, target.substr(typed), kWhite, "rest of the target line");
  ExpectBlank(6, 10 + target_.Length(), 69, "after the target line");
  ExpectText(11, 10, target.substr(0, typed), kWhite, "command buffer");
  ExpectBlank(11, 10 + typed_, 69, "after the command buffer");
  ExpectBlank(19, 1, 71, "hint row");
  ExpectBlank(20, 7, 70, "message row");
  // Both frames' corners and the middle rule; the fill is drawn by the same loops.
  for (const int top : {8, 14}) {
    // The upper frame takes rows 8, 10 and 12 around the command buffer on row 11, the lower one
    // rows 14, 16 and 18 around the memory panel on row 17. Column 39 is midway between the sides
    // at 6 and 72.
    const int colour = top == 8 ? 10 : 12;
    ExpectText(top, 6, "\xC9", colour, "frame");
    ExpectText(top, 72, "\xBB", colour, "frame");
    ExpectText(top + 2, 6, "\xC7", colour, "frame");
    ExpectText(top + 2, 72, "\xB6", colour, "frame");
    ExpectText(top + 4, 6, "\xC8", colour, "frame");
    ExpectText(top + 4, 72, "\xBC", colour, "frame");
    ExpectText(top, 39, "\xCD", colour, "frame");
    ExpectText(top + 2, 39, "\xC4", colour, "frame");
  }
}

void TrainerOracle::BeforeKey() const {
  if (bellCount_ != counts_.bells) {
    std::ostringstream message;
    message << "bells: the display rang " << bellCount_ << ", expected " << counts_.bells;
    Fail(message.str());
  }
  if (clickCount_ != counts_.errors) {
    std::ostringstream message;
    message << "error clicks: " << clickCount_ << " sounded for " << counts_.errors << " errors";
    Fail(message.str());
  }
  // The bookkeeping is compared before the screen, so a miscount is reported even when the picture
  // looks right.
  const RunCounters& counters = flow_.Counters();
  if (counters.errorCount != errorCount_ || counters.extraKeyCount != extraKeyCount_) {
    std::ostringstream message;
    message << "counters: errorCount " << counters.errorCount << ", extraKeyCount "
            << counters.extraKeyCount;
    Fail(message.str());
  }
  if (flow_.Cursor().Position() != list_.Position()) {
    std::ostringstream message;
    message << "list cursor at " << flow_.Cursor().Position() << ", expected " << list_.Position();
    Fail(message.str());
  }
  switch (phase_) {
    case Phase::Title:
      ExpectText(9, 10, kTitle, 7, "title");
      ExpectText(20, 20, kPausePrompt, kYellow, "pause prompt");
      break;
    case Phase::Exercise:
      CheckExercise();
      if (judged_ && errorCount_ >= kErrorLimit) Fail("errorCount reached the limit");
      break;
    case Phase::Completed:
      ExpectText(3, 10, kHeading, 12, "heading");
      ExpectText(6, 10, target_.Bytes(), kDarkGrey, "typed target line");
      ExpectBlank(11, 10, 69, "emptied command buffer");
      ExpectText(17, 10, target_.Bytes(), kWhite, "memory panel");
      ExpectText(20, 20, kPausePrompt, kYellow, "pause prompt");
      break;
    case Phase::GroupEnd:
      ExpectText(13, 16, kRemark, 13, "group-end remark");
      ExpectText(20, 20, kPausePrompt, kYellow, "pause prompt");
      // Row 3 carries the exercise heading, so a blank one shows that the exercise screen has
      // gone.
      ExpectBlank(3, 1, 80, "cleared screen");
      break;
    case Phase::Menu:
      ExpectText(10, 27, kMenuQuestion, kYellow, "menu question");
      ExpectText(12, 33, kMenuYes, kYellow, "menu answer 1");
      ExpectText(13, 33, kMenuNo, kYellow, "menu answer 2");
      ExpectText(15, 24, kMenuInstruction, kYellow, "menu instruction");
      break;
    case Phase::Farewell:
      Fail("a key poll after the farewell");
  }
}

void TrainerOracle::AfterFarewell() const {
  // The model gets here only by ESC outside the menu or by "2" in it, so a return for another
  // reason is caught.
  if (phase_ != Phase::Farewell) Fail("Run returned without a farewell");
  ExpectText(12, 32, kFarewell, kYellow, "farewell");
  if (screen_.CursorRow() != 13 || screen_.CursorColumn() != 1) Fail("cursor after the farewell");
}

KeyString TrainerOracle::ExpectedCharacter() const {
  if (phase_ != Phase::Exercise || typed_ >= target_.Length()) return {};
  return Cp866Text::FromCode(target_.CodeAt(typed_));
}

KeyString TrainerOracle::RightKey() const {
  switch (phase_) {
    case Phase::Exercise:
      return typed_ < target_.Length() ? ExpectedCharacter() : Cp866Text::FromCode(kEnter);
    case Phase::Menu:
      return Cp866Text("1");
    default:
      return Cp866Text(" ");
  }
}

// errorCount_ is left alone here: errors carry over, so three in one exercise and two in the next
// cause a restart.
void TrainerOracle::ReadNextItem() {
  const Cp866Text item = list_.readNextText();
  if (item == Cp866Text("Q")) {
    phase_ = Phase::GroupEnd;
    ++counts_.groupEnds;
  } else if (item == Cp866Text("Q1")) {
    // The leading numbers are not skipped again, so the next pass begins with them as exercises.
    // No remark is shown at the list's end, the menu follows directly.
    list_.restart();
    phase_ = Phase::Menu;
    ++counts_.listRestarts;
    ++counts_.menus;
  } else {
    phase_ = Phase::Exercise;
    target_ = item;
    typed_ = 0;
    judged_ = false;
    ++counts_.exercisesStarted;
  }
}

void TrainerOracle::Beep() { ++counts_.bells; }

void TrainerOracle::CountError() {
  ++counts_.errors;
  // The fifth error takes the count from 4 to 5 and at once back to 0, and the same target starts
  // afresh. counts_.errors keeps growing, since it is matched against the total of clicks.
  if (++errorCount_ >= kErrorLimit) {
    errorCount_ = 0;
    typed_ = 0;
    ++counts_.restarts;
  }
}

void TrainerOracle::JudgeExerciseKey(const KeyString& key) {
  judged_ = true;
  if (IsKey(key, kEscape)) {
    phase_ = Phase::Farewell;
  } else if (IsKey(key, kEnter)) {
    // Cleared by Enter whether or not the text is complete.
    extraKeyCount_ = 0;
    if (typed_ == target_.Length()) {
      phase_ = Phase::Completed;
      ++counts_.exercisesCompleted;
    } else {
      CountError();
    }
  } else if (typed_ == target_.Length()) {
    ++extraKeyCount_;
  } else if (key == ExpectedCharacter()) {
    ++typed_;
  } else {
    CountError();
  }
}

void TrainerOracle::KeyGiven(const KeyString& key) {
  ++counts_.keys;
  // Kept for the message of Fail, which is usually raised at the poll after this key.
  lastKey_ = key;
  const bool space = key == Cp866Text(" ");
  switch (phase_) {
    case Phase::Title:
    case Phase::Completed:
    case Phase::GroupEnd:
      if (IsKey(key, kEscape)) {
        phase_ = Phase::Farewell;
      } else if (!space) {
        Beep();
      } else if (phase_ == Phase::GroupEnd) {
        // The list is not read yet: the next item is taken only when the menu is answered with
        // "1".
        phase_ = Phase::Menu;
        ++counts_.menus;
      } else {
        ReadNextItem();
      }
      break;
    case Phase::Exercise:
      JudgeExerciseKey(key);
      break;
    // ESC has no special meaning here and rings the bell like other wrong keys.
    case Phase::Menu:
      if (key == Cp866Text("1")) {
        ReadNextItem();
      } else if (key == Cp866Text("2")) {
        phase_ = Phase::Farewell;
      } else {
        Beep();
      }
      break;
    case Phase::Farewell:
      break;
  }
}

}  // namespace klaviatura::testing
