// The cells of display page 0 and how the video services write them: a cell outside rows 0-24
// or columns 0-79 is dropped, and reads back as a blank. Every machine's video holds one, so
// the in-memory tests clip exactly as the terminal does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace dz {

struct CellStore {
  std::array<Cell, kScreenRows * kScreenCols> cells{};

  static constexpr bool onScreen(int row, int col) {
    return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
  }

  // Unchecked: the position must be on the screen.
  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * kScreenCols + col)]; }
  const Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row * kScreenCols + col)];
  }

  // These answer how many cells they wrote.
  std::size_t blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
    std::size_t written = 0;
    for (int row = topLeft.row; row <= bottomRight.row; ++row) {
      for (int col = topLeft.col; col <= bottomRight.col; ++col) {
        if (!onScreen(row, col)) continue;
        at(row, col) = {0x20, attr};
        ++written;
      }
    }
    return written;
  }
  std::size_t writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) {
    std::size_t written = 0;
    for (int i = 0; i < count; ++i) {
      if (!onScreen(pos.row, pos.col + i)) continue;
      at(pos.row, pos.col + i) = {ch, attr};
      ++written;
    }
    return written;
  }

  Cell cell(ScreenPos pos) const {
    if (!onScreen(pos.row, pos.col)) return {0x20, 0x07};
    return at(pos.row, pos.col);
  }
  void setAttribute(ScreenPos pos, std::uint8_t attr) {
    if (onScreen(pos.row, pos.col)) at(pos.row, pos.col).attr = attr;
  }
};

}  // namespace dz
