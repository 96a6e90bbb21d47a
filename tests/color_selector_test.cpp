// The colour selector and the sample window, run on a block in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editors/color_selector.h"
#include "platform/keys.h"
#include "sample_file.h"
#include "support/blocks.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

using test::cellsAre;
using test::with;
using Block16 = std::array<std::uint8_t, 16>;
using enum ColorElement;

// A selector of its own: one session on a fresh machine, its block in blockBuffer.
struct SelectorRig {
  explicit SelectorRig(const Block16& block, std::uint16_t crtPort = kColorCrtPort)
      : memory(crtPort), machine(memory.machine()), session(machine) {
    std::copy(block.begin(), block.end(), session.target.blockBuffer.begin());
  }
  Block16 block() const {
    Block16 out{};
    std::copy_n(session.target.blockBuffer.begin(), out.size(), out.begin());
    return out;
  }
  std::uint16_t run(std::uint8_t window, ColorElement element, std::vector<std::uint16_t> keys) {
    for (std::uint16_t k : keys) memory.keyboard.press(k);
    return runColorSelector(session, window, element);
  }

  MemoryMachine memory;
  Machine machine;
  Session session;
};

constexpr Block16 kPlain = sample::kColorColors;

struct StoreCase {
  std::string_view what;
  Block16 before;
  std::uint8_t window;
  ColorElement element;
  std::vector<std::uint16_t> keys;  // the last one ends the selector
  Block16 after;
};

std::ostream& operator<<(std::ostream& out, const StoreCase& c) {
  return out << c.what;
}

class SelectorStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SelectorStoreTest, BlockHoldsTheLastSelection) {
  const StoreCase& c = GetParam();
  SelectorRig rig(c.before);
  EXPECT_EQ(rig.run(c.window, c.element, c.keys), c.keys.back());
  EXPECT_EQ(rig.block(), c.after);
}

