// Script pieces that several screens share.
#pragma once

#include <cstdint>

#include "screen/script.h"

namespace dz::script {

// The choice bar of the list editors: the legend in 0x07, its key marks in 0x0A over it,
// and the cursor left just after "YOUR CHOICE:", where the key is echoed.
constexpr auto choiceBar(std::uint8_t row) {
  return join(setRow(row), setColumn(1), setAttribute(0x07), repeatRight(9, ' '),
              text("YOUR CHOICE:"), repeatRight(27, ' '),
              text("/  Select    Edit    Save    Exit    Help"), setAttribute(0x0A), setColumn(27),
              glyph(0x19), setColumn(29), glyph(0x18), setColumn(39), text("E"), setColumn(47),
              text("S"), setColumn(55), text("X"), setColumn(63), text("H"), setColumn(23));
}

// A help screen's title, set into the top border of its frame between two T-pieces.
template <std::size_t N>
constexpr auto helpHeading(std::uint8_t col, const char (&title)[N]) {
  return join(setRow(0), setColumn(col), setAttribute(0x06), glyph(0xB5), setAttribute(0x0C),
              text(title), setAttribute(0x06), glyph(0xC6));
}

}  // namespace dz::script
