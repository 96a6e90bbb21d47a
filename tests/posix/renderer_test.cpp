#include "platform/posix/renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "lower_bound.h"
#include "platform/cp437.h"
#include "platform/posix/posix_video.h"
#include "replay.h"
#include "vterm_screen.h"

namespace dz::posix {
namespace {

using test::CellLook;
using test::Colour;
using test::indexed;
using test::rgb;
using test::VtScreen;

// A renderer drawing into libvterm.
class Rendering {
 public:
  // The emulator is told the same erase behaviour that the renderer is told. If they disagreed, an
  // erase meant to leave a coloured background would leave the default one, and the cell checks
  // would fail although the renderer kept to its abilities.
  explicit Rendering(ColorMode mode, TerminalAbilities can = {})
      : renderer_(mode, can), term_(25, 80) {
    term_.setBackColorErase(can.backColorErase);
  }

  // Feeds the emulator exactly what the renderer produced and hands the same bytes back, so a test
  // can check both the result and its cost. Calling the renderer directly instead would advance
  // its record without changing the emulator.
  std::string update() {
    std::string bytes = renderer_.update(image);
    term_.feed(bytes);
    return bytes;
  }
  CellLook look(int row, int col) const { return term_.cell(row, col); }
  VtScreen& term() { return term_; }
  Renderer& renderer() { return renderer_; }

  // Keeps its contents between updates, so a test touches just the cells it wants to differ from
  // the previous frame.
  ScreenImage image;

 private:
  Renderer renderer_;
  VtScreen term_;
};

// The glyph and colours of every cell are what the image holds.
::testing::AssertionResult showsImage(Rendering& r, ColorMode mode) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      Cell cell = r.image.at(row, col);
      CellLook look = r.look(row, col);
      std::string glyph = cp437::glyphUtf8(cell.ch);
      // Monochrome is left out because a cell there may hold a character and still show nothing:
      // 'X' with attribute 0x00 appears as a blank.
      if (mode != ColorMode::Monochrome && look.text != glyph) {
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": " << look.text << " instead of " << glyph;
      }
      // Bits 4 to 6 of the attribute hold the background, so a zero there must come out as palette
      // entry 0 and not as the terminal's default background. Other backgrounds are not compared
      // here; showsExactly does that.
      if (mode == ColorMode::Ansi16 && look.bg != indexed(0) && (cell.attr & 0x70) == 0) {
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": background " << test::describe(look.bg);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Renderer, UnchangedScreenWritesNothing) {
  Rendering r(ColorMode::Ansi16);
  r.image.at(3, 4) = {'A', 0x1E};
  // The first update has bytes to write whatever the image holds, because nothing is known yet
  // about the terminal's contents.
  EXPECT_FALSE(r.update().empty());
  EXPECT_EQ(r.update(), "");
}

TEST(Renderer, OneChangedCellWritesAShortSequence) {
  Rendering r(ColorMode::Ansi16);
  r.image.cursor = {14, 18};
  r.update();
  // The cell lies under the cursor left by the first update, so the change needs no move before
  // the glyph, just a way back after it.
  r.image.at(14, 18) = {'z', 0x07};
  std::string bytes = r.update();
  // Move there, the colours, the glyph, and the cursor back onto the cell.
  EXPECT_LE(bytes.size(), 32u) << bytes;
  EXPECT_EQ(r.look(14, 18).text, "z");
  EXPECT_EQ(r.term().cursorRow(), 14);
  EXPECT_EQ(r.term().cursorCol(), 18);
}

TEST(Renderer, FirstUpdateClearsAndDrawsEveryCell) {
  Rendering r(ColorMode::Ansi16);
  // The terminal starts with text on it and a red background still in force. The first update has
  // to clear both by itself, or the old letters or the red would show through in the checks below.
  r.term().feed("left over from the shell\r\n\x1b[41mred");
  // Puts each character code in its own cell, 80 to a row: code 0x7F is 127, so it lands in row 1,
  // column 47, and 0xC9 is 201, so it lands in row 2, column 41. The text checks below rely on
  // these positions.
  for (int i = 0; i < 256; ++i) r.image.at(i / 80, i % 80) = {static_cast<std::uint8_t>(i), 0x07};
  r.update();
  EXPECT_TRUE(showsImage(r, ColorMode::Ansi16)) << r.term().dump();
  // Code 0 has no visible glyph and is expected as a space, ahead of the two faces.
  EXPECT_EQ(r.term().text(0, 0, 3), " ☺☻");
  EXPECT_EQ(r.term().text(0, 16, 2), "►◄");   // 0x10 0x11
  EXPECT_EQ(r.term().text(0, 26, 3), "→←∟");  // 0x1A 0x1B 0x1C
  EXPECT_EQ(r.term().text(1, 47, 1), "⌂");    // 0x7F
  EXPECT_EQ(r.term().text(2, 41, 3), "╔╩╦");  // 0xC9 0xCA 0xCB
}

// Glyph, colours and blink of every cell in the 16 ANSI colours, and the cursor where it shows.
// Of a blank only the background and blink show, but where the cursor stands on one, its
// foreground too: many terminals draw the cursor in the colours of its cell.
// A cell in the 16 ANSI colours as it must show; of a blank the foreground counts only with
// the cursor on it.
CellLook ansiLook(Cell cell) {
  constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = cell.attr & 0x0F;
  CellLook look{cp437::glyphUtf8(cell.ch), indexed(fg < 8 ? ansiOfPc[fg] : 8 + ansiOfPc[fg - 8]),
                indexed(ansiOfPc[(cell.attr >> 4) & 0x07])};
  look.blink = (cell.attr & 0x80) != 0;
  return look;
}

bool showsAnsi(const CellLook& got, const CellLook& want, bool cursorOn) {
  bool blank = want.text == " ";
  return got.text == want.text && got.bg == want.bg && got.blink == want.blink &&
         ((blank && !cursorOn) || got.fg == want.fg);
}

bool cursorOn(const ScreenImage& image, int row, int col) {
  return image.cursor.row == row && image.cursor.col == col && image.look != CursorLook::Hidden;
}

::testing::AssertionResult showsExactly(const VtScreen& term, const ScreenImage& image) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      CellLook want = ansiLook(image.at(row, col));
      CellLook got = term.cell(row, col);
      if (!showsAnsi(got, want, cursorOn(image, row, col))) {
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": " << got.text << " "
               << test::describe(got.fg) << " on " << test::describe(got.bg)
               << (got.blink ? " blinking" : "") << " instead of " << want.text << " "
               << test::describe(want.fg) << " on " << test::describe(want.bg)
               << (want.blink ? " blinking" : "") << "\n"
               << term.dump();
      }
    }
  }
  if (image.cursor.row < kScreenRows &&
      (term.cursorRow() != image.cursor.row || term.cursorCol() != image.cursor.col)) {
    return ::testing::AssertionFailure()
           << "cursor at " << term.cursorRow() << "," << term.cursorCol() << " instead of "
           << int(image.cursor.row) << "," << int(image.cursor.col);
  }
  return ::testing::AssertionSuccess();
}

