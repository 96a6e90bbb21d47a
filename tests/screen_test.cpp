// The screen toolkit on the in-memory machine: display scripts, frames, clearing, plain
// text and key input, asserted as the cells and cursor a user would see.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/memory/memory_machine.h"
#include "screen/screen.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

using namespace script;
using test::cellsAre;

class ScreenTest : public ::testing::Test {
 protected:
  MemoryMachine machine;
  Screen screen{machine.video, machine.keyboard};
  MemoryVideo& video = machine.video;

  void SetUp() override { screen.clearScreen(); }
};

TEST_F(ScreenTest, HomeAloneMovesAndWritesNothingAndEmptyScriptKeepsState) {
  screen.cursorPos = {7, 9};
  screen.currentAttr = 0x1E;
  screen.showScript(make());
  EXPECT_EQ(screen.cursorPos, (ScreenPos{7, 9}));
  EXPECT_EQ(screen.currentAttr, 0x1E);
  EXPECT_EQ(video.cursor(), (ScreenPos{7, 9}));

  long writes = video.cellWrites();
  screen.showScript(make(home()));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{0, 0}));
  EXPECT_EQ(video.cellWrites(), writes);
}

TEST_F(ScreenTest, NextRowKeepsTheColumn) {
  screen.cursorPos = {3, 10};
  screen.currentAttr = 0x0A;
  screen.showScript(make(text("XY"), nextRow(), text("Z")));
  EXPECT_TRUE(cellsAre(video, 3, 10, "XY", 0x0A));
  EXPECT_TRUE(cellsAre(video, 4, 12, "Z", 0x0A));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{4, 13}));
}

TEST_F(ScreenTest, RepeatRightToTheSameAndToASmallerColumn) {
  screen.cursorPos = {5, 20};
  screen.showScript(make(repeatRight(20, '=')));
  EXPECT_TRUE(cellsAre(video, 5, 19, " = ", 0x07));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{5, 21}));

  long writes = video.cellWrites();
  screen.cursorPos = {6, 20};
  screen.showScript(make(repeatRight(19, '=')));
  EXPECT_EQ(video.cellWrites(), writes);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{6, 19}));
}

TEST_F(ScreenTest, RepeatDownWritesEveryRowThroughTheLast) {
  screen.cursorPos = {14, 46};
  screen.showScript(make(repeatDown(22, 0xB3)));
  for (int row = 14; row <= 22; ++row) EXPECT_TRUE(cellsAre(video, row, 46, "\xB3", 0x07));
  EXPECT_TRUE(cellsAre(video, 23, 46, " ", 0x07));
  EXPECT_TRUE(cellsAre(video, 13, 46, " ", 0x07));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{23, 46}));
}

TEST_F(ScreenTest, AttributeCodes) {
  screen.currentAttr = 0x17;
  screen.showScript(make(setForeground(0x8C)));
  EXPECT_EQ(screen.currentAttr, 0x9C);
  screen.showScript(make(setAttribute(0x00), text("a")));
  EXPECT_EQ(screen.currentAttr, 0x00);
  EXPECT_TRUE(cellsAre(video, 0, 0, "a", 0x00));
}

TEST_F(ScreenTest, LiteralShowsAControlCodeAndLiteralNulEndsTheScript) {
  screen.showScript(make(literal(0x1D), text("AB")));
  EXPECT_TRUE(cellsAre(video, 0, 0,
                       "\x1D"
                       "AB",
                       0x07));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{0, 3}));

  screen.cursorPos = {1, 0};
  screen.showScript(make(text("P"), literal(0x00), text("Q")));
  EXPECT_TRUE(cellsAre(video, 1, 0, "P ", 0x07));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{1, 1}));
}

TEST_F(ScreenTest, ArgumentsOfZeroNeverEndTheScript) {
  screen.cursorPos = {4, 4};
  screen.showScript(make(setColumn(0), setRow(0), text("R"), repeatRight(3, 0x00), text("S")));
  EXPECT_TRUE(cellsAre(video, 0, 0, "R", 0x07));
  EXPECT_EQ(video.at(0, 1).ch, 0x00);
  EXPECT_TRUE(cellsAre(video, 0, 4, "S", 0x07));
}

