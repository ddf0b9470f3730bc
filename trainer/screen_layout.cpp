/*
 * Applies the layout table's entries to the console; colour and cursor are set before the text,
 * which is wrapped as Cp866Text because the table holds raw bytes.
 */
#include "trainer/screen_layout.h"

namespace klaviatura {

void MoveTo(Console& console, const ScreenPlace& place) {
  // kCurrentColour is -1, a marker that must not reach SetColour.
  if (place.colour != kCurrentColour) console.SetColour(place.colour);
  console.MoveCursor(place.row, place.column);
}

void PrintPlaced(Console& console, const PlacedText& placed) {
  MoveTo(console, placed.place);
  console.PrintLine(Cp866Text(placed.text));
}

void PrintPlacedWithoutLineEnd(Console& console, const PlacedText& placed) {
  MoveTo(console, placed.place);
  console.PrintText(Cp866Text(placed.text));
}

void PrintBlanks(Console& console, const BlankedSpan& span) {
  console.MoveCursor(span.row, span.column);
  console.PrintSpaces(span.width);
}

}  // namespace klaviatura
