// Reading the in-memory screen the way a user sees it: rows of glyphs and their attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory/memory_machine.h"

namespace dz::test {

// The glyphs of `length` cells from (row, col), in UTF-8.
std::string textAt(const MemoryVideo& video, int row, int col, int length);
// A whole row of 80 glyphs, trailing blanks dropped.
std::string rowText(const MemoryVideo& video, int row);
// The 25 rows and, beside each, the attributes of its cells in hexadecimal.
std::string dump(const MemoryVideo& video);

// Every cell from (row, col) shows the ASCII or CP437 bytes of `bytes` in `attr`.
::testing::AssertionResult cellsAre(const MemoryVideo& video, int row, int col,
                                    std::string_view bytes, std::uint8_t attr);
// Every cell of the rectangle is a blank in `attr`.
::testing::AssertionResult blankIn(const MemoryVideo& video, int top, int left, int bottom,
                                   int right, std::uint8_t attr);

// Columns of a frame's edge or a divider that a title covers, left out of the check; none by
// default. A bracketed title stands between the line's own ends, in the frame's attribute, at
// `from` and `to`: ╡ and ╞ in a frame's edge, ┤ and ├ in a divider.
struct TitleGap {
  int from = 0;
  int to = -1;
  bool bracketed = false;
};

// drawFrame's double frame from (top, left) to (bottom, right) in `attr`: the corners, the top
// edge but for `title`, the bottom edge, and both sides, where a divider's end may stand.
::testing::AssertionResult frameIs(const MemoryVideo& video, int top, int left, int bottom,
                                   int right, std::uint8_t attr, TitleGap title = {});
// A divider of such a frame across `row` from `left` to `right`: a single line between the
// frame's sides (a double one with `doubleLine`), but for `title`.
::testing::AssertionResult dividerIs(const MemoryVideo& video, int row, int left, int right,
                                     std::uint8_t attr, TitleGap title = {},
                                     bool doubleLine = false);

}  // namespace dz::test
