// The one-row text entry field: edits a LineBuffer in place, in overwrite or insert mode,
// and ends on any key that is neither a character nor one of its editing keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "screen/screen.h"

namespace dz {

// Byte 0 the length, then the text. It must hold the field's width plus 2 bytes: the
// length, one byte per cell and a guard cell behind the last one.
using LineBuffer = std::span<std::uint8_t>;

// The scratch buffer that every field of the program edits.
inline constexpr std::size_t kLineBufferSize = 80;

// Edits the field from `start` through the column of `last` on the same row, in
// currentAttr, and returns the key that ended it (Esc included). The text is stored for
// every ending key: its trailing blanks dropped, the length in byte 0 and a 0x00 after it.
// cursorPos and currentAttr are unchanged; the visible cursor stays where editing stopped.
std::uint16_t editLine(Screen& screen, LineBuffer buffer, ScreenPos start, ScreenPos last);

}  // namespace dz
