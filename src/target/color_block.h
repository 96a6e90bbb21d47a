// The 16-byte ColorBlock, one for colour adapters and one for monochrome ones: for each of
// TOLVANE's windows the attributes of its background, its normal and its emphasized text, and
// the Input window's data input fields in the last byte.
#pragma once

#include <array>
#include <cstdint>

#include "target/version.h"

namespace dz {

// The elements of a TOLVANE window. DataInputField exists for the Input window only.
enum class ColorElement : std::uint8_t { Background, NormalText, EmphasizedText, DataInputField };

// The windows: 0 the main screen, 1 Menu / Information, 2 Input, 3 Warning / Pause, 4 Error.
inline constexpr std::uint8_t kWindowCount = 5;
inline constexpr std::uint8_t kInputWindow = 2;
// The Input window's data input fields have the block's last byte.
inline constexpr std::uint8_t kDataFieldByte = 15;
static_assert(kDataFieldByte + 1 == blockSize(Block::ColorColors));
static_assert(blockSize(Block::MonoColors) == blockSize(Block::ColorColors));

// The byte of an element in the ColorBlock: 3w, 3w + 1, 3w + 2, or 15 for the data fields.
constexpr std::uint8_t colorByteIndex(std::uint8_t window, ColorElement element) {
  if (element == ColorElement::DataInputField) return kDataFieldByte;
  return static_cast<std::uint8_t>(3 * window + static_cast<std::uint8_t>(element));
}

struct ColorSlot {
  std::uint8_t window;
  ColorElement element;
  constexpr std::uint8_t byte() const { return colorByteIndex(window, element); }
};

// Every byte of the block once, window by window, the Input window's data fields beside its
// other elements.
inline constexpr std::array<ColorSlot, 16> kColorSlots = {{
    {0, ColorElement::Background},
    {0, ColorElement::NormalText},
    {0, ColorElement::EmphasizedText},
    {1, ColorElement::Background},
    {1, ColorElement::NormalText},
    {1, ColorElement::EmphasizedText},
    {2, ColorElement::Background},
    {2, ColorElement::NormalText},
    {2, ColorElement::EmphasizedText},
    {2, ColorElement::DataInputField},
    {3, ColorElement::Background},
    {3, ColorElement::NormalText},
    {3, ColorElement::EmphasizedText},
    {4, ColorElement::Background},
    {4, ColorElement::NormalText},
    {4, ColorElement::EmphasizedText},
}};
static_assert([] {
  unsigned seen = 0;
  for (const ColorSlot& slot : kColorSlots) seen |= 1u << slot.byte();
  return seen == 0xFFFF;
}());

}  // namespace dz