// As a monochrome display shows each cell: black on black as nothing, a blank as the default
// background (bold and blink make no difference to it, but where the cursor stands on it), and
// otherwise the glyph with bold, underline, reverse video and blink.
::testing::AssertionResult showsMonochrome(const VtScreen& term, const ScreenImage& image) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      Cell cell = image.at(row, col);
      bool visible = (cell.attr & 0x77) != 0;
      CellLook want;
      want.text = visible ? cp437::glyphUtf8(cell.ch) : " ";
      want.underline = (cell.attr & 0x77) == 0x01;
      want.reverse = (cell.attr & 0x77) == 0x70;
      want.bold = visible && (cell.attr & 0x08) != 0;
      want.blink = visible && (cell.attr & 0x80) != 0;
      bool blank = want.text == " " && !want.underline && !want.reverse;
      CellLook got = term.cell(row, col);
      if (got.text != want.text || got.underline != want.underline || got.reverse != want.reverse ||
          got.bg != Colour{} ||
          ((!blank || cursorOn(image, row, col)) &&
           (got.bold != want.bold || got.blink != want.blink))) {
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << ": attribute " << int(cell.attr) << " shows "
               << got.text << (got.bold ? " bold" : "") << (got.underline ? " underlined" : "")
               << (got.reverse ? " reversed" : "") << (got.blink ? " blinking" : "") << " on "
               << test::describe(got.bg) << "\n"
               << term.dump();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The first flag is the erase in the colour in force; the cases below that begin with false
// describe a terminal that erases in its default colours.
constexpr TerminalAbilities kEverything{true, true, true, true, true, true};

// Every way of erasing, on a terminal that erases in the colour in force and on one that erases
// in its default colours, and with none.
TEST(Renderer, ScatteredChangesEndAsTheImage) {
  for (TerminalAbilities can :
       {TerminalAbilities{}, kEverything, TerminalAbilities{false, true, true, true, true, true}}) {
    for (ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor, ColorMode::Monochrome}) {
      Rendering r(mode, can);
      // A fixed seed, started afresh for each combination of abilities and mode, gives them the
      // same sequence of changes and makes a failing round repeatable.
      std::mt19937 random(7);
      r.update();
      for (int round = 0; round < 40; ++round) {
        // From 0 to 59 runs, so a round may change no cell and still move the cursor.
        int changes = static_cast<int>(random() % 60);
        for (int i = 0; i < changes; ++i) {
          int row = static_cast<int>(random() % 25), col = static_cast<int>(random() % 80);
          // Runs of a few cells in one attribute, as screens draw them: text, a line, blanks.
          auto attr = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 256 : 0x1E);
          // Kind 0 draws a new character for each cell, like text; kind 1 repeats one character,
          // like a line; kind 2 writes blanks. The last two give the renderer something to repeat
          // or erase.
          int kind = static_cast<int>(random() % 3);
          auto ch = static_cast<std::uint8_t>(random() % 256);
          // The limit is drawn again before each cell, so short runs are more common than long
          // ones: the second cell is reached with a chance of 29 in 30, and once ten cells are
          // written the next follows with 20 in 30. The test on col + k ends a run at the right
          // edge instead of letting it spill into the next row.
          for (int k = 0; k < 1 + static_cast<int>(random() % 30) && col + k < 80; ++k) {
            if (kind == 0) ch = static_cast<std::uint8_t>(random() % 256);
            r.image.at(row, col + k) = {kind == 2 ? std::uint8_t{0x20} : ch, attr};
          }
        }
        // Row 25 comes up about once in 26 rounds and hides the cursor, so hiding it and showing
        // it again are mixed in with the drawing.
        r.image.cursor = {static_cast<std::uint8_t>(random() % 26),
                          static_cast<std::uint8_t>(random() % 80)};
        r.update();
        // A fatal assertion ends the test at the first bad frame. Each round builds on the one
        // before, so a wrong cell would otherwise be reported again in later rounds.
        ASSERT_TRUE(showsImage(r, mode)) << "round " << round << "\n" << r.term().dump();
        if (mode == ColorMode::Ansi16) {
          ASSERT_TRUE(showsExactly(r.term(), r.image)) << "round " << round;
        }
        if (mode == ColorMode::Monochrome) {
          ASSERT_TRUE(showsMonochrome(r.term(), r.image)) << "round " << round;
        }
      }
    }
  }
}

