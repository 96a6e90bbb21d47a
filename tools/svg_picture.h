// A text screen as an SVG picture: cells in the CGA colours, the frames drawn as lines so
// that they join whatever font the viewer has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dz::tools {

struct PictureCell {
  std::string text = " ";  // the glyph in UTF-8
  std::uint32_t fg = 0xAAAAAA;
  std::uint32_t bg = 0x000000;
  bool bold = false;
  bool underline = false;
};

struct Picture {
  int rows = 0;
  int cols = 0;
  std::vector<PictureCell> cells;  // row by row
  std::string title;               // for screen readers
};

// The same picture always gives the same bytes.
[[nodiscard]] std::string renderSvg(const Picture& picture);

// The 16 colours of the CGA, by PC colour number.
[[nodiscard]] std::uint32_t cgaColour(int index);

}  // namespace dz::tools
