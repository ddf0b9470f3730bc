// The layout switch behind the decoder, fed what terminals send: the switch key toggles
// and is never delivered, the Russian state maps keys by their place, Cyrillic passes.
#include "console/core/layout_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "console/core/key_collector.h"
#include "console/core/key_decoder.h"
#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

using namespace std::chrono_literals;

// The keys the trainer receives for the bytes, as a UTF-8-free readable string of
// their characters (extended keys as '#').
std::u32string Delivered(LayoutSwitch& layoutSwitch, const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<DecodedKey> decoded = decoder.FeedDecoded(bytes, KeyTime{});
  if (std::optional<KeyTime> deadline = decoder.Deadline()) {
    for (DecodedKey& key : decoder.ExpireDecoded(*deadline)) decoded.push_back(key);
  }
  std::u32string delivered;
  for (const DecodedKey& key : decoded) {
    std::optional<KeyString> given = layoutSwitch.Filter(key);
    if (!given) continue;
    EXPECT_TRUE(IsValidKeyString(*given));
    delivered +=
        given->Length() == 2 ? U'#' : Cp866ToUnicode(static_cast<std::uint8_t>(given->FirstCode()));
  }
  return delivered;
}

constexpr const char* kF9 = "\x1b[20~";

struct SwitchCase {
  const char* name;
  SwitchKey switchKey;
  std::string bytes;
  std::u32string delivered;
  Layout after;
};

TEST(LayoutSwitch, Sessions) {
  const SwitchKey ctrlL{SwitchKey::Kind::kCtrlLetter, 'L'};
  const SwitchCase cases[] = {
      {"Latin at start: keys pass", kFunctionSwitchKey, "Hello, [w]!", U"Hello, [w]!",
       Layout::kLatin},
      {"F9 toggles and is not delivered", kFunctionSwitchKey, std::string(kF9) + "ghbdtn",
       U"привет", Layout::kRussian},
      {"F9 twice is Latin again", kFunctionSwitchKey, std::string(kF9) + "q" + kF9 + "q", U"йq",
       Layout::kLatin},
      {"F9 in the Linux console's form", kFunctionSwitchKey, "\x1b[20~Z", U"Я", Layout::kRussian},
      {"Shift+F9 is another key", kFunctionSwitchKey, "\x1b[20;2~q", U"#q", Layout::kLatin},
      {"Ctrl+L as the switch key", ctrlL,
       "\x0c"
       "Cnjk",
       U"Стол", Layout::kRussian},
      {"Ctrl+L in the protocol's form", ctrlL, "\x1b[108;5uq", U"й", Layout::kRussian},
      {"the digit row's symbols", kFunctionSwitchKey, std::string(kF9) + "@#$^&/?`~", U"\"№;:?.,ёЁ",
       Layout::kRussian},
      {"Cyrillic passes in the Latin state", kFunctionSwitchKey, "мир", U"мир", Layout::kLatin},
      {"Cyrillic passes in the Russian state", kFunctionSwitchKey, std::string(kF9) + "мир", U"мир",
       Layout::kRussian},
      {"control and extended keys pass", kFunctionSwitchKey, std::string(kF9) + "\r\t\x1b[A \x03",
       U"\r\t# \x03", Layout::kRussian},
      {"a lone Esc passes", kFunctionSwitchKey, std::string(kF9) + "\x1b", U"\x1b",
       Layout::kRussian},
      // The protocol's reports: the place decides, whatever the Latin layout.
      {"German z key, at the US y", kFunctionSwitchKey, std::string(kF9) + "\x1b[122::121u", U"н",
       Layout::kRussian},
      {"German ö, at the US semicolon", kFunctionSwitchKey,
       std::string(kF9) + "\x1b[246::59;1;246u", U"ж", Layout::kRussian},
      {"German ö in the Latin state gives nothing", kFunctionSwitchKey, "\x1b[246::59;1;246u", U"",
       Layout::kLatin},
      {"French a key, at the US q", kFunctionSwitchKey, std::string(kF9) + "\x1b[97::113;1;97u",
       U"й", Layout::kRussian},
      {"Caps Lock shifts the letters only", kFunctionSwitchKey,
       std::string(kF9) + "\x1b[91;65;91u\x1b[50;65;50u", U"Х2", Layout::kRussian},
      {"Caps Lock and Shift give the small letter", kFunctionSwitchKey,
       std::string(kF9) + "\x1b[113:81;66;113u", U"й", Layout::kRussian},
      // Right Ctrl: pressed and released alone.
      {"Right Ctrl alone toggles", kRightCtrlSwitchKey, "\x1b[57448;5u\x1b[57448;1:3uq", U"й",
       Layout::kRussian},
      {"Right Ctrl with a letter is Ctrl with it", kRightCtrlSwitchKey,
       "\x1b[57448;5u\x1b[99;5u\x1b[99;5:3u\x1b[57448;1:3uq", U"\x03q", Layout::kLatin},
      {"Right Ctrl held down repeats nothing", kRightCtrlSwitchKey,
       "\x1b[57448;5u\x1b[57448;5:2u\x1b[57448;5:2u\x1b[57448;1:3uq", U"й", Layout::kRussian},
      {"a release alone toggles nothing", kRightCtrlSwitchKey, "\x1b[57448;1:3uq", U"q",
       Layout::kLatin},
      // A chord is not Right Ctrl alone: Ctrl+Shift and Ctrl+Alt are the system's own
      // shortcuts for its layout, and must not turn the built-in one too.
      {"Right Ctrl with Shift pressed between toggles nothing", kRightCtrlSwitchKey,
       "\x1b[57448;5u\x1b[57441;6u\x1b[57441;5:3u\x1b[57448;1:3uq", U"q", Layout::kLatin},
      {"Right Ctrl with Alt pressed between toggles nothing", kRightCtrlSwitchKey,
       "\x1b[57448;5u\x1b[57443;7u\x1b[57443;5:3u\x1b[57448;1:3uq", U"q", Layout::kLatin},
      {"Shift held first, then Right Ctrl pressed and released", kRightCtrlSwitchKey,
       "\x1b[57441;2u\x1b[57448;6u\x1b[57448;2:3u\x1b[57441;1:3uq", U"q", Layout::kLatin},
      {"Right Ctrl released while Shift is held", kRightCtrlSwitchKey,
       "\x1b[57448;5u\x1b[57448;2:3uq", U"q", Layout::kLatin},
      {"Right Ctrl alone after a Shift chord toggles", kRightCtrlSwitchKey,
       "\x1b[57441;2u\x1b[57441;1:3u\x1b[57448;5u\x1b[57448;1:3uq", U"й", Layout::kRussian},
      {"Right Ctrl is not the switch key for F9", kFunctionSwitchKey,
       "\x1b[57448;5u\x1b[57448;1:3uq", U"q", Layout::kLatin},
  };
  for (const SwitchCase& row : cases) {
    SCOPED_TRACE(row.name);
    LayoutSwitch layoutSwitch(row.switchKey);
    EXPECT_EQ(Delivered(layoutSwitch, row.bytes), row.delivered);
    EXPECT_EQ(layoutSwitch.Current(), row.after);
  }
}