TEST_F(ScreenTest, ControlBytesWithoutMeaningAreGlyphs) {
  const std::uint8_t glyphs[] = {0x01, 0x02, 0x04, 0x10, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1F, 0};
  screen.showScript(glyphs);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(video.at(0, i).ch, glyphs[i]);
}

TEST_F(ScreenTest, ScriptCutShortIsNeverReadPast) {
  const std::uint8_t cut[] = {'A', code::RepeatRight, 5};
  screen.showScript(std::span(cut));
  EXPECT_TRUE(cellsAre(video, 0, 0, "A ", 0x07));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{0, 1}));
}

TEST_F(ScreenTest, CellsOutsideTheScreenAreDropped) {
  screen.cursorPos = {24, 78};
  screen.showScript(make(text("abcd"), setRow(25), setColumn(0), text("hidden")));
  EXPECT_TRUE(cellsAre(video, 24, 78, "ab", 0x07));
  EXPECT_TRUE(cellsAre(video, 0, 0, " ", 0x07));
}

TEST_F(ScreenTest, WriteTextInterpretsNothingAndReturnsPastTheTerminator) {
  const std::uint8_t texts[] = {0x09, 0x0A, 0x0D, 0x1D, 'x', 0x00, 'y', 0x00};
  screen.cursorPos = {2, 5};
  screen.currentAttr = 0x0B;
  std::size_t next = screen.writeText(texts);
  EXPECT_EQ(next, 6u);
  EXPECT_TRUE(cellsAre(video, 2, 5, "\x09\x0A\x0D\x1Dx", 0x0B));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{2, 10}));
  EXPECT_EQ(video.cursor(), (ScreenPos{2, 10}));
  EXPECT_EQ(screen.writeText(std::span(texts).subspan(next)), 2u);
}

TEST_F(ScreenTest, VisibleCursorAfterShowScriptAndPutChar) {
  screen.cursorPos = {8, 8};
  screen.showScript(make(text("abc")));
  EXPECT_EQ(video.cursor(), screen.cursorPos);
  screen.putChar(0x10);
  EXPECT_TRUE(cellsAre(video, 8, 11, "\x10", 0x07));
  EXPECT_EQ(video.cursor(), (ScreenPos{8, 11}));
  EXPECT_EQ(screen.cursorPos, (ScreenPos{8, 12}));
}

// The test kit's frame and divider checks see a cell out of place.
TEST_F(ScreenTest, FrameAndDividerChecksFindAWrongCell) {
  screen.drawFrame({0, 0}, {15, 79}, 0x06);
  screen.showScript(make(setAttribute(0x06), divider(5)));
  ASSERT_TRUE(test::frameIs(video, 0, 0, 15, 79, 0x06));
  ASSERT_TRUE(test::dividerIs(video, 5, 0, 79, 0x06));
  EXPECT_FALSE(test::frameIs(video, 0, 0, 15, 79, 0x07));
  EXPECT_FALSE(test::dividerIs(video, 6, 0, 79, 0x06));
  EXPECT_FALSE(test::frameIs(video, 0, 0, 15, 79, 0x06, {10, 20, true}));
  video.writeChars({0, 12}, 'T', 0x06, 1);
  EXPECT_FALSE(test::frameIs(video, 0, 0, 15, 79, 0x06));
  EXPECT_TRUE(test::frameIs(video, 0, 0, 15, 79, 0x06, {12, 12}));
  video.writeChars({9, 79}, ' ', 0x06, 1);
  EXPECT_FALSE(test::frameIs(video, 0, 0, 15, 79, 0x06, {12, 12}));
}

TEST_F(ScreenTest, DrawFrameOfTheMainScreen) {
  screen.cursorPos = {3, 3};
  screen.drawFrame({0, 0}, {15, 79}, 0x06);
  EXPECT_TRUE(test::frameIs(video, 0, 0, 15, 79, 0x06));
  for (int row = 1; row <= 14; ++row) {
    EXPECT_TRUE(cellsAre(video, row, 0, "\xBA", 0x06));  // a side, not a divider's end
    EXPECT_TRUE(cellsAre(video, row, 1, std::string(78, ' '), 0x07));
  }
  EXPECT_TRUE(test::blankIn(video, 16, 0, 24, 79, 0x07));
  EXPECT_EQ(screen.currentAttr, 0x06);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{3, 3}));
  EXPECT_EQ(video.cursor(), (ScreenPos{15, 79}));
}