// Makes control bytes readable in a failure message: ESC is spelled out and the others take caret
// notation, so "\r\n" becomes "^M^J", as 0x0D + 0x40 is 'M' and 0x0A + 0x40 is 'J'.
std::string escaped(std::string_view bytes) {
  std::string out;
  // The bytes are read as unsigned because where char is signed a UTF-8 byte above 0x7F would be
  // negative and be taken for a control byte.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC";
    } else if (c < 0x20) {
      out += "^" + std::string(1, static_cast<char>(c + 0x40));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A second frame after a first one of blanks in `ground`, with the cursor at `before`. The
// terminal must show it, in no more bytes than `plan` (one good way of writing it); where the
// bytes themselves are the point (what a terminal could take two ways), in exactly those; and
// where an erase would not show the blanks, within the budget without one.
enum class Bytes { AtMost, Exactly, WithoutErase };

bool erases(std::string_view bytes) {
  for (std::string_view erase : {"X", "K", "J"}) {
    for (std::size_t at = bytes.find(erase); at != std::string_view::npos;
         at = bytes.find(erase, at + 1)) {
      std::size_t csi = bytes.rfind("\x1b[", at);
      if (csi != std::string_view::npos && bytes.find_first_not_of("0123456789;", csi + 2) == at) {
        return true;
      }
    }
  }
  return false;
}

struct UpdateCase {
  const char* what;
  std::uint8_t ground;
  ScreenPos before;
  std::vector<std::pair<ScreenPos, Cell>> changes;
  ScreenPos after;
  std::string plan;
  Bytes check = Bytes::AtMost;
  // Stands last and has a default, so a case that needs no special ability can leave it out.
  TerminalAbilities can{};
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) {
  *os << c.what;
}

class UpdateBytes : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateBytes, ShowsTheChangeWithinItsBudget) {
  const UpdateCase& c = GetParam();
  Rendering r(ColorMode::Ansi16, c.can);
  for (Cell& cell : r.image.cells) cell = {0x20, c.ground};
  r.image.cursor = c.before;
  r.update();
  for (const auto& [pos, cell] : c.changes) r.image.at(pos.row, pos.col) = cell;
  r.image.cursor = c.after;
  std::string bytes = r.update();
  if (c.check == Bytes::Exactly) {
    EXPECT_EQ(escaped(bytes), escaped(c.plan));
  } else {
    EXPECT_LE(bytes.size(), c.plan.size()) << escaped(bytes) << " against " << escaped(c.plan);
  }
  if (c.check == Bytes::WithoutErase) {
    EXPECT_FALSE(erases(bytes)) << escaped(bytes);
  }
  EXPECT_TRUE(showsExactly(r.term(), r.image)) << escaped(bytes);
}

// Row 25 is one past the last row. A case that ends here needs no move back after drawing; the
// "\x1b[?25l" that closes its bytes hides the cursor that the first frame left visible.
constexpr ScreenPos kHidden{25, 0};

