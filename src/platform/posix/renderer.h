// Brings a terminal up to date with an 80 x 25 screen of PC cells: code page 437 glyphs in
// UTF-8, PC attributes as SGR, the hardware cursor as DECTCEM and DECSCUSR. It keeps what
// the terminal shows, so that it writes only the differences, and of the ways to write them
// (glyphs, repeats, erases, cursor steps) it takes the shortest it finds row by row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell_store.h"
#include "platform/machine.h"

namespace dz::posix {

class TerminalDescription;

// What the terminal can do beyond cursor moves and renditions. Without a description, none of
// it: blanks are then written as spaces, as on the plainest terminal.
struct TerminalAbilities {
  bool backColorErase = false;  // an erase fills in the background colour in force (bce)
  bool eraseChars = false;      // ECH (ech)
  bool eraseLine = false;       // EL (el)
  bool eraseDown = false;       // ED (ed)
  bool repeat = false;          // REP (rep)
  bool moveLines = false;       // IL and DL within a scroll region (il, dl, csr)
  friend bool operator==(const TerminalAbilities&, const TerminalAbilities&) = default;
};

[[nodiscard]] TerminalAbilities abilitiesOf(const TerminalDescription& description);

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

// Whether the cursor shows on a terminal that shows the first `rows` rows of `screen`.
[[nodiscard]] bool cursorShows(const ScreenImage& screen, int rows = kScreenRows);

class Renderer {
 public:
  explicit Renderer(ColorMode mode, TerminalAbilities abilities = {});

  // The bytes that turn what the terminal shows into `screen`; empty when nothing changed.
  [[nodiscard]] std::string update(const ScreenImage& screen);
  // The terminal's contents are unknown (at start, after a resize or a stop): the next update
  // clears it and draws every cell.
  void invalidate();
  // The terminal shows the first `rows` rows of the image (at most the screen's).
  void setRows(int rows);

 private:
  struct Position {
    int row = -1;  // -1: unknown
    int col = -1;  // kScreenCols: just written the last column, a wrap may be pending
  };
  // The rendition in force: an attribute, or unknown.
  using Pen = int;
  static constexpr Pen kUnknownPen = -1;
  // One step of a row's update, in the order written.
  struct Step {
    enum class Kind { Print, Repeat, Erase, EraseDown } kind;
    int col;
    int end;  // the first cell after the ones it draws
    Pen pen;
  };
  struct RowPlan;
  struct Terminal;
  using Looks = std::array<std::uint32_t, kScreenRows * kScreenCols>;

  [[nodiscard]] const std::string& shownGlyph(Cell cell) const;
  // The whole rendition of an attribute, from a reset.
  [[nodiscard]] const std::string& style(std::uint8_t attr) const;
  // Cells that look the same on the terminal share a key, whatever their bytes.
  [[nodiscard]] std::uint32_t lookOf(Cell cell) const;
  // The key of a blank drawn with `pen`, with its whole rendition.
  [[nodiscard]] std::uint32_t blankIn(Pen pen) const;
  // The key of what shows of a blank where the cursor is not.
  [[nodiscard]] std::uint32_t looseOf(std::uint32_t look) const;
  // Whether a cell that the terminal shows as `had` shows `want`.
  [[nodiscard]] bool shows(std::uint32_t had, std::uint32_t want) const;
  // The pen in force with the background and blink of `attr`, for a blank of that attribute.
  [[nodiscard]] Pen withGround(Pen pen, std::uint8_t attr) const;
  [[nodiscard]] bool isBlank(std::uint32_t look) const;
  // The blank that an erase leaves with `pen` in force, if it is one of ours.
  [[nodiscard]] std::optional<std::uint32_t> erasedLook(Pen pen) const;
  // Whether a space written with `pen` shows as the blank `look`.
  [[nodiscard]] bool spaceShows(Pen pen, std::uint32_t look) const;

  void clearScreen(std::string& out, const ScreenImage& screen);
  [[nodiscard]] bool rowIsShown(const Looks& want, int row) const;
  void drawRows(std::string& out, const ScreenImage& screen, const Looks& want);
  // Moves rows that are on the terminal but elsewhere; false where none are.
  bool moveRows(std::string& out, const Looks& want);
  // Draws the runs of a look down a column; false where there are none.
  bool drawColumns(std::string& out, const ScreenImage& screen, const Looks& want);
  [[nodiscard]] RowPlan planRow(const ScreenImage& screen, const std::uint32_t* want, int row,
                                bool downIsBlank) const;
  void writeRow(std::string& out, const ScreenImage& screen, const std::uint32_t* want, int row,
                const RowPlan& plan);
  [[nodiscard]] std::size_t moveCost(Position from, int row, int col) const;
  [[nodiscard]] std::size_t styleCost(Pen from, Pen to) const;
  [[nodiscard]] std::string movement(Position from, int row, int col) const;
  [[nodiscard]] std::string styleChange(Pen from, Pen to) const;
  void moveTo(std::string& out, int row, int col);
  void changeStyle(std::string& out, Pen pen);
  void showCursor(std::string& out, const ScreenImage& screen);

  ColorMode mode_;
  TerminalAbilities can_;
  int rows_ = kScreenRows;
  mutable std::array<std::string, 256> styles_;  // made as first needed
  std::array<std::uint8_t, 256> styleClass_{};   // the lowest attribute drawn alike
  std::array<std::string, 256> glyphs_;
  std::array<std::uint8_t, 256> glyphClass_{};      // the lowest byte with the same glyph
  std::array<std::uint8_t, 16> foregroundBytes_{};  // of each colour's SGR parameter
  std::array<std::uint8_t, 8> backgroundBytes_{};
  Looks shown_{};  // what the terminal shows
  bool valid_ = false;
  Position at_;
  Pen pen_ = kUnknownPen;
  std::optional<bool> cursorVisible_;
  std::optional<CursorLook> shape_;
};

}  // namespace dz::posix
