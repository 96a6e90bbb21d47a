// The attributes that the screens give one role each.
#pragma once

#include <cstdint>

namespace dz::attr {

inline constexpr std::uint8_t kFrame = 0x06;   // brown: frames and dividers
inline constexpr std::uint8_t kText = 0x07;    // light grey: running text
inline constexpr std::uint8_t kKey = 0x0A;     // light green: the keys of menus and choice bars
inline constexpr std::uint8_t kValue = 0x0B;   // light cyan: values, terms, the colour keys
inline constexpr std::uint8_t kTitle = 0x0C;   // light red: titles and bullets
inline constexpr std::uint8_t kField = 0x70;   // black on grey: the line-input field
inline constexpr std::uint8_t kMarker = 0x8A;  // blinking light green: the selection marker

}  // namespace dz::attr
