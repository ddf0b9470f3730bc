/*
 * Builds the SGR sequence that takes a terminal from one cell's attributes to another's.
 * AppendSgrChange collects only the parameters that differ, or a reset and the full state when the
 * previous one is unknown, and AppendColour words each colour for the chosen mode. The 256-colour
 * mode goes through NearestIndexed256, which searches the fixed entries for the one closest to the
 * VgaColour value. Nothing is kept between calls, so the caller must pass the state the terminal
 * is really in.
 */
#include "console/core/colour_codes.h"

#include <array>
#include <limits>

namespace klaviatura {

namespace {

constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// ANSI colour numbers run black, red, green, yellow, blue, magenta, cyan, white; the
// VGA palette has blue and red (and cyan and brown) the other way round.
constexpr std::array<int, 8> kAnsiFromVga = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Undoes index = 16 + 36 * red + 6 * green + blue, each level 0 to 5; entries from 232 on are the
// grey ramp. Index 130 leaves 114, so levels 3, 1 and 0, which are 175, 95 and 0. The index must
// be 16 to 255: a smaller one could reach outside kCubeLevels.
Rgb Indexed256Colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 36)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube % 6)])};
}

int SquaredDistance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

void AppendColour(ColourMode mode, BrightStyle bright, int colour, bool isBackground,
                  std::string& out) {
  switch (mode) {
    case ColourMode::kDirect: {
      const Rgb rgb = VgaColour(colour);
      out += isBackground ? "48;2;" : "38;2;";
      AppendNumber(rgb.red, out);
      out += ';';
      AppendNumber(rgb.green, out);
      out += ';';
      AppendNumber(rgb.blue, out);
      return;
    }
    case ColourMode::kIndexed256:
      out += isBackground ? "48;5;" : "38;5;";
      AppendNumber(NearestIndexed256(colour), out);
      return;
    case ColourMode::kAnsi16: {
      // Foreground 12 masks to 4, which is ANSI red, 1: that gives 91 with bright codes but 31 in
      // the bold style, where AppendSgrChange adds the bold parameter itself.
      const int ansi = kAnsiFromVga[static_cast<std::size_t>(colour & 7)];
      if (isBackground) {
        AppendNumber(40 + ansi, out);
      } else if (colour >= 8 && bright == BrightStyle::kBrightCodes) {
        AppendNumber(90 + ansi, out);
      } else {
        AppendNumber(30 + ansi, out);
      }
      return;
    }
  }
}

bool IsBold(BrightStyle bright, ColourMode mode, const CellAttributes& attributes) {
  return mode == ColourMode::kAnsi16 && bright == BrightStyle::kBold && attributes.foreground >= 8;
}

}  // namespace

Rgb VgaColour(int colour) { return kVgaPalette[static_cast<std::size_t>(colour & 15)]; }

int NearestIndexed256(int colour) {
  const Rgb wanted = VgaColour(colour);
  int best = 16;
  int bestDistance = std::numeric_limits<int>::max();
  for (int index = 16; index < 256; ++index) {
    const int distance = SquaredDistance(wanted, Indexed256Colour(index));
    // Strictly less, so the lowest index wins a tie. Brown (170, 85, 0) settles on entry 130 at
    // distance 25 + 100 = 125.
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

void AppendSgrChange(ColourMode mode, BrightStyle bright, const CellAttributes* from,
                     const CellAttributes& to, std::string& out) {
  std::string parameters;
  auto add = [&parameters](auto&& appendOne) {
    if (!parameters.empty()) parameters += ';';
    appendOne(parameters);
  };
  const bool wantBold = IsBold(bright, mode, to);
  if (from == nullptr) {
    // The reset clears bold and blink, so they are added only when wanted: foreground 14 on
    // background 1 in the bold style gives 0;1;44;33.
    parameters = "0";
    if (wantBold) add([](std::string& p) { p += '1'; });
    if (to.blink) add([](std::string& p) { p += '5'; });
    add([&](std::string& p) { AppendColour(mode, bright, to.background, true, p); });
    add([&](std::string& p) { AppendColour(mode, bright, to.foreground, false, p); });
  } else {
    const bool hadBold = IsBold(bright, mode, *from);
    // 22 and 25 switch off bold and blink alone and leave the colours as they are.
    if (wantBold != hadBold) add([&](std::string& p) { p += wantBold ? "1" : "22"; });
    if (to.blink != from->blink) add([&](std::string& p) { p += to.blink ? "5" : "25"; });
    if (to.background != from->background) {
      add([&](std::string& p) { AppendColour(mode, bright, to.background, true, p); });
    }
    // In the bold style dark grey and light grey share the code 37: only bold differs.
    if (to.foreground != from->foreground &&
        !(mode == ColourMode::kAnsi16 && bright == BrightStyle::kBold &&
          (to.foreground & 7) == (from->foreground & 7))) {
      add([&](std::string& p) { AppendColour(mode, bright, to.foreground, false, p); });
    }
    // Equal attributes must append nothing: a sequence without parameters would act as a reset.
    if (parameters.empty()) return;
  }
  out += "\x1b[";
  out += parameters;
  out += 'm';
}

}  // namespace klaviatura
