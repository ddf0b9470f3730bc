/*
 * Checks the pitch and duration arithmetic by direct calls, then checks the reader built on it
 * with whole tune strings. Each reader test hands ReadTune a TuneState to change and a sink that
 * turns every note or rest into a line of text, then compares those lines, the final state or both
 * with what is expected. The expected hertz and units follow from the timing functions, so a
 * change to their rounding shows up in the reader's tables as well.
 */
#include "sound/core/tune_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "sound/core/tune_timing.h"

namespace klaviatura {
namespace {

// What the reader handed on, one line per note or rest, so a row's expectation reads
// like the tune: "N1760/200" is a note of 1760 Hz and 200 units, "R450" a rest.
class NoteLog final : public TuneSink {
 public:
  void Note(std::uint16_t hz, int units, Articulation articulation) override {
    // The last arm takes whatever is neither Normal nor Legato, so a new Articulation value would
    // be logged as staccato until it gets a mark of its own.
    const char mark = articulation == Articulation::Normal   ? 'N'
                      : articulation == Articulation::Legato ? 'L'
                                                             : 'S';
    // The string is started from the character before anything is appended, because adding a char
    // to a number would be integer arithmetic.
    std::string line(1, mark);
    line.append(std::to_string(hz)).append("/").append(std::to_string(units));
    log_.push_back(line);
  }
  void Rest(int units) override {
    std::string line = "R";
    line.append(std::to_string(units));
    log_.push_back(line);
  }
  const std::vector<std::string>& Log() const { return log_; }

 private:
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

// The rows pin the rounding. Octave 3, semitone 5 gives (5588 + 4) >> 3 = 699, and octave 4,
// semitone 11 is exactly 1975.5 before rounding and must go up to 1976. Octave 6 returns the table
// value unshifted.
TEST(ToneOf, TableValuesHalvedAndRoundedPerOctave) {
  struct Row {
    int octave;
    int semitone;
    int hz;
  };
  const Row rows[] = {
      {6, 9, 7040},  {6, 11, 7902}, {2, 9, 440}, {0, 0, 65},  {3, 5, 699},   {4, 8, 1661},
      {4, 10, 1865}, {0, 5, 87},    {0, 2, 73},  {3, 0, 523}, {4, 11, 1976},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "octave " << row.octave << " semitone " << row.semitone);
    EXPECT_EQ(ToneOf(row.octave, row.semitone), row.hz);
  }
}

// Division rounds down at every step: tempo 120 and length 13 give 96000 / 1560 = 61, and a dot
// adds 30 to make 91. At tempo 255 and length 64 the 5 units grow by 2, then 1, then nothing, so
// 40 dots still end at 8.
TEST(UnitsOf, TempoLengthAndDots) {
  struct Row {
    int tempo;
    int length;
    int dots;
    int units;
  };
  const Row
      rows[] =
          {
              {120, 4, 0, 200}, {120, 4, 1, 300}, {120, 4, 2, 350}, {120, 13, 0, 61},
              {120, 13, 1, 91}, {120, 5, 1, 240}, {32, 1, 0, 3000}, {255, 64, 0, 5},
              {255, 64, 40, 8},  // dots stop adding once a half rounds to nothing
          };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "T" << row.tempo << " L" << row.length << " dots " << row.dots);
    EXPECT_EQ(UnitsOf(row.tempo, row.length, row.dots), row.units);
  }
}

// Both parts round down separately, so they need not add up to the whole: 61 units split into 427
// / 8 = 53 and 61 / 8 = 7, one unit short.
TEST(PartsOf, ArticulationsAndTicks) {
  EXPECT_EQ(PartsOf(61, Articulation::Normal).soundingUnits, 53);
  EXPECT_EQ(PartsOf(61, Articulation::Normal).silentUnits, 7);
  EXPECT_EQ(PartsOf(200, Articulation::Staccato).soundingUnits, 150);
  EXPECT_EQ(PartsOf(200, Articulation::Staccato).silentUnits, 50);
  EXPECT_EQ(PartsOf(200, Articulation::Legato).soundingUnits, 200);
  EXPECT_EQ(PartsOf(200, Articulation::Legato).silentUnits, 0);
  EXPECT_EQ(PartsOf(5, Articulation::Normal).silentUnits, 0);  // left out by the player
  // An odd count loses its half tick: 53 + 26 = 79 and 7 + 3 = 10, while 300 converts exactly to
  // 450.
  EXPECT_EQ(TicksOf(53), 79);
  EXPECT_EQ(TicksOf(7), 10);
  EXPECT_EQ(TicksOf(300), 450);
}