// `count` cells from `from` in reading order, all `cell`.
std::vector<std::pair<ScreenPos, Cell>> run(ScreenPos from, int count, Cell cell) {
  std::vector<std::pair<ScreenPos, Cell>> cells;
  // Counting cells in one number lets a run cross row ends. From {19, 40}, 440 cells run from 19 *
  // 80 + 40 = 1560 up to 2000, which is exactly the end of the screen.
  for (int i = from.row * 80 + from.col; i < from.row * 80 + from.col + count; ++i) {
    cells.push_back({{static_cast<std::uint8_t>(i / 80), static_cast<std::uint8_t>(i % 80)}, cell});
  }
  return cells;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, UpdateBytes, ::testing::ValuesIn(std::vector<UpdateCase>{
    {"an echo at the cursor steps back onto its cell",
     0x07, {14, 18}, {{{14, 18}, {'Q', 0x07}}}, {14, 18}, "Q\b"},
    {"a key that changes nothing writes nothing",
     0x07, {14, 18}, {}, {14, 18}, "", Bytes::Exactly},
    {"a look-alike blank is not drawn",
     0x07, {14, 18}, {{{3, 3}, {0x00, 0x07}}}, {14, 18}, "", Bytes::Exactly},
    {"a row down in the same column",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x07}}, {{11, 10}, {'B', 0x07}}}, kHidden,
     "A\n\bB\x1b[?25l"},
    {"a short gap is written over",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x07}}, {{10, 12}, {'B', 0x07}}}, kHidden,
     "A B\x1b[?25l"},
    {"a long gap is stepped over",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x07}}, {{10, 30}, {'B', 0x07}}}, kHidden,
     "A\x1b[19CB\x1b[?25l"},
    {"the start of the next row",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x07}}, {{11, 0}, {'B', 0x07}}}, kHidden,
     "A\r\nB\x1b[?25l"},
    {"down and back",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x07}}, {{12, 2}, {'B', 0x07}}}, kHidden,
     "A\n\n\x1b[9DB\x1b[?25l"},
    {"far away the move is absolute",
     0x07, {0, 0}, {{{20, 70}, {'A', 0x07}}}, kHidden, "\x1b[21;71HA\x1b[?25l"},
    {"the cursor goes back up",
     0x07, {10, 10}, {{{11, 10}, {'A', 0x07}}}, {10, 11}, "\nA\x1b[A"},
    // After the last column a wrap may be pending, which terminals settle differently: no
    // backspace from there.
    {"after the last column",
     0x07, {10, 10}, {{{10, 79}, {'A', 0x07}}}, {10, 78}, "\x1b[69CA\r\x1b[78C", Bytes::Exactly},
    {"only the foreground changes",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x0C}}}, kHidden, "\x1b[91mA\x1b[?25l"},
    {"only the background changes",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x17}}}, kHidden, "\x1b[44mA\x1b[?25l"},
    {"both colours change",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x1E}}}, kHidden, "\x1b[93;44mA\x1b[?25l"},
    {"blink on",
     0x07, {10, 10}, {{{10, 10}, {'A', 0x87}}}, kHidden, "\x1b[5mA\x1b[?25l"},
    {"blink off",
     0x87, {10, 10}, {{{10, 10}, {'A', 0x07}}}, kHidden, "\x1b[25mA\x1b[?25l"},
    {"a reset when that is shorter",
     0x8F, {10, 10}, {{{10, 10}, {'A', 0x17}}}, kHidden, "\x1b[0;37;44mA\x1b[?25l"},
    {"blanks in another background are erased in it",
     0x07, {10, 10}, run({10, 10}, 20, {' ', 0x1E}), kHidden,
     "\x1b[93;44m\x1b[20X\x1b[?25l", Bytes::AtMost, kEverything},
    // Without bce an erase leaves the terminal's default background.
    {"where erasing takes the default background they are written",
     0x07, {10, 10}, run({10, 10}, 20, {' ', 0x1E}), kHidden,
     "\x1b[93;44m                    \x1b[?25l", Bytes::WithoutErase,
     {false, true, true, true, false}},
    // Terminals differ in whether an erase keeps blink: blinking blanks are written.
    {"blinking blanks are written, not erased",
     0x07, {10, 10}, run({10, 10}, 20, {' ', 0x9E}), kHidden,
     "\x1b[93;44;5m \x1b[19b\x1b[?25l", Bytes::WithoutErase, kEverything},
    {"a blank's foreground does not show",
     0x07, {10, 10}, run({10, 10}, 20, {' ', 0x0E}), kHidden, "\x1b[?25l", Bytes::AtMost,
     kEverything},
    {"but where the cursor stands on it",
     0x07, {10, 10}, run({10, 10}, 20, {' ', 0x0E}), {10, 10}, "\x1b[93m \b", Bytes::AtMost,
     kEverything},
    {"blanks to the end of the row",
     0x07, {10, 40}, run({10, 40}, 40, {' ', 0x17}), kHidden, "\x1b[44m\x1b[K\x1b[?25l",
     Bytes::AtMost, kEverything},
    {"blanks to the end of the screen",
     0x07, {19, 40}, run({19, 40}, 440, {' ', 0x17}), kHidden, "\x1b[44m\x1b[J\x1b[?25l",
     Bytes::AtMost, kEverything},
    {"text after erased blanks",
     0x07, {10, 10},
     [] {
       auto cells = run({10, 10}, 20, {' ', 0x17});
       cells.push_back({{10, 30}, {'A', 0x17}});
       return cells;
     }(),
     kHidden, "\x1b[44m \x1b[19bA\x1b[?25l", Bytes::AtMost, kEverything},
    {"a run of one character is repeated",
     0x07, {10, 10}, run({10, 10}, 20, {'-', 0x07}), kHidden, "-\x1b[19b\x1b[?25l",
     Bytes::AtMost, kEverything},
    // Some emulators lose track of the cursor after a repeat into the last two columns.
    {"a repeat stops short of the last two columns",
     0x07, {10, 60}, run({10, 60}, 20, {'-', 0x07}), kHidden, "-\x1b[17b--\x1b[?25l",
     Bytes::Exactly, kEverything},
    // Some terminals repeat only a character of one byte.
    {"a glyph of more than one byte is not repeated",
     0x07, {10, 10}, run({10, 10}, 3, {0xCD, 0x07}), kHidden, "\u2550\u2550\u2550\x1b[?25l",
     Bytes::Exactly, kEverything},
}));
// clang-format on

// A cursor moved onto a blank whose foreground the terminal does not show yet, and nothing else
// changed: the blank is drawn again in its colours, on every terminal.
TEST(Renderer, ACursorMovedOntoABlankShowsItsForeground) {
  for (TerminalAbilities can : {kEverything, TerminalAbilities{}}) {
    Rendering r(ColorMode::Ansi16, can);
    for (Cell& cell : r.image.cells) cell = {' ', 0x17};
    for (int col = 0; col < 80; ++col)
      r.image.at(10, col) = {' ', static_cast<std::uint8_t>(0x10 | (col % 16))};
    r.image.cursor = kHidden;
    r.update();
    for (int c : {0, 5, 6, 79, 40}) {
      auto col = static_cast<std::uint8_t>(c);
      r.image.cursor = {10, col};
      std::string bytes = r.update();
      EXPECT_TRUE(showsExactly(r.term(), r.image)) << int(col) << ": " << escaped(bytes);
      // A move, the colour, the blank, back onto it; the first time the shape and visibility.
      EXPECT_LE(bytes.size(), 24u) << escaped(bytes);
    }
  }
}

