// Script pieces that several screens share.
#pragma once

#include <cstdint>

#include "screen/script.h"

namespace dz::script {

// A help screen's title, set into the top border of its frame between two T-pieces.
template <std::size_t N>
constexpr auto helpHeading(std::uint8_t col, const char (&title)[N]) {
  return join(setRow(0), setColumn(col), setAttribute(0x06), glyph(0xB5), setAttribute(0x0C),
              text(title), setAttribute(0x06), glyph(0xC6));
}

}  // namespace dz::script
