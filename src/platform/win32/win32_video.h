// The video of the Windows console. The console keeps the PC's own cell model, a character
// and an attribute whose bits mean what the PC's mean, so cells are written as cells
// (WriteConsoleOutputW), the same in the classic console and in Windows Terminal, with no
// terminal sequences and no question of glyph widths. Blink becomes the bright background
// that the console's attribute bit 7 shows. The cell array is the truth; the console is
// brought up to date with one write of the changed rectangle whenever the program is about to
// wait for a key, rings the bell, or ends.
#pragma once

#include <windows.h>

#include "platform/cell_store.h"
#include "platform/machine.h"
#include "platform/win32/win32_console.h"

namespace dz::win32 {

class Win32Video final : public Video {
 public:
  explicit Win32Video(Console& console);

  std::uint16_t crtPort() const override { return kColorCrtPort; }
  void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) override;
  void setCursor(ScreenPos pos) override { cursor_ = pos; }
  ScreenPos cursor() const override { return cursor_; }
  void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) override;
  void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) override;
  Cell cell(ScreenPos pos) const override;
  void setAttribute(ScreenPos pos, std::uint8_t attr) override;
  void bell() override;

  // Sends the changes, if there are any.
  void flush();
  // The window may have changed: where the screen stands, or, in a window too small for it,
  // only the request to enlarge it until it is large enough.
  void resized();
  // Whether the window shows the screen, or only the request to enlarge it.
  [[nodiscard]] bool seen() const { return view_.fits; }
  // Where the cursor goes when the program ends: the start of the row it was left in.
  [[nodiscard]] COORD leavingPosition() const;

 private:
  static constexpr std::size_t kCells = kScreenRows * kScreenCols;
  void showCursor();

  Console& console_;
  CellStore cells_;
  CellStore shown_;
  bool valid_ = false;  // shown_ is what the console shows
  ScreenPos cursor_{};
  std::uint8_t shapeStart_ = 6;
  std::uint8_t shapeEnd_ = 7;
  ConsoleView view_{};
  std::optional<CONSOLE_CURSOR_INFO> shownShape_;
  std::optional<COORD> shownCursor_;
};

}  // namespace dz::win32
