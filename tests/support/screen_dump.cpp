#include "support/screen_dump.h"

#include <cstdio>

#include "platform/cp437.h"

namespace dz::test {

std::string textAt(const MemoryVideo& video, int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length; ++c) out += cp437::glyphUtf8(video.at(row, c).ch);
  return out;
}

std::string rowText(const MemoryVideo& video, int row) {
  std::string out = textAt(video, row, 0, kScreenCols);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string dump(const MemoryVideo& video) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d |", row);
    out += label + textAt(video, row, 0, kScreenCols) + "|\n    ";
    for (int col = 0; col < kScreenCols; ++col) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", video.at(row, col).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

::testing::AssertionResult cellsAre(const MemoryVideo& video, int row, int col,
                                    std::string_view bytes, std::uint8_t attr) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int c = col + static_cast<int>(i);
    Cell cell = video.at(row, c);
    if (cell.ch != static_cast<std::uint8_t>(bytes[i]) || cell.attr != attr) {
      char where[96];
      std::snprintf(where, sizeof where,
                    "at row %d, column %d: cell 0x%02X in 0x%02X, expected 0x%02X in 0x%02X", row,
                    c, cell.ch, cell.attr, static_cast<std::uint8_t>(bytes[i]), attr);
      return ::testing::AssertionFailure()
             << where << "\nrow " << row << " reads |" << rowText(video, row) << "|";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult blankIn(const MemoryVideo& video, int top, int left, int bottom,
                                   int right, std::uint8_t attr) {
  for (int row = top; row <= bottom; ++row) {
    auto result = cellsAre(video, row, left, std::string(right - left + 1, ' '), attr);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace dz::test
