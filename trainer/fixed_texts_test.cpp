// The placed texts of screen_layout.h on the screens the program really draws: each
// stands at its place in its colour on a screen the pupil sees, fits the room the
// layout gives it, and a text that is taken away again lies inside the span that is
// blanked after it. With them, the texts' own shape: length, where the double quotes
// stand in the texts built around them, no control codes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp866_literal.h"
#include "console/core/key_string.h"
#include "exercises/exercise_list.h"
#include "trainer/program_flow.h"
#include "trainer/screen_layout.h"
#include "trainer/testing/screen_pictures.h"
#include "trainer/testing/scripted_session.h"

namespace klaviatura {
namespace {

using testing::Glyphs;
using testing::ScriptedSession;

constexpr int kEnter = 13;
constexpr int kSpace = 32;

// A short run of the program that brings a placed text on the screen.
enum class Scene {
  Workspace,      // an exercise before its first key
  WrongAlphabet,  // a Latin letter where a Russian one is expected
  MissingSpace,   // a letter where the blank is expected
  WeakEnter,      // one key after the whole text
  StrongEnter,    // three keys after the whole text
  Premature,      // Enter before the whole text
  Repeat,         // five errors
  Program,        // the title, the first group, the remark, the menu, answer 2
};

std::vector<ScreenDump> ScreensOf(Scene scene) {
  ScriptedSession session;
  session.RecordEveryScreen();
  Cp866Text target("ab");
  switch (scene) {
    case Scene::Workspace:
      break;
    case Scene::WrongAlphabet:
      target = Cp866Text("Шк"_cp866);
      session.Type("W");
      break;
    case Scene::MissingSpace:
      target = Cp866Text("a b");
      session.Type("ax");
      break;
    case Scene::WeakEnter:
      session.Type("abx");
      break;
    case Scene::StrongEnter:
      session.Type("abxxx");
      break;
    case Scene::Premature:
      session.Press(kEnter);
      break;
    case Scene::Repeat:
      for (int i = 0; i < RunCounters::kErrorLimit; ++i) session.Press(ExtendedKey(80));
      break;
    case Scene::Program: {
      session.Press(kSpace);
      const auto list = ExerciseList();
      for (std::size_t i = 13; list[i] != kGroupEndMarker; ++i) {
        session.Type(list[i]);
        session.Press(kEnter);
        session.Press(kSpace);
      }
      session.Press(kSpace);
      session.Press('2');
      session.Run([](Console& console, TunePlayer& player) { ProgramFlow(console, player).Run(); });
      return session.RecordedScreens();
    }
  }
  session.RunExercise(target);
  return session.RecordedScreens();
}

bool Shows(const ScreenDump& screen, const PlacedText& placed, int colour) {
  ScreenDump withText = screen;
  withText.Put(placed.place.row, placed.place.column, Glyphs(placed.text), colour);
  return withText == screen;
}

bool IsBlank(const ScreenDump& screen, const BlankedSpan& span) {
  const std::u32string& row = screen.glyphs[static_cast<std::size_t>(span.row - 1)];
  const auto width = static_cast<std::size_t>(span.width);
  return row.substr(static_cast<std::size_t>(span.column - 1), width) ==
         std::u32string(width, U' ');
}

TEST(FixedTexts, EachStandsWhereTheLayoutPutsItOnTheScreensTheProgramDraws) {
  using namespace screen_layout;
  constexpr int kScreenEnd = 80;
  constexpr int kInsideFrame = kFrameRight - 1;
  constexpr int kHintEnd = kHintBlank.column + kHintBlank.width - 1;
  constexpr BlankedSpan kMessageBlank = kPrematureEnterBlank;
  constexpr int kMessageEnd = kMessageBlank.column + kMessageBlank.width - 1;
  struct Case {
    const char* name;
    PlacedText placed;
    Scene scene;
    int length;
    std::vector<int> quotesAt;  // 0-based
    int lastColumnAllowed;      // the text must end at or before it
    // The span that takes it away again: blank on the scene's last screen.
    std::optional<BlankedSpan> blankedBy = std::nullopt;
    // The colour it shows in where the place has none of its own.
    std::optional<int> currentColour = std::nullopt;
  };
  const Case cases[] = {
      // The workspace.
      {"heading", kHeading, Scene::Workspace, 58, {}, kScreenEnd},
      {"escape key", kEscapeKey, Scene::Workspace, 5, {}, kEscapeLegend.place.column - 1},
      {"escape legend", kEscapeLegend, Scene::Workspace, 18, {}, kScreenEnd},
      {"command buffer title", kCommandBufferTitle, Scene::Workspace, 24, {}, kInsideFrame},
      {"memory title", kMemoryTitle, Scene::Workspace, 33, {}, kInsideFrame},
      // Hints, each blanked after its tune.
      {"wrong alphabet", kWrongAlphabetHint, Scene::WrongAlphabet, 43, {}, kHintEnd, kHintBlank},
      {"missing space", kMissingSpaceHint, Scene::MissingSpace, 34, {24, 33}, kHintEnd, kHintBlank},
      {"weak Enter", kWeakEnterHint, Scene::WeakEnter, 63, {}, kHintEnd, kHintBlank},
      {"strong Enter", kStrongEnterHint, Scene::StrongEnter, 41, {20, 28}, kHintEnd, kHintBlank},
      // Messages.
      {"premature", kPrematureEnterMessage, Scene::Premature, 63, {}, kMessageEnd, kMessageBlank},
      {"repeat", kRepeatMessage, Scene::Repeat, 19, {}, kScreenEnd},
      // The program's screens.
      {"title", kTitle, Scene::Program, 61, {}, kScreenEnd, {}, 7},
      {"topic", kTopic, Scene::Program, 45, {0, 44}, kScreenEnd},
      {"author label", kAuthorLabel, Scene::Program, 5, {}, kAuthorCreditLine.place.column - 1},
      {"author credit", kAuthorCreditLine, Scene::Program, 13, {}, kScreenEnd},
      {"maker credit", kMakerCreditLine, Scene::Program, 28, {}, kScreenEnd},
      {"pause prompt", kPausePrompt, Scene::Program, 30, {}, kScreenEnd},
      {"group-end remark", kGroupEndRemark, Scene::Program, 37, {}, kScreenEnd},
      {"menu question", kMenuQuestion, Scene::Program, 22, {}, kScreenEnd, {}, 14},
      {"menu answer 1", kMenuAnswerYes, Scene::Program, 5, {}, kScreenEnd, {}, 14},
      {"menu answer 2", kMenuAnswerNo, Scene::Program, 6, {}, kScreenEnd, {}, 14},
      {"menu instruction", kMenuInstruction, Scene::Program, 29, {}, kScreenEnd, {}, 14},
      {"farewell", kFarewell, Scene::Program, 12, {}, kScreenEnd},
  };
  std::map<Scene, std::vector<ScreenDump>> screens;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string_view text = row.placed.text;
    const ScreenPlace& place = row.placed.place;
    EXPECT_EQ(static_cast<int>(text.size()), row.length);
    std::vector<int> quotes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto code = static_cast<unsigned char>(text[i]);
      EXPECT_GE(code, 32) << "no control codes in a fixed text";
      if (code == '"') quotes.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(quotes, row.quotesAt);
    EXPECT_LE(place.column + static_cast<int>(text.size()) - 1, row.lastColumnAllowed);
    EXPECT_EQ(place.colour == kCurrentColour, row.currentColour.has_value())
        << "a colour from the screen before only where the place has none";

    if (!screens.contains(row.scene)) screens[row.scene] = ScreensOf(row.scene);
    const std::vector<ScreenDump>& shown = screens[row.scene];
    const int colour = row.currentColour.value_or(place.colour);
    bool found = false;
    for (const ScreenDump& screen : shown) found = found || Shows(screen, row.placed, colour);
    EXPECT_TRUE(found) << "on none of the " << shown.size() << " screens shown, the last:\n"
                       << ::testing::PrintToString(shown.back());
    if (row.blankedBy) {
      EXPECT_EQ(row.blankedBy->row, place.row);
      EXPECT_LE(row.blankedBy->column, place.column);
      EXPECT_TRUE(IsBlank(shown.back(), *row.blankedBy)) << ::testing::PrintToString(shown.back());
    }
  }
}

}  // namespace
}  // namespace klaviatura
