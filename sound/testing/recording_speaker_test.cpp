#include "sound/testing/recording_speaker.h"

#include <gtest/gtest.h>

namespace klaviatura {
namespace {

TEST(RecordingSpeaker, TonesHeardAfterGapsSilentSpansAndCuts) {
  RecordingSpeaker speaker;
  speaker.BeginRun(10);
  speaker.Sound(10, 5, 440);
  speaker.Sound(15, 3, 0);
  speaker.Sound(18, 4, 0);  // silence next to silence: no change
  speaker.Sound(22, 5, 880);
  speaker.Sound(27, 5, 880);   // the same tone again: no change
  speaker.Sound(40, 10, 220);  // after a stretch with no sound at all
  speaker.Sound(50, 10, 330);
  speaker.Cut(45);  // shortens the 220 and drops the 330
  EXPECT_EQ(speaker.ToneChanges(),
            (std::vector<ToneChange>{{10, 440}, {15, 0}, {22, 880}, {32, 0}, {40, 220}, {45, 0}}));
  struct Row {
    Tick tick;
    std::uint16_t hz;
  };
  const Row rows[] = {{9, 0},    {10, 440}, {14, 440}, {15, 0}, {22, 880},
                      {31, 880}, {32, 0},   {44, 220}, {45, 0}, {55, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tick);
    EXPECT_EQ(speaker.ToneAt(row.tick), row.hz);
  }
  EXPECT_EQ(speaker.Spans().size(), 6u);
  EXPECT_EQ(speaker.Events().size(), 9u);
  EXPECT_EQ(speaker.Events().back(), (RecordedEvent{RecordedEventKind::Cut, 45}));
}

}  // namespace
}  // namespace klaviatura