TEST(ReadTune, CommandsAndTheirNumbers) {
  struct Row {
    const char* tune;
    Log log;
  };
  // Expectations assume the default state, where A is 7040 >> 2 = 1760 Hz and a quarter note lasts
  // 96000 / 480 = 200 units. Zero is not uniform: A0 keeps the default length, N0 is a rest of
  // that length, and P0 logs nothing even with dots.
  const Row rows[] = {
      // notes, accidentals, per-note length, dots
      {"A", {"N1760/200"}},
      {"a8", {"N1760/100"}},
      {"A0", {"N1760/200"}},
      {"A.", {"N1760/300"}},
      {"A..", {"N1760/350"}},
      {"A8.", {"N1760/150"}},
      {"A-", {"N1661/200"}},
      {"B-", {"N1865/200"}},
      {"C#D+", {"N1109/200", "N1245/200"}},
      {"D-5", {"N1109/160"}},
      {"E-F#G-", {"N1245/200", "N1480/200", "N1480/200"}},
      // numbered notes and rests
      {"N1N84", {"N65/200", "N7902/200"}},
      {"N0", {"R200"}},
      {"N0.", {"R300"}},
      {"P4.", {"R300"}},
      {"P0", {}},
      {"P0..", {}},
      {"P1", {"R800"}},
      // settings
      {"L8A", {"N1760/100"}},
      {"T240A", {"N1760/100"}},
      {"O2A", {"N440/200"}},
      {"<A>>A", {"N880/200", "N3520/200"}},
      {"O0<A", {"N110/200"}},
      {"O6>A", {"N7040/200"}},
      {"MLA MSA MNA", {"L1760/200", "S1760/200", "N1760/200"}},
      // number syntax: signs, blanks anywhere, ";" after the digits, leading zeros
      {"L+8A", {"N1760/100"}},
      {"L--8A", {"N1760/100"}},
      {"T 2\t4 0 A", {"N1760/100"}},
      {"L8;A", {"N1760/100"}},
      {"A8;.", {"N1760/150"}},
      {"A;", {"N1760/200"}},
      {"T00240A", {"N1760/100"}},
      {"  A \t", {"N1760/200"}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tune);
    // State and log are new for each row, since settings outlast a ReadTune call and an L8 would
    // otherwise halve the notes of later rows.
    TuneState state;
    NoteLog log;
    ReadTune(row.tune, state, log);
    EXPECT_EQ(log.Log(), row.log);
  }
}

TEST(ReadTune, SettingsChangeAndCaseDoesNotMatter) {
  TuneState upper;
  TuneState lower;
  NoteLog upperLog;
  NoteLog lowerLog;
  ReadTune("T200L16O2MSMBC#.N13P2", upper, upperLog);
  ReadTune("t200l16o2msmbc#.n13p2", lower, lowerLog);
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(upperLog.Log(), lowerLog.Log());
  // The extra parentheses keep the macro from splitting the braced initializer at its commas. MS
  // and MB set separate fields, so both show in the result.
  EXPECT_EQ(upper, (TuneState{200, 16, 2, Articulation::Staccato, PlayMode::Background}));
  ReadTune("MF", upper, upperLog);
  EXPECT_EQ(upper.mode, PlayMode::Foreground);
}

// O3 in front of a fault shows that an earlier setting survives the error, and a leading A does
// the same for a note already handed on.
TEST(ReadTune, FaultsRaiseIllegalFunctionCallAfterEarlierCommandsTookEffect) {
  struct Row {
    const char* tune;
    Log log;
    TuneState state;
  };
  const TuneState start;
  const TuneState octave3{120, 4, 3, Articulation::Normal, PlayMode::Foreground};
  // A faulty command itself leaves no trace: O3A65 logs no note because its length is refused. The
  // digit limit counts leading zeros and reads across blanks, so T000120 and T12 0000 both fail.
  const Row rows[] = {
      // no command
      {"AX", {"N1760/200"}, start},
      {"A;;", {"N1760/200"}, start},
      {"O3L4.", {}, octave3},
      {"O3#", {}, octave3},
      {"A\x81", {"N1760/200"}, start},
      {"\xC1", {}, start},  // 'A' with the top bit set
      {"A\x7f", {"N1760/200"}, start},
      // required number missing, or out of range
      {"O3L", {}, octave3},
      {"O3LA", {}, octave3},
      {"O3L0", {}, octave3},
      {"O3L65", {}, octave3},
      {"O3O7", {}, octave3},
      {"O3O", {}, octave3},
      {"O3T31", {}, octave3},
      {"O3T256", {}, octave3},
      {"O3T", {}, octave3},
      {"O3T-120", {}, octave3},
      {"O3N85", {}, octave3},
      {"O3N", {}, octave3},
      {"O3P65", {}, octave3},
      {"O3P", {}, octave3},
      {"O3A65", {}, octave3},
      {"O3A--1", {}, octave3},
      // sign at the end, sixth digit
      {"O3L+", {}, octave3},
      {"O3L- ", {}, octave3},
      {"O3A#+", {}, octave3},
      {"O3T000120", {}, octave3},
      {"O3T12 0000", {}, octave3},
      // accidentals that leave the scale
      {"O3AC-", {"N880/200"}, octave3},
      {"O3AF-", {"N880/200"}, octave3},
      {"O3AE#", {"N880/200"}, octave3},
      {"O3AB+", {"N880/200"}, octave3},
      // M without a mode letter
      {"O3M", {}, octave3},
      {"O3MX", {}, octave3},
      {"O3MLM ", {}, {120, 4, 3, Articulation::Legato, PlayMode::Foreground}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tune);
    TuneState state;
    NoteLog log;
    try {
      ReadTune(row.tune, state, log);
      // This records a failure without leaving the test, so the checks below and the remaining
      // rows still run.
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.Message(), kIllegalFunctionCall);
      EXPECT_EQ(error.ModuleName(), kSoundModule.name);
    }
    // State and log are declared outside the try block so that they can be compared after the
    // exception has unwound the reader.
    EXPECT_EQ(log.Log(), row.log);
    EXPECT_EQ(state, row.state);
  }
}

}  // namespace
}  // namespace klaviatura
