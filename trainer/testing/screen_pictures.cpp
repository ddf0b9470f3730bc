/*
 * Builds the expected screens from fixed rows, columns and colours, and picks the sounding notes
 * out of a speaker's log. Pictures are painted in layers: TypedWorkspace starts from
 * FreshWorkspace and overwrites only the rows that typing changes.
 */
#include "trainer/testing/screen_pictures.h"

#include "base/cp866.h"

namespace klaviatura::testing {

std::u32string Glyphs(std::string_view cp866Bytes) {
  std::u32string glyphs;
  for (const char byte : cp866Bytes) glyphs += Cp866Glyph(static_cast<std::uint8_t>(byte));
  return glyphs;
}

namespace {

// Columns 6..72: a corner or edge, 65 fill characters, a corner or edge.
std::u32string FrameRow(char32_t left, char32_t fill, char32_t right) {
  return left + std::u32string(65, fill) + right;
}

// Draws five rows, from top to top + 4. The side rows touch only columns 6 and 72, so a title
// already put inside, such as the one on row 9, survives.
void PutFrame(ScreenDump& picture, int top, int colour) {
  picture.Put(top, 6, FrameRow(U'╔', U'═', U'╗'), colour);
  picture.Put(top + 1, 6, U"║", colour).Put(top + 1, 72, U"║", colour);
  picture.Put(top + 2, 6, FrameRow(U'╟', U'─', U'╢'), colour);
  picture.Put(top + 3, 6, U"║", colour).Put(top + 3, 72, U"║", colour);
  picture.Put(top + 4, 6, FrameRow(U'╚', U'═', U'╝'), colour);
}

}  // namespace

ScreenDump FreshWorkspace(const Cp866Text& target, int clearColour) {
  ScreenDump picture = BlankScreenDump(clearColour);
  picture.Put(3, 10, U"Введите данное слово или предложение в память компьютера :", 12);
  picture.Put(22, 6, U"ESC -", 12);
  picture.Put(22, 12, U"выход из программы", 15);
  picture.Put(6, 10, Glyphs(target), 15);
  picture.Put(9, 25, U"Б у ф е р    к о м а н д", 10);
  PutFrame(picture, 8, 10);
  picture.Put(15, 21, U"П а м я т ь   к о м п ь ю т е р а", 12);
  PutFrame(picture, 14, 12);
  picture.Cursor(19, 1);
  return picture;
}

ScreenDump TypedWorkspace(const Cp866Text& target, int typedCount, int clearColour) {
  ScreenDump picture = FreshWorkspace(target, clearColour);
  // With nothing typed, rows 6 and 11 have not been cleared yet and the cursor is still at row 19.
  if (typedCount == 0) return picture;
  // The blanks go first because the glyphs are laid over them. For "ab cd" with two typed, "ab"
  // starts at column 10 and " cd" at column 12.
  picture.Put(6, 10, std::u32string(60, U' '), typedCount == 1 ? 12 : 15);
  picture.Put(6, 10, Glyphs(target.Left(typedCount)), 8);
  picture.Put(6, 10 + typedCount, Glyphs(target.Right(target.Length() - typedCount)), 15);
  picture.Put(11, 10, std::u32string(60, U' '), 15);
  picture.Put(11, 10, Glyphs(target.Left(typedCount)), 15);
  picture.Cursor(12, 1);
  return picture;
}

std::vector<SoundSpan> Notes(const RecordingSpeaker& speaker) {
  std::vector<SoundSpan> notes;
  for (const SoundSpan& span : speaker.Spans()) {
    if (span.hz != 0) notes.push_back(span);
  }
  return notes;
}

std::vector<int> NoteFrequencies(const RecordingSpeaker& speaker) {
  std::vector<int> frequencies;
  for (const SoundSpan& span : Notes(speaker)) frequencies.push_back(span.hz);
  return frequencies;
}

}  // namespace klaviatura::testing