using namespace key;

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectorStoreTest,
    ::testing::Values(
        StoreCase{"B at once clears its blink and gives N and E its background",
                  with(kPlain, {{3, 0xB4}, {4, 0x92}, {5, 0xEE}}),
                  1,
                  Background,
                  {kEnter},
                  with(kPlain, {{3, 0x34}, {4, 0xB2}, {5, 0xBE}})},
        StoreCase{"N at once leaves the block",
                  with(kPlain, {{4, 0xC5}}),
                  1,
                  NormalText,
                  {kEnter},
                  with(kPlain, {{4, 0xC5}})},
        StoreCase{"E at once leaves the block",
                  with(kPlain, {{5, 0x93}}),
                  1,
                  EmphasizedText,
                  {kEsc},
                  with(kPlain, {{5, 0x93}})},
        StoreCase{
            "N ignores Up and Down", kPlain, 3, NormalText, {kUp, kDown, kDown, kEnter}, kPlain},
        StoreCase{"E ignores Up and Down", kPlain, 4, EmphasizedText, {kDown, kUp, kEnter}, kPlain},
        StoreCase{"N keeps blink and background",
                  with(kPlain, {{4, 0xC5}}),
                  1,
                  NormalText,
                  {kLeft, kLeft, kEnter},
                  with(kPlain, {{4, 0xC3}})},
        StoreCase{"N with foreground 12 refuses Right",
                  with(kPlain, {{4, 0x3C}}),
                  1,
                  NormalText,
                  {kRight, kEnter},
                  with(kPlain, {{4, 0x3C}})},
        StoreCase{"N with foreground 12 steps down with Left",
                  with(kPlain, {{4, 0x3C}}),
                  1,
                  NormalText,
                  {kLeft, kLeft, kEnter},
                  with(kPlain, {{4, 0x3A}})},
        StoreCase{"N stops at 0",
                  with(kPlain, {{4, 0x31}}),
                  1,
                  NormalText,
                  {kLeft, kLeft, kLeft, kEnter},
                  with(kPlain, {{4, 0x30}})},
        StoreCase{"N stops at 7",
                  with(kPlain, {{4, 0x36}}),
                  1,
                  NormalText,
                  {kRight, kRight, kEnter},
                  with(kPlain, {{4, 0x37}})},
        StoreCase{"E with foreground 3 refuses Left",
                  with(kPlain, {{5, 0x33}}),
                  1,
                  EmphasizedText,
                  {kLeft, kEnter},
                  with(kPlain, {{5, 0x33}})},
        StoreCase{"E with foreground 3 steps up with Right",
                  with(kPlain, {{5, 0x33}}),
                  1,
                  EmphasizedText,
                  {kRight, kRight, kEnter},
                  with(kPlain, {{5, 0x35}})},
        StoreCase{"E stops at 8",
                  with(kPlain, {{5, 0x39}}),
                  1,
                  EmphasizedText,
                  {kLeft, kLeft, kEnter},
                  with(kPlain, {{5, 0x38}})},
        StoreCase{"E stops at 15",
                  with(kPlain, {{11, 0x4E}}),
                  3,
                  EmphasizedText,
                  {kRight, kRight, kRight, kEnter},
                  with(kPlain, {{11, 0x4F}})},
        StoreCase{"B walks both axes and N and E follow its background",
                  kPlain,
                  1,
                  Background,
                  {kRight, kRight, kDown, kDown, kUp, kEnter},
                  with(kPlain, {{3, 0x42}, {4, 0x40}, {5, 0x4E}})},
        StoreCase{"B refuses Up at 0 and Left at 0",
                  with(kPlain, {{9, 0x00}}),
                  3,
                  Background,
                  {kUp, kLeft, kEnter},
                  with(kPlain, {{9, 0x00}, {10, 0x0E}, {11, 0x0F}})},
        StoreCase{"B refuses Down at 7 and Right at 15",
                  with(kPlain, {{12, 0x7F}}),
                  4,
                  Background,
                  {kDown, kRight, kEnter},
                  with(kPlain, {{12, 0x7F}, {13, 0x7E}, {14, 0xFF}})},
        StoreCase{"B of the Input window leaves the data fields",
                  kPlain,
                  2,
                  Background,
                  {kUp, kEnter},
                  with(kPlain, {{6, 0x61}, {7, 0x60}, {8, 0x64}})},
        StoreCase{"D passes its background to nothing",
                  with(kPlain, {{15, 0x9F}}),
                  2,
                  DataInputField,
                  {kDown, kLeft, kEnter},
                  with(kPlain, {{15, 0x2E}})},
        StoreCase{"a keypad digit ends it like any key",
                  kPlain,
                  1,
                  NormalText,
                  {kRight, make(0x48, '8')},
                  with(kPlain, {{4, 0x31}})},
        StoreCase{"an extended key ends it with its whole code",
                  kPlain,
                  1,
                  Background,
                  {kRight, kF1},
                  with(kPlain, {{3, 0x31}})}));

