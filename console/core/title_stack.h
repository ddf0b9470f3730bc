// Whether the terminal keeps a stack of window titles (CSI 22;0 t saves the title,
// CSI 23;0 t puts it back), judged from who it says it is at start: its name and
// version (XTVERSION) where it answers that, else its secondary device attributes
// (DA2, whose first parameter names the terminal's kind). The layout indicator sets
// the window title only where the user's own title surely comes back at the end;
// elsewhere it shows the state on row 26 and the LED alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klaviatura {

struct TitleStackRow {
  std::string_view versionPrefix;  // XTVERSION's text starts so; empty: judged by DA2
  int secondaryKind;               // DA2's first parameter; -1: judged by XTVERSION
  bool keepsTitles;
  std::string_view reason;
};

// Every terminal the program knows, with why it is trusted with a title or not.
inline constexpr TitleStackRow kTitleStackRows[] = {
    {"XTerm(", -1, true, "xterm keeps a title stack (since patch 251)"},
    {"kitty(", -1, true, "kitty keeps a title stack"},
    {"tmux ", -1, true, "tmux keeps a title stack for each pane"},
    {"Konsole", -1, false, "Konsole ignores the title stack: the title would stay"},
    {"", 41, true, "DA2 41 is xterm"},
    {"", 65, true, "DA2 65 is VTE (GNOME Terminal, xfce4-terminal), which keeps a title stack"},
    {"", 84, true, "DA2 84 is tmux"},
    {"", 83, false, "DA2 83 is GNU screen, which mangles UTF-8 titles"},
    {"", 85, false, "DA2 85 is rxvt-unicode, which ignores the title stack"},
    {"", 1, false, "DA2 1 is Konsole (and VT220-like terminals): no title stack"},
};

// The row that decides for these answers, if any; a terminal not in the table (st,
// which answers neither, among them) keeps no title stack as far as the program knows.
const TitleStackRow* TitleStackRowFor(const std::optional<std::string>& version,
                                      const std::optional<std::string>& secondaryAttributes);

inline bool KeepsTitleStack(const std::optional<std::string>& version,
                            const std::optional<std::string>& secondaryAttributes) {
  const TitleStackRow* row = TitleStackRowFor(version, secondaryAttributes);
  return row != nullptr && row->keepsTitles;
}

}  // namespace klaviatura