// Rows that moved down or up are moved on the terminal, within a region that keeps the rows
// around them, and whatever the erase leaves in the rows opened is drawn over.
TEST(Renderer, RowsThatMovedAreMovedOnTheTerminal) {
  // On this terminal the opened rows come up in the default background instead of blue, so the
  // renderer has to paint them after the move.
  TerminalAbilities noBce = kEverything;
  noBce.backColorErase = false;
  for (TerminalAbilities can : {kEverything, noBce}) {
    // Moving down by 3 calls for inserted lines and moving up by 3 for deleted ones, which is what
    // the search for "\x1b[3L" or "\x1b[3M" below tells apart.
    for (int shift : {3, -3}) {
      Rendering r(ColorMode::Ansi16, can);
      for (Cell& cell : r.image.cells) cell = {' ', 0x17};
      auto write = [&r](int row, std::string_view text, std::uint8_t attr) {
        for (std::size_t i = 0; i < text.size(); ++i) {
          r.image.at(row, static_cast<int>(i) + 2) = {static_cast<std::uint8_t>(text[i]), attr};
        }
      };
      for (int row = 5; row < 15; ++row) {
        // The row number makes each entry different, so a moved row can be matched with just one
        // old row. At 47 or 48 characters each, the ten entries would take over 450 bytes to write
        // again, far above the 150 allowed below.
        write(row, "entry " + std::to_string(row) + " of the list, long enough to be worth it",
              0x1E);
      }
      // The title in row 0 and the status line in row 22 lie outside the rows touched by either
      // shift, 2 to 14 or 5 to 17. They catch a move that drags along more than the list.
      write(0, "a title that stays", 0x1F);
      write(22, "a status line that stays", 0x1F);
      r.image.cursor = kHidden;
      r.update();
      // The rows are copied from this snapshot because the old and new places overlap. Moving them
      // within the image would read rows that had already been overwritten.
      ScreenImage before = r.image;
      for (int row = 5; row < 15; ++row) {
        // Blanks the old places before the copy, so that the rows not covered again, 5 to 7 when
        // moving down and 12 to 14 when moving up, are left as plain blue.
        for (int col = 0; col < 80; ++col) r.image.at(row, col) = {' ', 0x17};
      }
      for (int row = 5; row < 15; ++row) {
        for (int col = 0; col < 80; ++col) r.image.at(row + shift, col) = before.at(row, col);
      }
      std::string bytes = r.update();
      EXPECT_NE(bytes.find(shift > 0 ? "\x1b[3L" : "\x1b[3M"), std::string::npos) << escaped(bytes);
      EXPECT_LT(bytes.size(), 150u) << escaped(bytes);
      EXPECT_TRUE(showsExactly(r.term(), r.image)) << escaped(bytes);
    }
  }
}

TEST(Renderer, MonochromeInvisibleCellsDoNotChangeByCharacter) {
  Rendering r(ColorMode::Monochrome);
  r.image.at(4, 4) = {'X', 0x00};
  r.image.cursor = kHidden;
  r.update();
  // Both the character and the bold bit change, yet 0x00 and 0x08 look the same on a monochrome
  // display, so nothing may be written.
  r.image.at(4, 4) = {'Y', 0x08};
  EXPECT_EQ(r.update(), "");
  r.image.at(4, 4) = {'Y', 0x07};
  // Looks at the terminal before the update: the image already holds a visible 'Y', but the screen
  // must still be blank, which shows that the earlier 'X' was not drawn.
  EXPECT_EQ(r.look(4, 4).text, " ");
  r.update();
  EXPECT_EQ(r.look(4, 4).text, "Y");
}

struct SessionCase {
  const char* what;
  TerminalAbilities can;
  bool synchronized;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.what;
}

class WholeSessions : public ::testing::TestWithParam<SessionCase> {};

// Every flush of a long session over every editor leaves the terminal showing the screen.
TEST_P(WholeSessions, ShowEveryFrame) {
  VtScreen term(25, 80);
  term.setBackColorErase(GetParam().can.backColorErase);
  int frames = 0;
  std::size_t bytes = 0;
  ::testing::AssertionResult shown = ::testing::AssertionSuccess();
  replay::Hooks hooks;
  // The emulator has to receive a frame's output before the flushed hook runs, since that hook
  // compares the emulator with the image at once.
  hooks.output = [&](std::string_view out) {
    term.feed(out);
    bytes += out.size();
  };
  hooks.flushed = [&](const ScreenImage& image, std::size_t keysRead, bool) {
    ++frames;
    // Once a frame has failed, later ones are counted but not compared, so the message keeps the
    // first mismatch and the number of keys read up to it.
    if (shown) {
      shown = showsExactly(term, image);
      if (!shown) shown << "\nafter key " << keysRead;
    }
  };
  replay::TerminalModel model{GetParam().can, GetParam().synchronized};
  EXPECT_EQ(replay::run(replay::keyRuns(), replay::Painting::Differences, hooks, model), 0);
  // The result starts out as success, so a replay that flushed nothing would pass without this
  // check.
  EXPECT_GT(frames, 1);
  EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, WholeSessions,
    ::testing::ValuesIn(std::vector<SessionCase>{
        {"erases in the colour in force, repeats, synchronizes", replay::kXtermLike.can, true},
        {"erases in its default colours", {false, true, true, true, true, true}, false},
        {"can do nothing but move and colour", {}, false},
    }));

// Whether the terminal shows row `row` of the image, cell for cell as showsExactly has it.
bool showsRow(const VtScreen& term, int termRow, const ScreenImage& image, int row) {
  for (int col = 0; col < kScreenCols; ++col) {
    if (!showsAnsi(term.cell(termRow, col), ansiLook(image.at(row, col)),
                   cursorOn(image, row, col))) {
      return false;
    }
  }
  return true;
}

// A terminal of fewer rows shows every row of the image but spacers, in order, with the cursor
// on its own row.
::testing::AssertionResult showsAllButSpacers(const VtScreen& term, int rows,
                                              const ScreenImage& image) {
  int termRow = 0;
  int cursorRow = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    if (termRow < rows && showsRow(term, termRow, image, row)) {
      if (row == image.cursor.row) cursorRow = termRow;
      ++termRow;
    } else if (!isSpacer(image, row)) {
      return ::testing::AssertionFailure() << "row " << row << " is missing\n" << term.dump();
    }
  }
  if (termRow != rows) return ::testing::AssertionFailure() << "rows left over\n" << term.dump();
  if (image.cursor.row < kScreenRows && image.look != CursorLook::Hidden &&
      (term.cursorRow() != cursorRow || term.cursorCol() != image.cursor.col)) {
    return ::testing::AssertionFailure()
           << "cursor at " << term.cursorRow() << "," << term.cursorCol() << " instead of "
           << cursorRow << "," << int(image.cursor.col) << "\n"
           << term.dump();
  }
  return ::testing::AssertionSuccess();
}

