// The least that any renderer could write to bring a terminal from one frame to the next, with
// the means a terminal offers: glyphs, repeats, erases, row moves, cursor steps and renditions
// in the 16 ANSI colours. docs/performance.md says why it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/posix/renderer.h"

namespace dz::bench {

// What a cell shows: a blank its background and blink, anything else its glyph and attribute.
[[nodiscard]] std::uint32_t lookOf(Cell cell);

// Frame by frame, since the cursor's visibility and shape carry over from one to the next.
class LowerBound {
 public:
  // The bytes that bring the terminal from `before` (nullptr: unknown contents) to `after`.
  [[nodiscard]] std::size_t frame(const posix::ScreenImage* before,
                                  const posix::ScreenImage& after);

 private:
  bool visible_ = true;
  std::optional<posix::CursorLook> shape_;
};

}  // namespace dz::bench
