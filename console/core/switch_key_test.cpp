/*
 * Pins down the names the parser takes and refuses, the choice of key for each kind of terminal,
 * and the codes that count as a press. The name and press tests loop over tables, so a new case is
 * one more row, and SCOPED_TRACE puts the row's name into a failure message.
 */
#include "console/core/switch_key.h"

#include <gtest/gtest.h>

#include <string>

#include "console/core/pc_key_codes.h"

namespace klaviatura {
namespace {

TEST(SwitchKey, Names) {
  struct Row {
    const char* name;
    std::optional<SwitchKey> key;
    const char* canonical;  // the name given back; null when the name is refused
  };
  // Accepted names come back in one spelling whatever was typed: "ctrl-y" returns as "Ctrl+Y".
  // Among the refused, "Ctrl+1" has the right length but no letter, while "Ctrl+" and "Ctrl+LL"
  // fail on length.
  const Row rows[] = {
      {"F2", SwitchKey{SwitchKey::Kind::kFunctionKey, 2}, "F2"},
      {"f9", SwitchKey{SwitchKey::Kind::kFunctionKey, 9}, "F9"},
      {"Ctrl+L", SwitchKey{SwitchKey::Kind::kCtrlLetter, 'L'}, "Ctrl+L"},
      {"ctrl-y", SwitchKey{SwitchKey::Kind::kCtrlLetter, 'Y'}, "Ctrl+Y"},
      {"RightCtrl", kRightCtrlSwitchKey, "RightCtrl"},
      {"rightctrl", kRightCtrlSwitchKey, "RightCtrl"},
      // Taken by terminals and desktops, or not keys at all.
      {"F1", std::nullopt, nullptr},
      {"F10", std::nullopt, nullptr},
      {"F12", std::nullopt, nullptr},
      {"F0", std::nullopt, nullptr},
      {"Ctrl+M", std::nullopt, nullptr},
      {"Ctrl+I", std::nullopt, nullptr},
      {"Ctrl+H", std::nullopt, nullptr},
      {"Ctrl+J", std::nullopt, nullptr},
      {"Ctrl+1", std::nullopt, nullptr},
      {"Ctrl+", std::nullopt, nullptr},
      {"Ctrl+LL", std::nullopt, nullptr},
      {"Alt+L", std::nullopt, nullptr},
      {"LeftCtrl", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<SwitchKey> key = ParseSwitchKey(row.name);
    // Compares whole optionals, so a refused name must give an empty one.
    EXPECT_EQ(key, row.key);
    if (key) {
      EXPECT_EQ(SwitchKeyName(*key), row.canonical);
    }
  }
}

TEST(SwitchKey, DefaultAndFallback) {
  const SwitchKey ctrlL{SwitchKey::Kind::kCtrlLetter, 'L'};
  EXPECT_EQ(ResolveSwitchKey(std::nullopt, true), kRightCtrlSwitchKey);
  EXPECT_EQ(ResolveSwitchKey(std::nullopt, false), kFunctionSwitchKey);
  // RightCtrl gives way where modifiers are not reported; Ctrl+L below stays as asked on both
  // kinds of terminal.
  EXPECT_EQ(ResolveSwitchKey(kRightCtrlSwitchKey, false), kFunctionSwitchKey);
  EXPECT_EQ(ResolveSwitchKey(ctrlL, true), ctrlL);
  EXPECT_EQ(ResolveSwitchKey(ctrlL, false), ctrlL);
}

TEST(SwitchKey, PressesMatchOnlyTheirKey) {
  struct Row {
    const char* name;
    SwitchKey switchKey;
    KeyString key;
    bool matches;
  };
  // The near misses matter as much as the hits: F9 is 67, so its neighbour 66 must fail, and
  // Ctrl+L is code 12, not the letter's own 76.
  const Row rows[] = {
      {"F2", {SwitchKey::Kind::kFunctionKey, 2}, ExtendedKey(60), true},
      {"F9", kFunctionSwitchKey, ExtendedKey(67), true},
      {"F9 is not F8", kFunctionSwitchKey, ExtendedKey(66), false},
      {"F9 is not Shift+F9", kFunctionSwitchKey, ExtendedKey(92), false},
      {"Ctrl+L", {SwitchKey::Kind::kCtrlLetter, 'L'}, Cp866Text::FromCode(12), true},
      {"Ctrl+L is not L", {SwitchKey::Kind::kCtrlLetter, 'L'}, Cp866Text::FromCode('L'), false},
      {"RightCtrl is no key press", kRightCtrlSwitchKey, Cp866Text::FromCode(12), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsSwitchKeyPress(row.switchKey, DecodedKey{row.key}), row.matches);
  }
}

}  // namespace
}  // namespace klaviatura
