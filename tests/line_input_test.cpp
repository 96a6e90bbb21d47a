// The line-input field: every editing key, both modes, and what is stored on return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/memory/memory_machine.h"
#include "screen/line_input.h"
#include "support/keys.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

constexpr ScreenPos kStart{10, 5};
constexpr std::uint8_t kFieldAttr = 0x70;

using test::typed;
using test::operator+;
using test::times;

struct Case {
  std::string_view name;
  std::string initial;
  int width;
  std::vector<std::uint16_t> keys;  // the last one ends the field
  std::string stored;
  int cursor;  // the cell the visible cursor is left on, counted from the field's start
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

class EditLineTest : public ::testing::TestWithParam<Case> {
 protected:
  MemoryMachine machine;
  Screen screen{machine.video, machine.keyboard};
  std::array<std::uint8_t, kLineBufferSize> buffer{};

  std::uint16_t run(const std::string& initial, int width) {
    screen.clearScreen();
    screen.initCursorShape();
    screen.cursorPos = {3, 3};
    screen.currentAttr = kFieldAttr;
    buffer[0] = static_cast<std::uint8_t>(initial.size());
    std::copy(initial.begin(), initial.end(), buffer.begin() + 1);
    return editLine(screen, buffer, kStart,
                    {kStart.row, static_cast<std::uint8_t>(kStart.col + width - 1)});
  }
  std::string stored() const {
    return std::string(buffer.begin() + 1, buffer.begin() + 1 + buffer[0]);
  }
};

TEST_P(EditLineTest, StoresTheTextAndLeavesTheCursor) {
  const Case& c = GetParam();
  for (std::uint16_t k : c.keys) machine.keyboard.press(k);
  EXPECT_EQ(run(c.initial, c.width), c.keys.back());
  EXPECT_EQ(stored(), c.stored);
  EXPECT_EQ(buffer[1 + buffer[0]], 0x00);
  EXPECT_EQ(machine.video.cursor(), (ScreenPos{kStart.row, std::uint8_t(kStart.col + c.cursor)}));
  // The field shows the text and blanks through its last cell, and nothing beyond it.
  std::string shown = c.stored + std::string(c.width - c.stored.size(), ' ');
  EXPECT_TRUE(test::cellsAre(machine.video, kStart.row, kStart.col, shown, kFieldAttr));
  EXPECT_EQ(machine.video.at(kStart.row, kStart.col + c.width).attr, 0x07);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{3, 3}));
  EXPECT_EQ(screen.currentAttr, kFieldAttr);
  EXPECT_EQ(machine.video.shapeStart(), 6) << "the field always ends in the normal shape";
}

const std::uint16_t kEnter = key::kEnter;
const std::uint16_t kLeft = key::kLeft;

INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(
        Case{"EmptyFieldEnterAtOnce", "", 28, {kEnter}, "", 0},
        Case{"InitialTextCursorAfterIt", "abc", 10, {kEnter}, "abc", 3},
        Case{"FullFieldIgnoresCharactersUntilMovedLeft", "abcde", 5,
             typed("x") + std::vector{kLeft} + typed("xy") + std::vector{kEnter}, "abcdx", 5},
        Case{"InitialTextLongerThanTheFieldIsCut", "abcdefg", 5, {kEnter}, "abcde", 5},
        Case{"TrailingBlanksDropped", "ab  ", 10, {kEnter}, "ab", 4},
        Case{"OverwriteInTheMiddle", "abcdef", 10,
             times(4, kLeft) + typed("XY") + std::vector{kEnter}, "abXYef", 4},
        Case{"BlankOverTheLastCharacterShortens", "abc", 10,
             std::vector{kLeft} + typed(" ") + std::vector{kEnter}, "ab", 3},
        Case{"InsertInTheMiddle", "abcdef", 10,
             std::vector{key::kIns} + times(4, kLeft) + typed("X") + std::vector{kEnter}, "abXcdef",
             3},
        Case{"InsertInAFullFieldLosesTheLast", "abcde", 5,
             std::vector{key::kIns} + times(5, kLeft) + typed("X") + std::vector{kEnter}, "Xabcd",
             1},
        Case{"TypingOnTheLastCellGoesPastTheField", "", 3, typed("abcd") + std::vector{kEnter},
             "abc", 3},
        Case{"RightNeverGoesPastTheLastCell", "ab", 3, {key::kRight, key::kRight, kEnter}, "ab", 2},
        Case{"BackspaceOnTheFirstCell", "abc", 10,
             times(3, kLeft) + std::vector{key::kBackspace, kEnter}, "abc", 0},
        Case{"BackspaceOverwriteLeavesABlank", "abcd", 10,
             std::vector{kLeft, key::kBackspace, kEnter}, "ab d", 2},
        Case{"BackspaceInsertClosesTheGap", "abcd", 10,
             std::vector{key::kIns, kLeft, key::kBackspace, kEnter}, "abd", 2},
        Case{"CtrlRightToTheNextWord", "PQ  XY", 10,
             times(6, kLeft) + std::vector{key::kCtrlRight, kEnter}, "PQ  XY", 4},
        Case{"CtrlRightTwiceToTheEnd", "PQ  XY", 10,
             times(6, kLeft) + times(2, key::kCtrlRight) + std::vector{kEnter}, "PQ  XY", 6},
        Case{"CtrlRightAtTheEndDoesNothing", "PQ  XY", 10,
             times(6, kLeft) + times(3, key::kCtrlRight) + std::vector{kEnter}, "PQ  XY", 6},
        Case{"CtrlLeftFromTheEnd", "PQ  XY", 10, {key::kCtrlLeft, kEnter}, "PQ  XY", 4},
        Case{"CtrlLeftTwice", "PQ  XY", 10, {key::kCtrlLeft, key::kCtrlLeft, kEnter}, "PQ  XY", 0},
        Case{"CtrlLeftOverLeadingBlanks", "  ab", 10,
             times(3, kLeft) + std::vector{key::kCtrlLeft, kEnter}, "  ab", 0},
        Case{"CtrlBackspaceOnQ", "PQ  XY", 10,
             times(5, kLeft) + std::vector{key::kCtrlBackspace, kEnter}, "PXY", 1},
        Case{"CtrlBackspaceOnX", "PQ  XY", 10,
             times(2, kLeft) + std::vector{key::kCtrlBackspace, kEnter}, "PQ", 4},
        Case{"DelClosesTheGap", "abcd", 10, times(3, kLeft) + std::vector{key::kDel, kEnter}, "acd",
             1},
        Case{"DelAtTheEndDoesNothing", "abcd", 10, {key::kDel, kEnter}, "abcd", 4},
        Case{"CtrlEndOnTheFirstBlank", "PQ  XY", 10,
             times(4, kLeft) + std::vector{key::kCtrlEnd, kEnter}, "PQ", 2},
        Case{"CtrlHomeErasesEverything", "PQ  XY", 10, {key::kCtrlHome, kEnter}, "", 0},
        Case{"CtrlHomeOnAnEmptyField", "", 10, typed("") + std::vector{key::kCtrlHome, kEnter}, "",
             0},
        Case{"CtrlTwoAndKeypadCodesAreCharacters",
             "a",
             10,
             {key::kCtrl2, key::keypad(4), key::keypad(0x16), key::keypad(0x0D), kEnter},
             std::string("a\0\x04\x16\r", 5),
             5},
        Case{"InsTwiceIsOverwriteAgain", "abc", 10,
             std::vector{key::kIns, key::kIns, kLeft, kLeft} + typed("X") + std::vector{kEnter},
             "aXc", 2},
        Case{"EscStoresTheTextToo", "", 10, typed("ab") + std::vector{key::kEsc}, "ab", 2},
        Case{"TabEnds", "", 10, typed("ab") + std::vector{key::kTab}, "ab", 2},
        Case{"UpEnds", "", 10, typed("ab") + std::vector{key::kUp}, "ab", 2},
        Case{"DownEnds", "", 10, typed("ab") + std::vector{key::kDown}, "ab", 2},
        Case{"HomeEnds", "ab", 10, {key::kHome}, "ab", 2},
        Case{"EndEnds", "ab", 10, {key::kEnd}, "ab", 2},
        Case{"PgUpEnds", "ab", 10, {key::kPgUp}, "ab", 2},
        Case{"F1Ends", "ab", 10, {key::kF1}, "ab", 2},
        Case{"AltLetterEnds", "ab", 10, {key::kAltX}, "ab", 2},
        Case{"CtrlLetterEnds", "ab", 10, {0x1E01}, "ab", 2},
        Case{"InsertModeEndedByEnter", "ab", 10, {key::kIns, kEnter}, "ab", 2}));

class EditLineFieldTest : public EditLineTest {};

TEST_F(EditLineFieldTest, OnlyChangedCellsAreRedrawn) {
  machine.keyboard.press(kLeft);
  machine.keyboard.press(kLeft);
  machine.keyboard.press(test::keyOf('X'));  // overwrite: one cell
  machine.keyboard.press(key::kIns);
  machine.keyboard.press(kLeft);
  machine.keyboard.press(test::keyOf('Y'));  // insert before "cd": Y and the two moved cells
  machine.keyboard.press(kEnter);
  long before = 0;
  screen.clearScreen();
  before = machine.video.cellWrites();
  (void)run("abcd", 10);
  EXPECT_EQ(machine.video.cellWrites() - before - 2000, 10 + 1 + 3);
  EXPECT_EQ(stored(), "abYXd");
}

TEST_F(EditLineFieldTest, TypeAheadIsEditedInOrder) {
  machine.keyboard.press(test::keyOf('a'));
  machine.keyboard.pressAhead(test::keyOf('b'));
  machine.keyboard.pressAhead(kEnter);
  EXPECT_EQ(run("", 10), kEnter);
  EXPECT_EQ(stored(), "ab");
  EXPECT_EQ(machine.keyboard.keysDiscarded(), 0);
}

TEST_F(EditLineFieldTest, CursorShapeFollowsInsertMode) {
  using Shape = std::pair<std::uint8_t, std::uint8_t>;
  for (std::uint16_t k : {key::kIns, key::kIns, key::kIns, kEnter}) machine.keyboard.press(k);
  (void)run("", 10);
  // initCursorShape, the field's start, Ins three times, the end.
  EXPECT_EQ(machine.video.shapes(),
            (std::vector<Shape>{{6, 7}, {6, 7}, {3, 7}, {6, 7}, {3, 7}, {6, 7}}));
}

TEST_F(EditLineFieldTest, BufferTooSmallForTheFieldIsNeverWrittenPast) {
  std::array<std::uint8_t, 6> small{};
  small[0] = 200;  // claims more text than the buffer holds
  small[1] = 'a';
  screen.currentAttr = kFieldAttr;
  machine.keyboard.type("bcdefgh");
  machine.keyboard.press(kEnter);
  EXPECT_EQ(editLine(screen, small, kStart, {kStart.row, 70}), kEnter);
  EXPECT_EQ(small[0], 4);
  EXPECT_EQ(small[5], 0x00);
}

}  // namespace
}  // namespace dz