// Every frame of the long session over every editor, on a terminal of 24 and of 23 rows.
TEST(FewerRows, EveryFrameShowsAllButSpacerRows) {
  for (int rows : {24, 23}) {
    for (TerminalAbilities can : {replay::kXtermLike.can, TerminalAbilities{}}) {
      VtScreen term(rows, 80);
      term.setBackColorErase(can.backColorErase);
      ::testing::AssertionResult shown = ::testing::AssertionSuccess();
      replay::Hooks hooks;
      hooks.output = [&](std::string_view out) { term.feed(out); };
      hooks.flushed = [&](const ScreenImage& image, std::size_t keysRead, bool) {
        if (!shown) return;
        shown = showsAllButSpacers(term, rows, image);
        if (!shown) shown << "\nafter key " << keysRead << " at " << rows << " rows";
      };
      replay::TerminalModel model{can, false, rows};
      EXPECT_EQ(replay::run(replay::keyRuns(), replay::Painting::Differences, hooks, model), 0);
      EXPECT_TRUE(shown);
    }
  }
}

TEST(FewerRows, SpacersAreLeftOutTheSameWhileTheyStaySpacers) {
  ScreenImage screen;
  auto text = [&screen](int row) { screen.at(row, 10) = {'x', 0x07}; };
  for (int row = 0; row < kScreenRows; ++row) {
    screen.at(row, 0) = {0xBA, 0x07};  // ║ at both sides of every row
    screen.at(row, 79) = {0xBA, 0x07};
    if (row % 3 != 0) text(row);
  }
  screen.cursor = {25, 0};
  // Spacers at 0, 3, 6, ... 24: one of each, the lowest first.
  auto out = rowsToLeaveOut(screen, 2);
  ASSERT_TRUE(out);
  EXPECT_TRUE((*out)[24] && (*out)[21]);
  // Text comes into row 24: it stays, another spacer goes instead, row 21 is kept left out.
  text(24);
  auto next = rowsToLeaveOut(screen, 2, *out);
  ASSERT_TRUE(next);
  EXPECT_TRUE((*next)[21] && (*next)[18]);
  EXPECT_FALSE((*next)[24]);
  // Never the cursor's row.
  screen.cursor = {18, 5};
  auto withCursor = rowsToLeaveOut(screen, 2, *next);
  ASSERT_TRUE(withCursor);
  EXPECT_FALSE((*withCursor)[18]);
  EXPECT_TRUE((*withCursor)[21] && (*withCursor)[15]);
  // Too few spacers: nothing, and the terminal says how large it must be.
  for (int row = 0; row < 21; ++row) text(row);
  EXPECT_TRUE(rowsToLeaveOut(screen, 1));
  EXPECT_FALSE(rowsToLeaveOut(screen, 2));
  std::string written;
  PosixVideo video(
      ColorMode::Ansi16, [&](std::string_view b) { written += b; }, {}, [] { return 23; });
  for (std::uint8_t row = 0; row < kScreenRows; ++row) {
    for (std::uint8_t col = 0; col < kScreenCols; ++col) {
      video.writeChars({row, col}, screen.at(row, col).ch, 0x07, 1);
    }
  }
  video.flush();
  EXPECT_FALSE(video.seen());
  VtScreen term(23, 80);
  term.feed(written);
  EXPECT_EQ(term.row(0), "Enlarge the terminal to 80 x 24 to go on.");
}

// The benchmark's bound is one that no way of writing a frame comes in under: here a list that
// scrolls by a row while a mark moves in every row, written by scrolling the whole screen and
// patching the marks, and by our renderer. No row of the frame before is one of the new frame.
TEST(LowerBound, NoWayOfWritingAFrameComesInUnderIt) {
  Rendering r(ColorMode::Ansi16, kEverything);
  // Each entry unlike the ones beside it, in every column.
  auto line = [](int n, int mark) {
    std::string text(kScreenCols, ' ');
    // Neighbouring entries start 7 letters apart in the alphabet, entry 0 with 'A' and entry 1
    // with 'H', so they differ in each of the 40 lettered columns. The other 40 are blank except
    // for the mark.
    for (int col = 0; col < 40; ++col)
      text[static_cast<std::size_t>(col)] = static_cast<char>('A' + (n * 7 + col) % 26);
    text[static_cast<std::size_t>(mark)] = '*';
    return text;
  };
  auto fill = [&r](int row, const std::string& text) {
    for (int col = 0; col < kScreenCols; ++col) {
      r.image.at(row, col) = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(col)]), 0x1E};
    }
  };
  // The marks start in column 50 and move to 60 in the new frame, so a row that only scrolls up is
  // still wrong in two cells.
  for (int row = 0; row < kScreenRows; ++row) fill(row, line(row, 50));
  r.image.cursor = kHidden;
  r.update();
  const ScreenImage before = r.image;
  // Sets the colours of attribute 0x1E, goes to the bottom row and sends a line feed, which
  // scrolls the whole screen up by one. The row that opens is filled with blue because this
  // terminal erases in the colour in force.
  std::string written = "\x1b[0;93;44m\x1b[25H\n";
  for (int row = 0; row < kScreenRows - 1; ++row) {
    fill(row, line(row + 1, 60));
    // After the scroll this row holds the right letters with the mark still in column 50. Column
    // 51 counted from 1 is that cell: the space wipes the old mark and leaves the cursor in column
    // 51 counted from 0, and nine steps right reach column 60 for the new one.
    written += "\x1b[" + std::to_string(row + 1) + ";51H \x1b[9C*";
  }
  fill(kScreenRows - 1, line(kScreenRows, 60));
  // The bottom row gets its 40 letters, then a step of 20 columns to the mark. The blanks stepped
  // over are the ones the scroll left, so this too depends on the blue erase.
  written += "\x1b[25H" + line(kScreenRows, 60).substr(0, 40) + "\x1b[20C*";
  r.term().feed(written);
  // The handwritten bytes must really produce the new frame, or their length would say nothing
  // about the bound.
  ASSERT_TRUE(showsExactly(r.term(), r.image));
  bench::LowerBound bound;
  (void)bound.frame(nullptr, before);
  // The bound is asked about the two frames in the order they appear, first the old one with
  // nothing before it, then the new one against the old. The second answer is the one compared.
  std::size_t least = bound.frame(&before, r.image);
  EXPECT_LE(least, written.size());
  // A second pair is needed because the handwritten bytes went straight to the first emulator,
  // behind its renderer's back. This one draws the old frame itself, and its next update is then
  // the real cost of the change.
  Rendering ours(ColorMode::Ansi16, kEverything);
  ours.image = before;
  (void)ours.update();
  ours.image = r.image;
  EXPECT_LE(least, ours.update().size());
}

