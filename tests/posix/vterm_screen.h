// libvterm as the terminal that the tests look at: bytes go in, cells come out as a user
// would see them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace dz::test {

// A colour as the terminal shows it.
struct Colour {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = 0;          // Indexed: 0-15
  std::uint32_t rgb = 0;  // Rgb: 0xRRGGBB
  friend bool operator==(const Colour&, const Colour&) = default;
};

Colour indexed(int index);
Colour rgb(std::uint32_t value);
std::string describe(const Colour& c);

struct CellLook {
  std::string text;  // the glyph in UTF-8; a blank for an empty cell
  Colour fg;
  Colour bg;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

enum class CursorShape { Block, Underline, Bar };

class VtScreen {
 public:
  VtScreen(int rows, int cols);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  // libvterm erases in the background colour in force (bce); off, it erases in the default
  // background, as terminals without bce do. Each fed write must hold whole sequences then.
  void setBackColorErase(bool on) { backColorErase_ = on; }
  void resize(int rows, int cols);
  // Forgets everything shown, as a terminal that lost its contents would.
  void wipe();

  [[nodiscard]] CellLook cell(int row, int col) const;
  // The text of `length` cells from (row, col), in UTF-8.
  [[nodiscard]] std::string text(int row, int col, int length) const;
  // A whole row, trailing blanks dropped.
  [[nodiscard]] std::string row(int row) const;
  [[nodiscard]] std::string dump() const;

  [[nodiscard]] int cursorRow() const;
  [[nodiscard]] int cursorCol() const;
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  [[nodiscard]] CursorShape cursorShape() const { return cursorShape_; }
  [[nodiscard]] int bells() const { return bells_; }
  [[nodiscard]] bool onAlternateScreen() const { return alternate_; }
  // The rendition that new text would get: default, after a reset.
  [[nodiscard]] bool penIsDefault() const;

  // From libvterm's callbacks.
  void noteProperty(int property, int value);
  void noteBell() { ++bells_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int cols_;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::Block;
  int bells_ = 0;
  bool alternate_ = false;
  bool backColorErase_ = true;
};

}  // namespace dz::test
