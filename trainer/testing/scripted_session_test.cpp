// The scripted session's own rules, which every scripted test relies on: when keys
// arrive, when a capture is taken, and how a session ends.
#include "trainer/testing/scripted_session.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace klaviatura::testing {
namespace {

TEST(ScriptedSession, KeysArriveAtTheirTicksAndWaitInOrder) {
  ScriptedSession session;
  session.Press('a', 500);
  session.Press('b', 200);  // earlier than the key before it: typed with it
  session.Press('c', 900);
  std::vector<KeyString> polled;
  std::vector<Tick> ticks;
  const SessionEnd end = session.Run([&](Console& console, TunePlayer&) {
    for (;;) {
      polled.push_back(console.PollKey());
      ticks.push_back(session.Clock().Now());
    }
  });
  EXPECT_EQ(end, SessionEnd::InputExhausted);
  // An empty poll moves the clock on to the next key; the poll after it takes the key.
  EXPECT_EQ(polled, (std::vector<KeyString>{Cp866Text(), Cp866Text("a"), Cp866Text("b"),
                                            Cp866Text(), Cp866Text("c")}));
  EXPECT_EQ(ticks, (std::vector<Tick>{500, 500, 500, 900, 900}));
  EXPECT_EQ(session.Keys().EmptyPolls(), 2u);
}

TEST(ScriptedSession, ACaptureShowsTheEndOfItsTick) {
  ScriptedSession session;
  session.Press('x', 5000);
  for (const Tick tick : {68, 69, 100'000}) session.CaptureAtTick(tick);
  session.Run([&](Console& console, TunePlayer& player) {
    console.PrintText(Cp866Text("before"));
    player.PlayTune("L15N6N3");  // the error click from tick 1: returns at tick 1 + 68
    console.PrintText(Cp866Text(" after"));
    console.PollKey();
    console.PollKey();
    console.PrintText(Cp866Text(" end"));
    console.PollKey();
  });
  EXPECT_EQ(session.ScreenAtTick(68).glyphs[0].substr(0, 12), U"before      ");
  EXPECT_EQ(session.ScreenAtTick(69).glyphs[0].substr(0, 12), U"before after")
      << "what tick 69 did";
  EXPECT_EQ(session.ScreenAtTick(100'000), session.Screen()) << "past the end: the final screen";
  EXPECT_EQ(session.Clock().Now(), 5000);
  EXPECT_THROW(static_cast<void>(session.ScreenAtTick(1)), std::out_of_range) << "never asked for";
}

}  // namespace
}  // namespace klaviatura::testing
