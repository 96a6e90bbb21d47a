// Brings a terminal up to date with an 80 x 25 screen of PC cells: code page 437 glyphs in
// UTF-8, PC attributes as SGR, the hardware cursor as DECTCEM and DECSCUSR. It keeps what
// the terminal shows, so that it writes only the differences.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cell_store.h"
#include "platform/machine.h"

namespace dz::posix {

enum class ColorMode {
  Ansi16,     // the 16 ANSI colours, which terminal themes may tint
  TrueColor,  // the exact CGA palette
  Monochrome  // attributes as a monochrome display shows them
};

// The terminal as the environment describes it.
struct TerminalEnvironment {
  std::string_view noColor;
  std::string_view term;
  std::string_view colorTerm;
};

[[nodiscard]] ColorMode chooseColorMode(const TerminalEnvironment& env);

enum class CursorLook { Underline, Block, Hidden };

// The BIOS cursor shape as the terminal can show it: a shape that fills at least the lower
// half of the cell is the tall insert cursor; start line bit 5 switches the cursor off.
[[nodiscard]] CursorLook cursorLook(std::uint8_t startLine, std::uint8_t endLine);

struct ScreenImage : CellStore {
  ScreenPos cursor{};
  CursorLook look = CursorLook::Underline;
};

class Renderer {
 public:
  explicit Renderer(ColorMode mode);

  // The bytes that turn what the terminal shows into `screen`; empty when nothing changed.
  [[nodiscard]] std::string update(const ScreenImage& screen);
  // The terminal's contents are unknown (at start, after a resize or a stop): the next update
  // clears it and draws every cell.
  void invalidate();

  // The glyph with which a cell is drawn: a monochrome display shows some cells as nothing.
  [[nodiscard]] std::string glyph(Cell cell) const;

 private:
  struct Position {
    int row = -1;  // -1: unknown
    int col = -1;  // kScreenCols: just written the last column, a wrap may be pending
  };

  [[nodiscard]] const std::string& shownGlyph(Cell cell) const;
  // Cells that look the same on the terminal share a key, whatever their bytes.
  [[nodiscard]] std::uint16_t lookOf(Cell cell) const;
  void moveTo(std::string& out, int row, int col, const ScreenImage* bridgeOver);
  void drawCell(std::string& out, const ScreenImage& screen, int row, int col);
  void changeStyle(std::string& out, std::uint8_t attr);
  void showCursor(std::string& out, const ScreenImage& screen);
  [[nodiscard]] std::string bridge(const ScreenImage& screen, int row, int col,
                                   std::size_t budget) const;

  ColorMode mode_;
  std::array<std::string, 256> styles_;
  std::array<std::uint8_t, 256> styleClass_{};  // the lowest attribute drawn alike
  std::array<std::string, 256> glyphs_;
  std::array<std::uint8_t, 256> glyphClass_{};  // the lowest byte with the same glyph
  ScreenImage shown_;
  bool valid_ = false;
  Position at_;
  std::optional<std::uint8_t> attr_;  // the attribute whose rendition is in force
  std::optional<bool> cursorVisible_;
  std::optional<CursorLook> shape_;
};

}  // namespace dz::posix