TEST(LayoutSwitch, ChangesCountEveryToggle) {
  LayoutSwitch layoutSwitch(kFunctionSwitchKey);
  EXPECT_EQ(layoutSwitch.Changes(), 0u);
  Delivered(layoutSwitch, std::string(kF9) + "a" + kF9 + kF9);
  EXPECT_EQ(layoutSwitch.Changes(), 3u);
  EXPECT_EQ(layoutSwitch.Current(), Layout::kRussian);
}

// Every Latin-layout position through the protocol, for three Latin layouts: the US,
// German and French keys at the same places give the same Russian letters.
TEST(LayoutSwitch, LatinLayoutsMapByPosition) {
  struct LatinLayout {
    const char* name;
    std::u32string keys;  // unshifted, at the US places below
  };
  const std::u32string usPlaces = U"`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
  const std::u32string russian = U"ё1234567890-=йцукенгшщзхъ\\фывапролджэячсмитьбю.";
  const LatinLayout layouts[] = {
      {"US", usPlaces},
      {"German", U"^1234567890ß´qwertzuiopü+#asdfghjklöäyxcvbnm,.-"},
      {"French", U"²&é\"'(-è_çà)=azertyuiop^$*qsdfghjklmùwxcvbn,;:!"},
  };
  for (const LatinLayout& layout : layouts) {
    ASSERT_EQ(layout.keys.size(), usPlaces.size()) << layout.name;
    for (std::size_t place = 0; place < usPlaces.size(); ++place) {
      SCOPED_TRACE(std::string(layout.name) + ", key " + std::to_string(place + 1));
      const std::string report = "\x1b[" + std::to_string(layout.keys[place]) +
                                 "::" + std::to_string(usPlaces[place]) + ";1;" +
                                 std::to_string(layout.keys[place]) + "u";
      LayoutSwitch layoutSwitch(kFunctionSwitchKey);
      EXPECT_EQ(Delivered(layoutSwitch, kF9 + report), std::u32string(1, russian[place]));
    }
  }
}

// The switch as the key source's filter, fed timed chunks as the terminal's reader
// hands them over: the switch key split across reads still switches, and is never
// queued; a lone Esc still comes after its delay; a key the filter holds back is
// counted, so the program's wait wakes to show the new state.
TEST(LayoutSwitch, InTheKeySourceInVirtualTime) {
  struct Chunk {
    std::string bytes;
    std::chrono::milliseconds arrival;  // since the test's start
  };
  struct Row {
    const char* name;
    std::vector<Chunk> chunks;
    std::u32string queued;
    std::size_t heldBack;
  };
  const Row rows[] = {
      {"F9 split across two reads", {{"\x1b[2", 0ms}, {"0~", 5ms}, {"ghbdtn", 9ms}}, U"привет", 1},
      {"F9 cut off by a long gap is no switch", {{"\x1b[2", 0ms}, {"0~q", 500ms}}, U"0~q", 0},
      {"a lone Esc in the Russian state",
       {{"\x1b[20~", 0ms}, {"\x1b", 10ms}, {"q", 200ms}},
       U"\x1bй",
       1},
      {"Cyrillic between switches", {{"\x1b[20~мир", 0ms}, {"\x1b[20~мир", 30ms}}, U"мирмир", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LayoutSwitch layoutSwitch(kFunctionSwitchKey);
    KeyCollectorSettings settings;
    settings.filter = &layoutSwitch;
    KeyCollector collector(std::move(settings));
    for (const Chunk& chunk : row.chunks) {
      if (std::optional<KeyTime> deadline = collector.Deadline();
          deadline && *deadline <= KeyTime(chunk.arrival)) {
        collector.LetTimePass(*deadline);
      }
      collector.Arrive(chunk.bytes, KeyTime(chunk.arrival));
    }
    collector.End();
    std::u32string queued;
    for (KeyString key = collector.Take(); !key.Empty(); key = collector.Take()) {
      queued += Cp866ToUnicode(static_cast<std::uint8_t>(key.FirstCode()));
    }
    EXPECT_EQ(queued, row.queued);
    EXPECT_EQ(collector.TakeHeldBackCount(), row.heldBack);
  }
}

}  // namespace
}  // namespace klaviatura
