// The colour selector: a 16 x 8 matrix of foreground and background colours walked with the
// arrow keys, and a sample window that shows a TOLVANE window in the colours of the block.
// It owns the right half of the screen (columns 44 to 79); the left half is the editor's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "editors/session.h"
#include "target/color_block.h"

namespace dz {

// Which axes of the matrix are live for an element, and how far the foreground may go.
struct ElementRange {
  bool backgroundActive;
  std::uint8_t lowestForeground;
  std::uint8_t highestForeground;
};

// Row 0 for B and D, row 1 for N, row 2 for E. Normal text keeps to the dark colours and
// emphasized text to the bright ones, so the two always differ.
inline constexpr std::array<ElementRange, 3> elementRanges = {{
    {true, 0, 15},
    {false, 0, 7},
    {false, 8, 15},
}};

constexpr const ElementRange& rangeOf(ColorElement element) {
  switch (element) {
    case ColorElement::NormalText:
      return elementRanges[1];
    case ColorElement::EmphasizedText:
      return elementRanges[2];
    default:
      return elementRanges[0];
  }
}

// Lets the user choose the element's colours for window 1 to 4 (DataInputField only with the
// Input window). Changes blockBuffer in place, so that it always holds what the screen shows,
// and returns the first key that is not an arrow key.
std::uint16_t runColorSelector(Session& session, std::uint8_t window, ColorElement element);

// The sample window of a window, drawn from its bytes in blockBuffer.
void drawSampleWindow(Session& session, std::uint8_t window);

// "<foreground> on <background>" at row 24, column 53, blanked on through column 78.
void showColorNames(Screen& screen, std::uint8_t foreground, std::uint8_t background);

// XORs 0x77 into the attributes of `count` cells from (row, col) in video memory, going on
// into the next row past column 79; the characters stay.
void invertCells(Video& video, std::uint8_t row, std::uint8_t col, std::uint16_t count);

}  // namespace dz
