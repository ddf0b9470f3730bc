/*
 * Parses a music string from left to right, one command at a time, and turns it into changed
 * settings and calls on a sink. Setting commands write straight into the caller's TuneState, which
 * therefore carries over from one string to the next, while notes and rests are worked out from
 * the settings in force at that moment and handed on at once. Number reading is shared by the
 * commands, each of which applies its own range. A fault raises an error in mid-string, without
 * undoing earlier commands.
 */
#include "sound/core/tune_reader.h"

#include <optional>

#include "base/fatal_error.h"
#include "sound/core/tune_timing.h"

namespace klaviatura {
namespace {

// Leading zeros count too. The largest value is 99999, so the arithmetic cannot overflow an int.
constexpr int kMaxDigits = 5;
constexpr int kMaxLength = 64;
constexpr int kMaxNoteNumber = 84;
constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char UpperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Semitone of a note letter within its octave, C being 0.
int SemitoneOf(char upperLetter) {
  switch (upperLetter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    // Callers must pass only A to G in upper case; any other character would quietly become 11.
    default:
      return 11;  // 'B'
  }
}

class TuneReader {
 public:
  TuneReader(std::string_view tune, TuneState& state, TuneSink& sink)
      : tune_(tune), state_(state), sink_(sink) {}

  void ReadAll() {
    while (!AtEnd()) ReadCommand();
  }

 private:
  // Spaces and tabs count for nothing wherever they stand, even inside a number, so
  // every look at the next character skips them first.
  bool AtEnd() {
    while (position_ < tune_.size() && (tune_[position_] == ' ' || tune_[position_] == '\t')) {
      ++position_;
    }
    return position_ >= tune_.size();
  }
  // Peek and Take check no bounds and skip no blanks, so AtEnd must have just returned false.
  char Peek() const { return tune_[position_]; }
  char Take() { return tune_[position_++]; }

  void ReadCommand() {
    const char command = UpperOf(Take());
    switch (command) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
        ReadLetterNote(command);
        return;
      case 'N':
        ReadNumberedNote();
        return;
      case 'P':
        ReadRest();
        return;
      case 'L':
        // The range check raises before the assignment, so a bad number leaves the old setting in
        // place.
        state_.defaultLength = RequiredNumber(1, kMaxLength);
        return;
      case 'O':
        state_.octave = RequiredNumber(0, kHighestOctave);
        return;
      case 'T':
        state_.tempo = RequiredNumber(kMinTempo, kMaxTempo);
        return;
      case '<':
        // Stepping past either end of the octave range is ignored, whereas O with a number out of
        // range is an error.
        if (state_.octave > 0) --state_.octave;
        return;
      case '>':
        if (state_.octave < kHighestOctave) ++state_.octave;
        return;
      case 'M':
        ReadMode();
        return;
      default:
        RaiseIllegalFunctionCall(kSoundModule);
    }
  }

  void ReadLetterNote(char letter) {
    int semitone = SemitoneOf(letter);
    // The first sign after the letter is an accidental, never part of the length: "C-8" is refused
    // as C flat, and "D-8" is D flat with length 8.
    if (!AtEnd() && (Peek() == '#' || Peek() == '+')) {
      Take();
      // B sharp and E sharp would leave the octave's own scale of letters.
      if (letter == 'B' || letter == 'E') RaiseIllegalFunctionCall(kSoundModule);
      ++semitone;
    } else if (!AtEnd() && Peek() == '-') {
      Take();
      if (letter == 'C' || letter == 'F') RaiseIllegalFunctionCall(kSoundModule);
      --semitone;
    }
    // A missing length and 0 both select the default length, so "C", "C0" and "C." all use it.
    const int length = OptionalNumber().value_or(0);
    if (length < 0 || length > kMaxLength) RaiseIllegalFunctionCall(kSoundModule);
    const int dots = ReadDots();
    const int units = UnitsOf(state_.tempo, length == 0 ? state_.defaultLength : length, dots);
    sink_.Note(ToneOf(state_.octave, semitone), units, state_.articulation);
  }

  void ReadNumberedNote() {
    const int number = RequiredNumber(0, kMaxNoteNumber);
    const int units = UnitsOf(state_.tempo, state_.defaultLength, ReadDots());
    if (number == 0) {
      sink_.Rest(units);
      return;
    }
    // Number 1 is the lowest note, octave 0 semitone 0; 84 gives index 83, which is octave 6,
    // semitone 11.
    const int index = number - 1;
    sink_.Note(ToneOf(index / kSemitonesPerOctave, index % kSemitonesPerOctave), units,
               state_.articulation);
  }

  void ReadRest() {
    const int length = RequiredNumber(0, kMaxLength);
    // Dots are consumed even for P0, which queues nothing; left unread, they would be taken for a
    // faulty command.
    const int dots = ReadDots();
    if (length > 0) sink_.Rest(UnitsOf(state_.tempo, length, dots));
  }

  void ReadMode() {
    if (AtEnd()) RaiseIllegalFunctionCall(kSoundModule);
    switch (UpperOf(Take())) {
      case 'N':
        state_.articulation = Articulation::Normal;
        return;
      case 'L':
        state_.articulation = Articulation::Legato;
        return;
      case 'S':
        state_.articulation = Articulation::Staccato;
        return;
      case 'F':
        state_.mode = PlayMode::Foreground;
        return;
      case 'B':
        state_.mode = PlayMode::Background;
        return;
      default:
        RaiseIllegalFunctionCall(kSoundModule);
    }
  }

  int ReadDots() {
    int dots = 0;
    while (!AtEnd() && Peek() == '.') {
      Take();
      ++dots;
    }
    return dots;
  }

  int RequiredNumber(int lowest, int highest) {
    const std::optional<int> number = OptionalNumber();
    if (!number || *number < lowest || *number > highest) {
      RaiseIllegalFunctionCall(kSoundModule);
    }
    return *number;
  }

  // Missing when a letter or the end of the string follows; otherwise signs, then up
  // to five digits (none gives 0), then one ";" that is skipped.
  std::optional<int> OptionalNumber() {
    // Any other character, even a command such as ">", yields 0 and stays unread: "O>" sets octave
    // 0, then steps up to 1.
    if (AtEnd() || IsLetter(Peek())) return std::nullopt;
    int sign = 1;
    // Signs multiply, so "--5" is 5. The end check keeps the next Peek within the string and also
    // skips blanks.
    while (Peek() == '+' || Peek() == '-') {
      if (Take() == '-') sign = -sign;
      if (AtEnd()) RaiseIllegalFunctionCall(kSoundModule);
    }
    int value = 0;
    int digits = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      if (digits == kMaxDigits) RaiseIllegalFunctionCall(kSoundModule);
      value = value * 10 + (Take() - '0');
      ++digits;
    }
    if (!AtEnd() && Peek() == ';') Take();
    return sign * value;
  }

  std::string_view tune_;
  std::size_t position_ = 0;
  TuneState& state_;
  TuneSink& sink_;
};

}  // namespace

void ReadTune(std::string_view tune, TuneState& state, TuneSink& sink) {
  TuneReader(tune, state, sink).ReadAll();
}

}  // namespace klaviatura
