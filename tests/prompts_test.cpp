// The save question and the error line.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/memory/memory_machine.h"
#include "screen/prompts.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

using namespace script;
using test::cellsAre;

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.clearScreen();
    screen.fillRegion({0, 0}, {24, 79}, 0x1E);
  }
  MemoryMachine machine;
  Screen screen{machine.video, machine.keyboard};
  MemoryVideo& video = machine.video;
  MemoryKeyboard& keys = machine.keyboard;
};

TEST_F(PromptsTest, NothingChangedAsksNothing) {
  keys.press('y');
  EXPECT_FALSE(askSaveChanges(screen, 0));
  EXPECT_EQ(keys.keysLeft(), 1u);
  EXPECT_EQ(video.at(12, 29).attr, 0x1E);
}

TEST_F(PromptsTest, OnlyYOrNAnswerTheSaveQuestion) {
  struct Case {
    std::vector<std::uint16_t> keys;
    bool save;
  } cases[] = {
      {{0x1579}, true},                                             // y
      {{0x1559}, true},                                             // Y
      {{0x316E}, false},                                            // n
      {{key::kEsc, key::kEnter, key::kUp, 0x1E61, 0x314E}, false},  // ... then N
      {{key::keypad('y')}, true},  // a keypad "y" is still the character Y
  };
  for (const Case& c : cases) {
    for (std::uint16_t k : c.keys) keys.press(k);
    EXPECT_EQ(askSaveChanges(screen, 0xFF), c.save);
    EXPECT_EQ(keys.keysLeft(), 0u);
    EXPECT_TRUE(cellsAre(video, 12, 29, "SAVE CHANGES? (Y,N) ", 0x0D));
    EXPECT_TRUE(test::blankIn(video, 0, 0, 11, 79, 0x07));
    EXPECT_EQ(screen.cursorPos, (ScreenPos{12, 49}));
    // The answer is echoed right after the prompt, where the visible cursor waits.
    EXPECT_EQ(video.cursor(), (ScreenPos{12, 49}));
    // A keypad character (scan code 0) answers without an echo.
    std::uint16_t answer = c.keys.back();
    EXPECT_TRUE(key::scanCode(answer) != 0
                    ? cellsAre(video, 12, 49, std::string(1, static_cast<char>(answer)), 0x0D)
                    : cellsAre(video, 12, 49, " ", 0x07));
  }
}

TEST_F(PromptsTest, ErrorLineRingsShowsWaitsAndBlanksItself) {
  constexpr auto message = make(text("Insufficient space !"), repeatRight(77, ' '));
  screen.cursorPos = {15, 26};
  screen.currentAttr = 0x4F;
  keys.press(0x1E61);
  video.setCursor({3, 3});

  showError(screen, message);
  EXPECT_EQ(video.bells(), 1);
  EXPECT_TRUE(test::blankIn(video, 15, 26, 15, 78, 0x07));
  EXPECT_EQ(video.at(15, 25).attr, 0x1E);
  EXPECT_EQ(video.at(15, 79).attr, 0x1E);
  EXPECT_EQ(video.at(14, 30).attr, 0x1E);
  EXPECT_EQ(screen.cursorPos, (ScreenPos{15, 26}));
  EXPECT_EQ(screen.currentAttr, 0x07);
}

TEST_F(PromptsTest, ErrorLineShownBeforeTheKey) {
  // The key arrives while the line stands: the script ends before it, so the screen shows
  // the line exactly as the user reads it.
  constexpr auto message = make(text("Null byte not allowed in macro !"));
  screen.cursorPos = {15, 26};
  try {
    showError(screen, message);
  } catch (const KeysExhausted&) {
  }
  EXPECT_TRUE(cellsAre(video, 15, 26, " ERROR - ", 0x8C));
  EXPECT_TRUE(cellsAre(video, 15, 35, "Null byte not allowed in macro !", 0x07));
  EXPECT_EQ(video.cursor(), (ScreenPos{15, 67}));
}

TEST_F(PromptsTest, KeyTypedAheadDoesNotDismissTheErrorLine) {
  keys.press(0x1E61);
  keys.pressAhead(0x3062);  // typed while the program worked, before the line appeared
  (void)screen.readKey();
  screen.cursorPos = {21, 1};
  EXPECT_THROW(showError(screen, make(text("x"))), KeysExhausted);
  EXPECT_EQ(keys.keysDiscarded(), 1);
  EXPECT_TRUE(cellsAre(video, 21, 1, " ERROR - ", 0x8C));
}

}  // namespace
}  // namespace dz