// Matrix cell (f, b): two 0xFE at row 15 + b, columns 47 + 2f and 48 + 2f.
::testing::AssertionResult matrixShowsCross(const MemoryVideo& video, int fg, int bg) {
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 16; ++f) {
      int row = 15 + b;
      int col = 47 + 2 * f;
      bool shown = f == fg || b == bg;
      Cell left = video.at(row, col);
      Cell right = video.at(row, col + 1);
      bool ok = shown ? left == Cell{0xFE, std::uint8_t(b * 16 + f)} && right == left
                      : left.ch == ' ' && right.ch == ' ';
      if (!ok) {
        return ::testing::AssertionFailure()
               << "cell f=" << f << " b=" << b << (shown ? " should show" : " should be blank")
               << "\n"
               << test::dump(video);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ColorSelectorTest, OnlyTheCrossIsShownAndTheCursorStandsOnIt) {
  struct Walk {
    std::vector<std::uint16_t> keys;
    int fg, bg;
  } walks[] = {
      {{kEnter}, 0, 3},
      {{kRight, kRight, kEnter}, 2, 3},
      {{kDown, kRight, kDown, kLeft, kLeft, kEnter}, 0, 5},
      {{kRight, kDown, kUp, kUp, kUp, kUp, kEnter}, 1, 0},
  };
  for (const Walk& walk : walks) {
    SelectorRig rig(kPlain);  // Menu window B: 0x30
    rig.run(1, Background, walk.keys);
    EXPECT_TRUE(matrixShowsCross(rig.memory.video, walk.fg, walk.bg)) << walk.keys.size();
    EXPECT_EQ(rig.memory.video.cursor(),
              (ScreenPos{std::uint8_t(15 + walk.bg), std::uint8_t(47 + 2 * walk.fg)}));
  }
}

TEST(ColorSelectorTest, ErasedCellsAreBlanksInBlack) {
  SelectorRig rig(kPlain);
  rig.run(1, Background, {kRight, kDown, kEnter});
  MemoryVideo& video = rig.memory.video;
  // Column 0 and row 3 were drawn, then left behind except where they cross the new lines.
  EXPECT_TRUE(cellsAre(video, 15, 47, "  ", 0x00));
  EXPECT_TRUE(cellsAre(video, 18, 47, "  ", 0x00));
  EXPECT_TRUE(cellsAre(video, 18, 51, "  ", 0x00));
  EXPECT_TRUE(cellsAre(video, 18, 49, "\xFE\xFE", 0x31));
  EXPECT_TRUE(cellsAre(video, 19, 47, "\xFE\xFE", 0x40));
  // Never drawn: the selector's blank ground.
  EXPECT_TRUE(cellsAre(video, 15, 51, "  ", 0x07));
}

TEST(ColorSelectorTest, LegendFrameAndBlankGround) {
  SelectorRig rig(kPlain);
  // The right half is not the selector's to keep: its own area is blanked first.
  rig.memory.video.writeChars({20, 44}, 'x', 0x1E, 36);
  rig.memory.video.writeChars({20, 39}, 'y', 0x1E, 1);
  rig.run(1, NormalText, {kEnter});
  MemoryVideo& video = rig.memory.video;
  EXPECT_TRUE(cellsAre(video, 13, 44, "  \x1D      FOREGROUND   COLOR", 0x07));
  EXPECT_TRUE(cellsAre(video, 14, 44, "\x12 \xDA" + std::string(32, '\xC4') + "\xBF", 0x07));
  EXPECT_TRUE(cellsAre(video, 23, 46, "\xC0" + std::string(32, '\xC4') + "\xD9", 0x07));
  std::string_view word = "BACKGND";
  for (int row = 15; row <= 22; ++row) {
    EXPECT_TRUE(cellsAre(video, row, 46, "\xB3", 0x07)) << row;
    EXPECT_TRUE(cellsAre(video, row, 79, "\xB3", 0x07)) << row;
    EXPECT_TRUE(cellsAre(video, row, 45, " ", 0x07)) << row;
    std::string letter = row == 15 ? " " : std::string(1, word[row - 16]);
    EXPECT_TRUE(cellsAre(video, row, 44, letter, 0x07)) << row;
  }
  EXPECT_TRUE(cellsAre(video, 20, 39, "y", 0x1E));
  EXPECT_TRUE(cellsAre(video, 24, 44, std::string(9, ' '), 0x07));
  EXPECT_TRUE(cellsAre(video, 24, 79, " ", 0x07));
}

TEST(ColorSelectorTest, ColorNameLine) {
  struct Names {
    std::uint8_t fg, bg;
    std::string_view text;
  } lines[] = {
      {15, 1, "Bright WHITE on BLUE"}, {0, 0, "BLACK on BLACK"},
      {8, 7, "GREY on WHITE"},         {13, 5, "MAGENTA on PURPLE"},
      {9, 2, "Bright BLUE on GREEN"},  {10, 3, "Bright GREEN on CYAN"},
      {11, 4, "Bright CYAN on RED"},   {12, 6, "Bright RED on BROWN"},
      {14, 0, "YELLOW on BLACK"},      {6, 7, "BROWN on WHITE"},
  };
  MemoryMachine memory;
  Screen screen(memory.video, memory.keyboard);
  memory.video.writeChars({24, 79}, '|', 0x07, 1);
  screen.showScript(script::make(script::setAttribute(0x1E)));
  for (const Names& line : lines) {
    // A longer line stands there first and must leave nothing behind.
    showColorNames(screen, 15, 5);
    showColorNames(screen, line.fg, line.bg);
    std::string shown = std::string(line.text) + std::string(26 - line.text.size(), ' ');
    EXPECT_TRUE(cellsAre(memory.video, 24, 53, shown, 0x07)) << line.text;
    EXPECT_TRUE(cellsAre(memory.video, 24, 79, "|", 0x07));
  }
  EXPECT_EQ(screen.currentAttr, 0x1E);
}

TEST(ColorSelectorTest, NameLineFollowsTheSelection) {
  SelectorRig rig(with(kPlain, {{15, 0x9F}}));
  rig.run(2, DataInputField, {kEnter});
  EXPECT_TRUE(cellsAre(rig.memory.video, 24, 53, "Bright WHITE on BLUE  ", 0x07));
  SelectorRig walked(kPlain);
  walked.run(1, Background, {kDown, kLeft, kRight, kRight, kEnter});
  EXPECT_TRUE(cellsAre(walked.memory.video, 24, 53, "GREEN on RED ", 0x07));
}

// The block's bytes for one window, as the sample window uses them.
struct Palette {
  std::uint8_t b, n, e;
};

void expectSampleWindow(const MemoryVideo& video, Palette p) {
  EXPECT_TRUE(test::frameIs(video, 0, 48, 10, 77, p.b, {54, 70, true}));
  EXPECT_TRUE(cellsAre(video, 0, 55, " SAMPLE WINDOW ", std::uint8_t((p.b & 0x70) | 0x0C)));
  const std::pair<int, std::string_view> options[] = {
      {2, "irst Option"}, {4, "econd Option"}, {6, "elector Bar"}};
  for (auto [row, rest] : options) {
    bool bar = row == 6;
    auto inv = [&](std::uint8_t a) { return bar ? std::uint8_t(a ^ 0x77) : a; };
    EXPECT_TRUE(cellsAre(video, row, 49, std::string(7, ' '), inv(p.b))) << row;
    EXPECT_TRUE(cellsAre(video, row, 56, row == 2 ? "F" : "S", inv(p.e))) << row;
    EXPECT_TRUE(cellsAre(video, row, 57, rest, inv(p.n))) << row;
    int after = 57 + static_cast<int>(rest.size());
    EXPECT_TRUE(cellsAre(video, row, after, std::string(77 - after, ' '), inv(p.b))) << row;
  }
}

TEST(SampleWindowTest, WindowsOtherThanInputShowEmphasizedText) {
  Block16 block = with(kPlain, {{9, 0xB9}, {10, 0x1E}, {11, 0xC2}});
  SelectorRig rig(block);
  drawSampleWindow(rig.session, 3);
  MemoryVideo& video = rig.memory.video;
  expectSampleWindow(video, {0xB9, 0x1E, 0xC2});
  EXPECT_TRUE(cellsAre(video, 8, 49, "      ", 0xB9));
  EXPECT_TRUE(cellsAre(video, 8, 55, "Emphasized Text", 0xC2));
  EXPECT_TRUE(cellsAre(video, 8, 70, "       ", 0xB9));
  for (int row : {1, 3, 5, 7, 9}) {
    EXPECT_TRUE(test::blankIn(video, row, 49, row, 76, 0xB9)) << row;
  }
  EXPECT_EQ(rig.block(), block);
}

TEST(SampleWindowTest, InputWindowShowsLabelAndEntryField) {
  SelectorRig rig(kPlain);  // Input: B 0x71, N 0x70, E 0x74, D 0x1F
  rig.memory.video.writeChars({1, 49}, 'x', 0x4F, 28);
  drawSampleWindow(rig.session, 2);
  MemoryVideo& video = rig.memory.video;
  expectSampleWindow(video, {0x71, 0x70, 0x74});
  EXPECT_TRUE(cellsAre(video, 8, 49, "   ", 0x71));
  EXPECT_TRUE(cellsAre(video, 8, 52, "Label: ", 0x70));
  EXPECT_TRUE(cellsAre(video, 8, 59, "Entry Field   ", 0x1F));
  EXPECT_TRUE(cellsAre(video, 8, 73, "    ", 0x71));
  EXPECT_TRUE(test::blankIn(video, 1, 49, 1, 76, 0x71));
}

TEST(SampleWindowTest, EveryStepOfTheSelectorIsShown) {
  SelectorRig rig(kPlain);
  rig.run(2, Background, {kUp, kLeft, kEnter});  // B 0x60, N 0x60, E 0x64
  MemoryVideo& video = rig.memory.video;
  expectSampleWindow(video, {0x60, 0x60, 0x64});
  EXPECT_TRUE(cellsAre(video, 8, 59, "Entry Field   ", 0x1F));
  SelectorRig field(kPlain);
  field.run(2, DataInputField, {kDown, kEnter});
  EXPECT_TRUE(cellsAre(field.memory.video, 8, 59, "Entry Field   ", 0x2F));
  EXPECT_TRUE(cellsAre(field.memory.video, 8, 52, "Label: ", 0x70));
}

TEST(InvertCellsTest, XorsAttributesOnlyAndRunsOnIntoTheNextRow) {
  MemoryMachine memory;
  MemoryVideo& video = memory.video;
  for (int row = 0; row < 25; ++row) video.writeChars({std::uint8_t(row), 0}, 'a', 0x1E, 80);
  invertCells(video, 3, 78, 3);
  invertCells(video, 5, 10, 0);
  invertCells(video, 24, 79, 4);
  EXPECT_TRUE(cellsAre(video, 3, 77, "a", 0x1E));
  EXPECT_TRUE(cellsAre(video, 3, 78, "aa", 0x69));
  EXPECT_TRUE(cellsAre(video, 4, 0, "a", 0x69));
  EXPECT_TRUE(cellsAre(video, 4, 1, "a", 0x1E));
  EXPECT_TRUE(cellsAre(video, 5, 0, std::string(80, 'a'), 0x1E));
  EXPECT_TRUE(cellsAre(video, 24, 78, "a", 0x1E));
  EXPECT_TRUE(cellsAre(video, 24, 79, "a", 0x69));
  EXPECT_TRUE(cellsAre(video, 0, 0, "a", 0x1E));
}

TEST(ColorSelectorTest, KeysComeStraightFromTheKeyboard) {
  SelectorRig rig(kPlain);
  rig.memory.keyboard.press(kRight);
  rig.memory.keyboard.pressAhead(kRight);
  rig.memory.keyboard.pressAhead(kDown);
  rig.memory.keyboard.pressAhead(kEnter);
  EXPECT_EQ(runColorSelector(rig.session, 1, Background), kEnter);
  EXPECT_EQ(rig.memory.keyboard.keysDiscarded(), 0);
  EXPECT_EQ(rig.block(), with(kPlain, {{3, 0x42}, {4, 0x40}, {5, 0x4E}}));
  // Nothing echoed: the current cell still shows the colour.
  EXPECT_TRUE(cellsAre(rig.memory.video, 19, 51, "\xFE\xFE", 0x42));
}

}  // namespace
}  // namespace dz