TEST(Renderer, InvalidatedTerminalIsDrawnAgain) {
  Rendering r(ColorMode::Ansi16);
  r.image.at(5, 5) = {0xDB, 0x4E};
  r.update();
  r.term().wipe();
  // The renderer compares the image with its own record and cannot tell that the terminal was
  // wiped, so it finds nothing to write. Whoever disturbs the screen has to call invalidate for it
  // to be redrawn.
  EXPECT_EQ(r.update(), "");
  r.renderer().invalidate();
  r.update();
  EXPECT_EQ(r.look(5, 5).text, "█");
  // Attribute 0x4E has PC background 4, red, which is number 1 in ANSI order.
  EXPECT_EQ(r.look(5, 5).bg, indexed(1));
}

struct ColourCase {
  std::uint8_t attr;
  Colour fg;
  Colour bg;
  bool blink;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << "attribute " << int(c.attr);
}

class AnsiColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(AnsiColours, PcNumbersInAnsiOrder) {
  Rendering r(ColorMode::Ansi16);
  // A visible letter is used because the foreground of a blank may be left as it was.
  r.image.at(0, 0) = {'X', GetParam().attr};
  r.update();
  EXPECT_EQ(r.look(0, 0).fg, GetParam().fg) << test::describe(r.look(0, 0).fg);
  EXPECT_EQ(r.look(0, 0).bg, GetParam().bg) << test::describe(r.look(0, 0).bg);
  EXPECT_EQ(r.look(0, 0).blink, GetParam().blink);
  // Bright colours must come from the palette's upper half: 0x0C is entry 9, not entry 1 with
  // bold, which some terminals would show as a heavier font.
  EXPECT_FALSE(r.look(0, 0).bold);
}

// In 0x59, foreground 9 becomes 8 + 4 = 12, while background 5 stays 5. In 0xCF the high four bits
// are 12, which is blink plus background 4, so entry 1 is expected with blink and not a bright
// background.
INSTANTIATE_TEST_SUITE_P(Attributes, AnsiColours,
                         ::testing::ValuesIn(std::vector<ColourCase>{
                             {0x07, indexed(7), indexed(0), false},
                             {0x1E, indexed(11), indexed(4), false},  // yellow on blue
                             {0x06, indexed(3), indexed(0), false},   // brown
                             {0x0C, indexed(9), indexed(0), false},   // light red
                             {0x0A, indexed(10), indexed(0), false},  // light green
                             {0x4F, indexed(15), indexed(1), false},  // white on red
                             {0x30, indexed(0), indexed(6), false},   // black on cyan
                             {0x59, indexed(12), indexed(5), false},  // light blue on magenta
                             {0x78, indexed(8), indexed(7), false},   // dark grey on grey
                             {0x8F, indexed(15), indexed(0), true},
                             {0xCF, indexed(15), indexed(1), true},
                         }));

class TrueColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TrueColours, ExactCgaPalette) {
  Rendering r(ColorMode::TrueColor);
  r.image.at(0, 0) = {'X', GetParam().attr};
  r.update();
  EXPECT_EQ(r.look(0, 0).fg, GetParam().fg) << test::describe(r.look(0, 0).fg);
  EXPECT_EQ(r.look(0, 0).bg, GetParam().bg) << test::describe(r.look(0, 0).bg);
  EXPECT_EQ(r.look(0, 0).blink, GetParam().blink);
}

// Colour 6 is brown, 0xAA5500, and does not follow the pattern that would give a dark yellow. In
// 0xE9 it is the background, since 14 in the high bits is blink plus 6.
INSTANTIATE_TEST_SUITE_P(Attributes, TrueColours,
                         ::testing::ValuesIn(std::vector<ColourCase>{
                             {0x06, rgb(0xAA5500), rgb(0x000000), false},
                             {0x1E, rgb(0xFFFF55), rgb(0x0000AA), false},
                             {0x78, rgb(0x555555), rgb(0xAAAAAA), false},
                             {0xE9, rgb(0x5555FF), rgb(0xAA5500), true},
                         }));

struct MonoCase {
  std::uint8_t attr;
  bool visible;
  bool bold;
  bool underline;
  bool reverse;
  bool blink;
};

void PrintTo(const MonoCase& c, std::ostream* os) {
  *os << "attribute " << int(c.attr);
}

class Monochrome : public ::testing::TestWithParam<MonoCase> {};

TEST_P(Monochrome, AsAMonochromeDisplayShowsIt) {
  Rendering r(ColorMode::Monochrome);
  r.image.at(0, 0) = {'X', GetParam().attr};
  r.update();
  CellLook look = r.look(0, 0);
  EXPECT_EQ(look.text, GetParam().visible ? "X" : " ");
  EXPECT_EQ(look.bold, GetParam().bold);
  EXPECT_EQ(look.underline, GetParam().underline);
  EXPECT_EQ(look.reverse, GetParam().reverse);
  EXPECT_EQ(look.blink, GetParam().blink);
  // Both colours must stay at the terminal's default, so this mode has to express a cell through
  // text flags alone.
  EXPECT_EQ(look.fg, Colour{}) << test::describe(look.fg);
  EXPECT_EQ(look.bg, Colour{}) << test::describe(look.bg);
}

