// For the tests: a real terminal emulator (libvterm) in-process, fed with what the
// renderer or the session writes, read back cell by cell. Rows and columns 1-based.
#pragma once

#include <cstdint>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace klaviatura {

struct ViewCell {
  char32_t character = 0;   // 0 for a cell never written
  bool foregroundIsRgb = false;
  bool foregroundIsDefault = false;
  std::uint8_t foregroundIndex = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
  bool backgroundIsDefault = false;
  bool backgroundIsRgb = false;
  std::uint8_t backgroundIndex = 0;
  std::uint8_t backgroundRed = 0, backgroundGreen = 0, backgroundBlue = 0;
  bool bold = false;
  bool blink = false;
};

class VtermView {
 public:
  VtermView(int rows, int columns);
  ~VtermView();
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  void Feed(std::string_view bytes);
  ViewCell At(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  // The pen's foreground and background are the terminal's defaults and no
  // attribute is on: what SGR 0 leaves.
  bool PenIsDefault() const;

 private:
  VTerm* terminal_;
  VTermScreen* screen_;
  VTermState* state_;
  bool cursorVisible_ = true;
};

}  // namespace klaviatura
