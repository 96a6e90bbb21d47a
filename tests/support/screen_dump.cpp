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

namespace {

// Code page 437's box drawing, as drawFrame and the dividers use it.
constexpr std::uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr std::uint8_t kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA, kSingleHorizontal = 0xC4;
constexpr std::uint8_t kSingleLeftEnd = 0xC7, kSingleRightEnd = 0xB6;
constexpr std::uint8_t kDoubleLeftEnd = 0xCC, kDoubleRightEnd = 0xB9;
constexpr std::uint8_t kDoubleOpen = 0xB5, kDoubleClose = 0xC6;
constexpr std::uint8_t kSingleOpen = 0xB4, kSingleClose = 0xC3;

bool inGap(TitleGap gap, int col) {
  return col >= gap.from && col <= gap.to;
}

// An edge from `left` to `right`: its two ends and what lies between, but for the gap.
::testing::AssertionResult edgeIs(const MemoryVideo& video, int row, int left, int right,
                                  std::uint8_t attr, std::uint8_t leftEnd, std::uint8_t line,
                                  std::uint8_t rightEnd, TitleGap gap) {
  const bool doubleLine = line == kDoubleHorizontal;
  for (int col = left; col <= right; ++col) {
    std::uint8_t ch = col == left ? leftEnd : col == right ? rightEnd : line;
    if (gap.bracketed && col == gap.from) {
      ch = doubleLine ? kDoubleOpen : kSingleOpen;
    } else if (gap.bracketed && col == gap.to) {
      ch = doubleLine ? kDoubleClose : kSingleClose;
    } else if (inGap(gap, col)) {
      continue;
    }
    auto result = cellsAre(video, row, col, std::string(1, static_cast<char>(ch)), attr);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sideIs(const MemoryVideo& video, int row, int col, std::uint8_t attr,
                                  std::uint8_t singleEnd, std::uint8_t doubleEnd) {
  Cell cell = video.at(row, col);
  if (cell.ch == singleEnd || cell.ch == doubleEnd) {
    return cellsAre(video, row, col, std::string(1, static_cast<char>(cell.ch)), attr);
  }
  return cellsAre(video, row, col, std::string(1, static_cast<char>(kDoubleVertical)), attr);
}

}  // namespace

::testing::AssertionResult frameIs(const MemoryVideo& video, int top, int left, int bottom,
                                   int right, std::uint8_t attr, TitleGap title) {
  auto result =
      edgeIs(video, top, left, right, attr, kTopLeft, kDoubleHorizontal, kTopRight, title);
  if (!result) return result;
  result =
      edgeIs(video, bottom, left, right, attr, kBottomLeft, kDoubleHorizontal, kBottomRight, {});
  for (int row = top + 1; result && row < bottom; ++row) {
    result = sideIs(video, row, left, attr, kSingleLeftEnd, kDoubleLeftEnd);
    if (result) result = sideIs(video, row, right, attr, kSingleRightEnd, kDoubleRightEnd);
  }
  return result;
}

::testing::AssertionResult dividerIs(const MemoryVideo& video, int row, int left, int right,
                                     std::uint8_t attr, TitleGap title, bool doubleLine) {
  if (doubleLine) {
    return edgeIs(video, row, left, right, attr, kDoubleLeftEnd, kDoubleHorizontal, kDoubleRightEnd,
                  title);
  }
  return edgeIs(video, row, left, right, attr, kSingleLeftEnd, kSingleHorizontal, kSingleRightEnd,
                title);
}

}  // namespace dz::test
