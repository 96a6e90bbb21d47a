#include "platform/win32/win32_video.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace dz::win32 {

namespace {

constexpr std::wstring_view kEnlarge = L"Enlarge the console window to 80 x 25 to go on.";

CHAR_INFO charInfo(Cell cell) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = static_cast<WCHAR>(cp437::kGlyphs[cell.ch]);
  // The console's attribute bits are the PC's: blue, green, red, intensity, then the same for
  // the background, whose bit 7 is the PC's blink.
  out.Attributes = cell.attr;
  return out;
}

}  // namespace

Win32Video::Win32Video(Console& console) : console_(console) {
  view_ = console_.view(true);
  if (!view_.fits) resized();
}

void Win32Video::setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  shapeStart_ = startLine;
  shapeEnd_ = endLine;
}

void Win32Video::blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) {
  cells_.blank(topLeft, bottomRight, attr);
}

void Win32Video::writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr,
                            std::uint16_t count) {
  cells_.writeChars(pos, ch, attr, count);
}

Cell Win32Video::cell(ScreenPos pos) const {
  return cells_.cell(pos);
}

void Win32Video::setAttribute(ScreenPos pos, std::uint8_t attr) {
  cells_.setAttribute(pos, attr);
}

void Win32Video::bell() {
  flush();
  MessageBeep(MB_OK);
}

void Win32Video::flush() {
  if (!view_.fits) return;
  int top = kScreenRows, bottom = -1, left = kScreenCols, right = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      if (valid_ && cells_.at(row, col) == shown_.at(row, col)) continue;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  if (bottom >= 0) {
    std::vector<CHAR_INFO> buffer(kCells);
    for (std::size_t i = 0; i < kCells; ++i) buffer[i] = charInfo(cells_.cells[i]);
    auto at = [&](int v, SHORT base) { return static_cast<SHORT>(base + v); };
    SMALL_RECT region{at(left, view_.origin.X), at(top, view_.origin.Y), at(right, view_.origin.X),
                      at(bottom, view_.origin.Y)};
    WriteConsoleOutputW(console_.output(), buffer.data(), {kScreenCols, kScreenRows},
                        {static_cast<SHORT>(left), static_cast<SHORT>(top)}, &region);
    shown_ = cells_;
    valid_ = true;
  }
  showCursor();
}

void Win32Video::showCursor() {
  // The shape as a share of the cell's eight scan lines; start line bit 5 or a cursor off
  // the screen hides it.
  bool visible = (shapeStart_ & 0x20) == 0 && CellStore::onScreen(cursor_.row, cursor_.col);
  int lines = shapeEnd_ >= shapeStart_ ? shapeEnd_ - shapeStart_ + 1 : 8;
  CONSOLE_CURSOR_INFO shape{static_cast<DWORD>(std::clamp(lines * 100 / 8, 1, 100)),
                            visible ? TRUE : FALSE};
  if (!shownShape_ || shownShape_->dwSize != shape.dwSize ||
      shownShape_->bVisible != shape.bVisible) {
    SetConsoleCursorInfo(console_.output(), &shape);
    shownShape_ = shape;
  }
  if (!visible) return;
  COORD at{static_cast<SHORT>(view_.origin.X + cursor_.col),
           static_cast<SHORT>(view_.origin.Y + cursor_.row)};
  if (!shownCursor_ || shownCursor_->X != at.X || shownCursor_->Y != at.Y) {
    SetConsoleCursorPosition(console_.output(), at);
    shownCursor_ = at;
  }
}

void Win32Video::resized() {
  view_ = console_.view(false);
  valid_ = false;
  shownShape_.reset();
  shownCursor_.reset();
  if (view_.fits) {
    flush();
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console_.output(), &info)) return;
  DWORD done = 0;
  COORD top{0, info.srWindow.Top};
  auto width = static_cast<DWORD>(info.dwSize.X);
  auto height = static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
  FillConsoleOutputCharacterW(console_.output(), L' ', width * height, top, &done);
  FillConsoleOutputAttribute(console_.output(), 0x07, width * height, top, &done);
  WriteConsoleOutputCharacterW(console_.output(), kEnlarge.data(),
                               static_cast<DWORD>(kEnlarge.size()), top, &done);
  CONSOLE_CURSOR_INFO shown{25, TRUE};
  SetConsoleCursorInfo(console_.output(), &shown);
}

COORD Win32Video::leavingPosition() const {
  int row = CellStore::onScreen(cursor_.row, 0) ? cursor_.row : kScreenRows;
  return {view_.origin.X, static_cast<SHORT>(view_.origin.Y + row)};
}

}  // namespace dz::win32