// The last two cases differ from black and from the two special pairs, so they show as plain text:
// 0x17 is not underlined although it has a coloured background, and 0x71 is not reversed although
// its background is 7.
INSTANTIATE_TEST_SUITE_P(Attributes, Monochrome,
                         ::testing::ValuesIn(std::vector<MonoCase>{
                             // visible bold underline reverse blink
                             {0x00, false, false, false, false, false},
                             {0x08, false, false, false, false, false},
                             {0x80, false, false, false, false, false},
                             {0x88, false, false, false, false, false},
                             {0x07, true, false, false, false, false},
                             {0x0F, true, true, false, false, false},
                             {0x01, true, false, true, false, false},
                             {0x09, true, true, true, false, false},
                             {0x70, true, false, false, true, false},
                             {0xF0, true, false, false, true, true},
                             {0x87, true, false, false, false, true},
                             {0x17, true, false, false, false, false},
                             {0x71, true, false, false, false, false},
                         }));

TEST(Renderer, CursorShapeAndVisibility) {
  Rendering r(ColorMode::Ansi16);
  r.image.cursor = {14, 18};
  r.image.look = cursorLook(6, 7);
  r.update();
  EXPECT_TRUE(r.term().cursorVisible());
  EXPECT_EQ(r.term().cursorShape(), test::CursorShape::Underline);
  // Neither the cells nor the cursor position change here, so the update has to notice the shape
  // on its own.
  r.image.look = cursorLook(3, 7);
  r.update();
  EXPECT_EQ(r.term().cursorShape(), test::CursorShape::Block);
  r.image.cursor = {25, 0};
  r.update();
  EXPECT_FALSE(r.term().cursorVisible());
  // Moving back onto the screen must make the cursor visible again as well as place it.
  r.image.cursor = {3, 3};
  r.update();
  EXPECT_TRUE(r.term().cursorVisible());
  EXPECT_EQ(r.term().cursorRow(), 3);
}

// The arguments are the first and last scan lines of the cursor. Two lines, as in 6 to 7 or 11 to
// 12, give an underline; 3 to 7 and 5 to 12 are tall enough for a block. Bit 5 of the first value,
// 0x20, is the BIOS way of turning the cursor off.
TEST(CursorLook, FromBiosShapes) {
  EXPECT_EQ(cursorLook(6, 7), CursorLook::Underline);
  EXPECT_EQ(cursorLook(11, 12), CursorLook::Underline);
  EXPECT_EQ(cursorLook(3, 7), CursorLook::Block);
  EXPECT_EQ(cursorLook(5, 12), CursorLook::Block);
  EXPECT_EQ(cursorLook(0x20, 0), CursorLook::Hidden);
}

TEST(ColorModeChoice, FromTheEnvironment) {
  struct Case {
    TerminalEnvironment env;
    ColorMode mode;
  };
  // Some cases set rules against each other: a set noColor wins over "truecolor", and so does the
  // terminal name vt102. The "linux" case shows that a name without a colour suffix can still get
  // 16 colours.
  for (const Case& c : std::vector<Case>{
           {{"", "xterm-256color", ""}, ColorMode::Ansi16},
           {{"", "xterm-256color", "truecolor"}, ColorMode::TrueColor},
           {{"", "tmux-256color", "24bit"}, ColorMode::TrueColor},
           {{"1", "xterm-256color", "truecolor"}, ColorMode::Monochrome},
           {{"", "dumb", ""}, ColorMode::Monochrome},
           {{"", "vt100", ""}, ColorMode::Monochrome},
           {{"", "vt220", ""}, ColorMode::Monochrome},
           {{"", "vt102", "truecolor"}, ColorMode::Monochrome},
           {{"", "vt320", ""}, ColorMode::Monochrome},
           {{"", "linux", ""}, ColorMode::Ansi16},
       }) {
    EXPECT_EQ(chooseColorMode(c.env), c.mode)
        << c.env.noColor << "/" << c.env.term << "/" << c.env.colorTerm;
  }
}

TEST(PosixVideo, FlushesOnlyDifferencesAndRingsAfterThem) {
  std::vector<std::string> writes;
  // Each call to the sink adds one entry, so the size of the vector counts writes to the terminal,
  // and a flush with nothing to send must not add an empty one. The vector is declared first
  // because the sink holds a reference to it.
  PosixVideo video(ColorMode::Ansi16, [&](std::string_view b) { writes.emplace_back(b); });
  EXPECT_EQ(video.crtPort(), kColorCrtPort);
  video.writeChars({2, 78}, 'x', 0x1E, 5);  // cut at the right edge
  video.setCursor({25, 0});
  video.flush();
  ASSERT_EQ(writes.size(), 1u);
  video.flush();
  EXPECT_EQ(writes.size(), 1u);
  // Nothing is waiting to be drawn at this point, so the bell is sent on its own.
  video.bell();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1], "\a");
  video.writeChars({0, 0}, 'y', 0x07, 1);
  // With a character still waiting, the bell brings the drawing with it: one write holds both,
  // with the bell as its last byte, so the sound does not come before the change it belongs to.
  video.bell();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[2].back(), '\a');
  EXPECT_GT(writes[2].size(), 1u);

  VtScreen term(25, 80);
  for (const std::string& w : writes) term.feed(w);
  // Of the five characters, two fit in columns 78 and 79. The blank at the start of row 3 shows
  // that the other three were dropped and not wrapped.
  EXPECT_EQ(term.text(2, 77, 3), " xx");
  EXPECT_EQ(term.text(3, 0, 1), " ");
  EXPECT_EQ(term.bells(), 2);
  EXPECT_EQ(PosixVideo(ColorMode::Monochrome, [](std::string_view) {}).crtPort(), kMonoCrtPort);
}

}  // namespace
}  // namespace dz::posix