TEST_F(ScreenTest, ClearRegionBlanksExactlyItsRectangle) {
  screen.fillRegion({0, 0}, {24, 79}, 0x1F);
  screen.currentAttr = 0x4E;
  video.setCursor({9, 9});
  screen.clearRegion({20, 1}, {23, 38});
  EXPECT_TRUE(test::blankIn(video, 20, 1, 23, 38, 0x07));
  for (int row = 19; row <= 24; ++row) {
    EXPECT_EQ(video.at(row, 0).attr, 0x1F);
    EXPECT_EQ(video.at(row, 39).attr, 0x1F);
  }
  EXPECT_EQ(video.at(19, 5).attr, 0x1F);
  EXPECT_EQ(video.at(24, 5).attr, 0x1F);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{20, 1}));
  EXPECT_EQ(screen.currentAttr, 0x07);
  EXPECT_EQ(video.cursor(), (ScreenPos{9, 9}));
}

TEST_F(ScreenTest, RenderScriptLeavesTheScreenStateAlone) {
  screen.cursorPos = {1, 1};
  screen.currentAttr = 0x07;
  RenderResult result = screen.renderScript(make(text("ab"), setAttribute(0x3F)), {5, 60}, 0x12);
  EXPECT_TRUE(cellsAre(video, 5, 60, "ab", 0x12));
  EXPECT_EQ(result.end, (ScreenPos{5, 62}));
  EXPECT_EQ(result.attr, 0x3F);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{1, 1}));
  EXPECT_EQ(screen.currentAttr, 0x07);
  EXPECT_EQ(video.cursor(), (ScreenPos{5, 62}));
}

struct EchoCase {
  std::uint16_t key;
  std::uint8_t echoed;  // the cell's character afterwards
  bool changed;         // whether the cell was written at all
};

TEST_F(ScreenTest, ReadKeyEchoesAtTheVisibleCursor) {
  const EchoCase cases[] = {
      {key::kEsc, 0x1B, true}, {key::kRight, 0x00, true},       {key::kEnter, 0x0D, true},
      {0x1E61, 'a', true},     {key::keypad(0xE9), '#', false},  // Alt plus keypad digits: no echo
  };
  for (const EchoCase& c : cases) {
    screen.fillRegion({10, 10}, {10, 10}, 0x07);
    video.writeChars({10, 10}, '#', 0x07, 1);
    video.setCursor({10, 10});
    screen.cursorPos = {2, 2};
    screen.currentAttr = 0x0E;
    machine.keyboard.press(c.key);
    EXPECT_EQ(screen.readKey(), c.key);
    Cell cell = video.at(10, 10);
    EXPECT_EQ(cell.ch, c.echoed) << "key " << std::hex << c.key;
    EXPECT_EQ(cell.attr, c.changed ? 0x0E : 0x07) << "key " << std::hex << c.key;
    EXPECT_EQ(video.cursor(), (ScreenPos{10, 10}));
    EXPECT_EQ(screen.cursorPos, (ScreenPos{2, 2}));
  }
}

TEST_F(ScreenTest, ReadKeyNeverReturnsAKeyPressedBeforeTheCall) {
  machine.keyboard.press(0x1E61);
  machine.keyboard.pressAhead(0x3062);  // typed while the program was busy
  machine.keyboard.press(0x2E63);
  EXPECT_EQ(screen.readKey(), 0x1E61);
  EXPECT_EQ(screen.readKey(), 0x2E63);
  EXPECT_EQ(machine.keyboard.keysDiscarded(), 1);
}

TEST(CursorShapeTest, NormalAndInsertShapesPerAdapter) {
  for (auto [port, start, end, insert] :
       {std::tuple{kColorCrtPort, 6, 7, 3}, std::tuple{kMonoCrtPort, 11, 12, 5}}) {
    MemoryMachine machine(port);
    Screen screen(machine.video, machine.keyboard);
    screen.initCursorShape();
    EXPECT_EQ(machine.video.shapeStart(), start);
    EXPECT_EQ(machine.video.shapeEnd(), end);
    EXPECT_EQ(screen.insertCursorStart(), insert);
  }
}

}  // namespace
}  // namespace dz
