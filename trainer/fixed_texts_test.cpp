// The fixed texts: their lengths, where the double quotes stand in the texts built
// around them, and that each fits the place the screen gives it (a hint must lie
// within the 71 columns that are blanked after it, a message within its 64).
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "trainer/exercise_texts.h"
#include "trainer/program_texts.h"

namespace klaviatura {
namespace {

TEST(FixedTexts, LengthsQuotesAndPlaces) {
  struct Case {
    const char* name;
    std::string_view text;
    int length;                  // -1: not stated
    std::vector<int> quotesAt;   // 0-based
    int column;
    int lastColumnAllowed;       // the text must end at or before it
  };
  using namespace exercise_texts;
  using namespace program_texts;
  const Case cases[] = {
      // Hints on row 19, blanked over columns 1..71.
      {"wrong alphabet", kWrongAlphabetHint, 43, {}, 17, 71},
      {"missing space", kMissingSpaceHint, 34, {24, 33}, 21, 71},
      {"weak Enter hint", kWeakEnterHint, 63, {}, 9, 71},
      {"strong Enter hint", kStrongEnterHint, 41, {20, 28}, 21, 71},
      // Messages on row 20: the premature Enter is blanked over columns 7..70.
      {"premature Enter", kPrematureEnterMessage, 63, {}, 7, 70},
      {"repeat", kRepeatMessage, 19, {}, 25, 80},
      // Titles inside the frames (columns 7..71).
      {"command buffer title", kCommandBufferTitle, 24, {}, 25, 71},
      {"memory title", kMemoryTitle, 33, {}, 21, 71},
      {"heading", kHeading, -1, {}, 10, 80},
      {"escape key", kEscapeKey, 5, {}, 6, 11},
      {"escape legend", kEscapeLegend, 18, {}, 12, 80},
      // The program's screens.
      {"title", kTitle, 61, {}, 10, 80},
      {"topic", kTopic, 45, {0, 44}, 19, 80},
      {"author label", kAuthorLabel, 5, {}, 55, 60},
      {"group-end remark", kGroupEndRemark, 37, {}, 16, 80},
      {"pause prompt", kPausePrompt, 30, {}, 20, 80},
      {"menu question", kMenuQuestion, 22, {}, 27, 80},
      {"menu answer 1", kMenuAnswerYes, 5, {}, 33, 80},
      {"menu answer 2", kMenuAnswerNo, 6, {}, 33, 80},
      {"menu instruction", kMenuInstruction, 29, {}, 24, 80},
      {"farewell", program_texts::kFarewell, 12, {}, 32, 80},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    if (row.length >= 0) {
      EXPECT_EQ(static_cast<int>(row.text.size()), row.length);
    }
    std::vector<int> quotes;
    for (std::size_t i = 0; i < row.text.size(); ++i) {
      const auto code = static_cast<unsigned char>(row.text[i]);
      EXPECT_GE(code, 32) << "no control codes in a fixed text";
      if (code == 34) quotes.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(quotes, row.quotesAt);
    EXPECT_LE(row.column + static_cast<int>(row.text.size()) - 1, row.lastColumnAllowed);
  }
}

}  // namespace
}  // namespace klaviatura
