// The colour editor through the main menu, on a version 3.00 sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "editors/colors.h"
#include "platform/keys.h"
#include "sample_file.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/screen_dump.h"
#include "support/versions.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;
using test::holdsOnlyBlock;
using test::with;
using test::withBlock;
using Block16 = std::array<std::uint8_t, 16>;

const std::uint32_t kMonoOffset = test::offsetOf("3.00", Block::MonoColors);
const std::uint32_t kColorOffset = test::offsetOf("3.00", Block::ColorColors);

// A key press: a letter or digit as typed, or a key code.
using Press = std::variant<const char*, std::uint16_t>;

void pressAll(test::Rig& rig, const std::vector<Press>& presses) {
  for (const Press& p : presses) {
    if (auto typed = std::get_if<const char*>(&p)) {
      rig.keys().type(*typed);
    } else {
      rig.keys().press(std::get<std::uint16_t>(p));
    }
  }
}

using namespace key;

struct SaveCase {
  std::string_view what;
  std::vector<Press> keys;  // after the menu's 4; the menu's Alt-X follows
  Block16 after;
  int writes;
  Block16 before = sample::kColorColors;
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c) {
  return out << c.what;
}

class ColorSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ColorSaveTest, FileHoldsWhatWasSaved) {
  const SaveCase& c = GetParam();
  test::Rig rig("3.00");
  auto before = withBlock(rig.original(), kColorOffset, c.before);
  rig.dos().addFile(test::kTargetPath, before);
  rig.keys().type("4");
  pressAll(rig, c.keys);
  rig.keys().press(kAltX);
  test::Outcome outcome = rig.run();
  ASSERT_FALSE(outcome.keysRanOut) << test::dump(rig.video());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(holdsOnlyBlock(rig.file(), before, kColorOffset, c.after));
  EXPECT_EQ(rig.dos().writes(), c.writes);
}

constexpr Block16 kColors = sample::kColorColors;

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorSaveTest,
    ::testing::Values(
        SaveCase{"S writes the block even unchanged", {"s"}, kColors, 1},
        SaveCase{"1 does nothing and Main goes back as read", {"1", "S"}, kColors, 1},
        SaveCase{"X with nothing changed neither asks nor writes", {"x"}, kColors, 0},
        SaveCase{"Esc with nothing changed neither asks nor writes", {kEsc}, kColors, 0},
        SaveCase{"a finished change is saved on X and Y",
                 {"2", kRight, kEnter, "x", "y"},
                 with(kColors, {{3, 0x31}}),
                 1},
        SaveCase{
            "a finished change is dropped on X and N", {"2", kRight, kEnter, "x", "n"}, kColors, 0},
        SaveCase{"Esc in the element phase undoes every change since the window key",
                 {"3", kUp, "n", kRight, "d", kDown, "e", kLeft, "b", kLeft, kEsc, "s"},
                 kColors,
                 1},
        SaveCase{"Esc undoes only the window it ends",
                 {"2", kRight, kEnter, "3", kUp, "d", kDown, kEsc, "s"},
                 with(kColors, {{3, 0x31}}),
                 1},
        SaveCase{"an abandoned change does not ask", {"2", kRight, kEsc, "x"}, kColors, 0},
        SaveCase{"a finished change undone by hand still asks",
                 {"2", kRight, kEnter, "2", kLeft, kEnter, "x", "y"},
                 kColors,
                 1},
        SaveCase{"B and Enter at once clear its blink bit",
                 {"2", kEnter, "x", "y"},
                 kColors,
                 1,
                 with(kColors, {{3, 0xB0}})},
        SaveCase{"B and Enter at once give N and E its background",
                 {"5", kEnter, kEsc, "y"},
                 with(kColors, {{13, 0x4E}, {14, 0xCF}}),
                 1,
                 with(kColors, {{13, 0x2E}, {14, 0x9F}})},
        SaveCase{"D outside the Input window keeps the element",
                 {"2", "n", "d", kRight, kEnter, "s"},
                 with(kColors, {{4, 0x31}}),
                 1},
        SaveCase{"other keys restart the selector on the same element",
                 {"2", kRight, "z", kF1, kRight, kEnter, "s"},
                 with(kColors, {{3, 0x32}}),
                 1},
        SaveCase{"the Input window's data fields",
                 {"3", "D", kUp, kLeft, kRight, kRight, kEnter, "s"},
                 with(kColors, {{15, 0x0F}}),
                 1},
        SaveCase{"changes of several windows are saved together",
                 {"2", kRight, kEnter, "5", kDown, "N", kLeft, kEnter, "s"},
                 with(kColors, {{3, 0x31}, {12, 0x5F}, {13, 0x5D}, {14, 0xDF}}),
                 1}));

TEST(ColorEditorTest, EditsOnlyTheSetOfTheAdapterInUse) {
  struct Adapter {
    std::uint16_t crtPort;
    std::string_view heading;
    std::uint32_t offset;
    Block16 before;
    std::uint16_t move;
    Block16 after;
  } adapters[] = {
      {kColorCrtPort, "Editing colors for Color adapter", kColorOffset, sample::kColorColors, kUp,
       with(sample::kColorColors, {{6, 0x61}, {7, 0x60}, {8, 0x64}})},
      {kMonoCrtPort, "Editing colors for MonoChrome adapter", kMonoOffset, sample::kMonoColors,
       kDown, with(sample::kMonoColors, {{6, 0x17}, {7, 0x17}, {8, 0x1F}})},
  };
  for (const Adapter& a : adapters) {
    test::Rig shown("3.00", a.crtPort);
    shown.keys().type("4");
    ASSERT_TRUE(shown.run().keysRanOut);
    EXPECT_TRUE(cellsAre(shown.video(), 3, 2, std::string(a.heading), 0x07));
    EXPECT_TRUE(blankIn(shown.video(), 3, 2 + int(a.heading.size()), 3, 38, 0x07));

    test::Rig rig("3.00", a.crtPort);
    rig.keys().type("43");
    rig.keys().press(a.move);
    rig.keys().press(kEnter);
    rig.keys().type("s");
    rig.keys().press(kAltX);
    EXPECT_EQ(rig.run().exitCode, 0);
    EXPECT_TRUE(holdsOnlyBlock(rig.file(), rig.original(), a.offset, a.after)) << a.heading;
    EXPECT_EQ(rig.dos().writes(), 1);
    // The header at start-up, this set once, and the header again before the save: the other
    // set is never read.
    EXPECT_EQ(rig.dos().reads(), 3);
  }
}

TEST(ColorEditorTest, WindowPhaseScreen) {
  test::Rig rig("3.00");
  rig.keys().type("4");
  ASSERT_TRUE(rig.run().keysRanOut);
  MemoryVideo& video = rig.video();
  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 39, 0x06));
  for (int row : {2, 19}) EXPECT_TRUE(test::dividerIs(video, row, 0, 39, 0x06)) << row;
  EXPECT_TRUE(test::dividerIs(video, 4, 0, 39, 0x06, {11, 29}));
  EXPECT_TRUE(cellsAre(video, 4, 11, " WINDOW SELECTIONS ", 0x0E));
  EXPECT_TRUE(test::dividerIs(video, 12, 0, 39, 0x06, {11, 28}));
  EXPECT_TRUE(cellsAre(video, 12, 11, " COLOR SELECTIONS ", 0x0E));
  EXPECT_TRUE(cellsAre(video, 1, 8, "C O L O R    E D I T O R", 0x0C));
  const std::tuple<int, std::string_view, std::string_view> keyLines[] = {
      {6, " ", " - Main (not adjustable)"},
      {7, "2", " - Menu / Information"},
      {8, "3", " - Input"},
      {9, "4", " - Warning / Pause"},
      {10, "5", " - Error"},
      {20, "S", " - Save and exit"},
      {21, "X", " - Exit"},
      {23, "H", " - Help"},
  };
  for (auto [row, keyText, description] : keyLines) {
    EXPECT_TRUE(cellsAre(video, row, 1, std::string(8, ' '), 0x07)) << row;
    EXPECT_TRUE(cellsAre(video, row, 9, std::string(keyText), 0x0B)) << row;
    EXPECT_TRUE(cellsAre(video, row, 10, std::string(description), 0x07)) << row;
  }
  EXPECT_TRUE(cellsAre(video, 14, 9, "  - Background & Border", 0x07));
  EXPECT_TRUE(cellsAre(video, 15, 9, "  - Normal Text", 0x07));
  EXPECT_TRUE(cellsAre(video, 16, 9, "  - Emphasized Text", 0x07));
  EXPECT_TRUE(blankIn(video, 17, 1, 18, 38, 0x07));
  EXPECT_TRUE(blankIn(video, 0, 40, 24, 79, 0x07));
  EXPECT_EQ(video.cursor(), (ScreenPos{25, 0}));
}

TEST(ColorEditorTest, ElementPhaseScreen) {
  struct Window {
    const char* key;
    int row;
    bool dataFields;
  } windows[] = {{"2", 7, false}, {"3", 8, true}, {"4", 9, false}, {"5", 10, false}};
  for (const Window& w : windows) {
    test::Rig rig("3.00");
    rig.keys().type("4");
    rig.keys().type(w.key);
    ASSERT_TRUE(rig.run().keysRanOut);
    MemoryVideo& video = rig.video();
    for (int row = 6; row <= 10; ++row) {
      EXPECT_TRUE(cellsAre(video, row, 9, " ", 0x0B)) << row;
      std::string marker = row == w.row ? "\x10" : " ";
      EXPECT_TRUE(cellsAre(video, row, 7, marker, row == w.row ? 0x8A : 0x07)) << row;
    }
    EXPECT_TRUE(cellsAre(video, 14, 7, "\x10", 0x8A));
    EXPECT_TRUE(cellsAre(video, 14, 9, "B", 0x0B));
    EXPECT_TRUE(cellsAre(video, 15, 9, "N", 0x0B));
    EXPECT_TRUE(cellsAre(video, 16, 9, "E", 0x0B));
    if (w.dataFields) {
      EXPECT_TRUE(cellsAre(video, 17, 9, "D", 0x0B));
      EXPECT_TRUE(cellsAre(video, 17, 10, " - Data Input Field", 0x07));
    } else {
      EXPECT_TRUE(blankIn(video, 17, 1, 17, 38, 0x07));
    }
    EXPECT_TRUE(cellsAre(video, 20, 7, "[\x1B] [\x1A]", 0x0B));
    EXPECT_TRUE(cellsAre(video, 20, 14, " - FOREground colors", 0x07));
    EXPECT_TRUE(cellsAre(video, 21, 7, "[\x19] [\x18]", 0x0B));
    EXPECT_TRUE(cellsAre(video, 21, 14, " - BACKground colors", 0x07));
    EXPECT_TRUE(cellsAre(video, 22, 7, "[Enter]", 0x0B));
    EXPECT_TRUE(cellsAre(video, 22, 14, " - Finished", 0x07));
    EXPECT_TRUE(cellsAre(video, 23, 7, "[Esc]", 0x0B));
    EXPECT_TRUE(cellsAre(video, 23, 12, "   - Abandon changes", 0x07));
    EXPECT_TRUE(blankIn(video, 20, 34, 21, 38, 0x07));
    EXPECT_TRUE(blankIn(video, 20, 1, 23, 6, 0x07));
    // The selector has the right half.
    EXPECT_TRUE(cellsAre(video, 0, 55, " SAMPLE WINDOW ", 0x0C | (video.at(0, 54).attr & 0x70)));
    EXPECT_TRUE(cellsAre(video, 13, 53, "FOREGROUND   COLOR", 0x07));
  }
}

TEST(ColorEditorTest, MarkersFollowWindowAndElement) {
  struct Markers {
    std::vector<Press> keys;  // after 4
    int windowRow, elementRow;
  } cases[] = {
      {{"3", "n"}, 8, 15},      {{"3", "n", "d"}, 8, 17},  {{"3", "d", "B"}, 8, 14},
      {{"2", "n", "d"}, 7, 15}, {{"5", "e", kF1}, 10, 16}, {{"2", kRight, kEnter, "4", "E"}, 9, 16},
  };
  for (const Markers& m : cases) {
    test::Rig rig("3.00");
    rig.keys().type("4");
    pressAll(rig, m.keys);
    ASSERT_TRUE(rig.run().keysRanOut);
    for (int row : {6, 7, 8, 9, 10, 14, 15, 16, 17}) {
      bool marked = row == m.windowRow || row == m.elementRow;
      EXPECT_TRUE(cellsAre(rig.video(), row, 7, marked ? "\x10" : " ", marked ? 0x8A : 0x07))
          << "row " << row << " after " << m.keys.size() << " keys";
    }
  }
}

TEST(ColorEditorTest, HelpScreenAndBack) {
  test::Rig rig("3.00");
  rig.keys().type("4h");
  ASSERT_TRUE(rig.run().keysRanOut);
  MemoryVideo& video = rig.video();
  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 79, 0x06, {29, 49, true}));
  EXPECT_TRUE(cellsAre(video, 0, 30, " COLOR EDITOR HELP ", 0x0C));
  for (int row = 1; row <= 23; ++row) {
    bool text = (row >= 2 && row <= 4) || (row >= 6 && row <= 9) || (row >= 11 && row <= 14) ||
                row == 16 || row == 17 || (row >= 19 && row <= 21);
    EXPECT_TRUE(blankIn(video, row, 1, row, 5, 0x07)) << row;
    if (text) {
      EXPECT_NE(video.at(row, 6).ch, ' ') << row;
      EXPECT_EQ(video.at(row, 6).attr, 0x07) << row;
    } else {
      EXPECT_TRUE(blankIn(video, row, 1, row, 78, 0x07)) << row;
    }
  }
  EXPECT_EQ(video.cursor(), (ScreenPos{25, 0}));

  test::Rig back("3.00");
  back.keys().type("4h");
  back.keys().press(kF1);
  ASSERT_TRUE(back.run().keysRanOut);
  EXPECT_TRUE(cellsAre(back.video(), 1, 8, "C O L O R    E D I T O R", 0x0C));
  EXPECT_TRUE(blankIn(back.video(), 0, 40, 24, 79, 0x07));
}

TEST(ColorEditorTest, EnterAndEscRedrawTheWholeWindowPhase) {
  test::Rig waiting("3.00");
  waiting.keys().type("4");
  ASSERT_TRUE(waiting.run().keysRanOut);

  const std::vector<Press> windows[] = {
      {"2", kRight, kEnter},
      {"3", "d", kDown, "n", kEsc},
      {"5", "e", kLeft, kEnter, "4", kUp, kEsc},
  };
  for (const std::vector<Press>& keys : windows) {
    test::Rig rig("3.00");
    rig.keys().type("4");
    pressAll(rig, keys);
    ASSERT_TRUE(rig.run().keysRanOut);
    // No sample window, matrix, legend or marker is left; the window keys are back.
    EXPECT_EQ(test::dump(rig.video()), test::dump(waiting.video())) << keys.size();
    EXPECT_EQ(rig.video().cursor(), (ScreenPos{25, 0}));
  }
}

TEST(ColorEditorTest, OtherKeysInTheWindowPhaseRedrawNothing) {
  test::Rig waiting("3.00");
  waiting.keys().type("4");
  ASSERT_TRUE(waiting.run().keysRanOut);

  test::Rig rig("3.00");
  rig.keys().type("41z6");
  for (std::uint16_t k : {kEnter, kF1, kLeft, kAltX, keypad('q')}) rig.keys().press(k);
  ASSERT_TRUE(rig.run().keysRanOut);
  // The keys are echoed below the last row, where nothing shows.
  EXPECT_EQ(rig.video().cellWrites(), waiting.video().cellWrites());
  EXPECT_EQ(test::dump(rig.video()), test::dump(waiting.video()));
}

TEST(ColorEditorTest, KeysTypedAheadReachTheSelector) {
  test::Rig rig("3.00");
  rig.keys().type("4");
  rig.keys().type("3");
  rig.keys().pressAhead(kRight);
  rig.keys().pressAhead(kRight);
  rig.keys().pressAhead(kEnter);
  rig.keys().type("s");
  rig.keys().press(kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_TRUE(holdsOnlyBlock(rig.file(), rig.original(), kColorOffset,
                             with(sample::kColorColors, {{6, 0x73}})));
}

TEST(ColorEditorTest, AVersionWithoutTheSetOfTheAdapterIsLeftAlone) {
  MemoryMachine memory(kColorCrtPort);
  auto file = test::sampleFile("3.00");
  memory.dos.addFile(test::kTargetPath, file);
  memory.keyboard.type("s");
  Machine machine = memory.machine();
  Session session(machine);
  session.target.targetPath = test::kTargetPath;
  // 3.00 as if it had no colour set.
  session.target.targetMap = test::mapOf("3.00");
  session.target.targetMap.offsets[static_cast<std::size_t>(Block::ColorColors)] = 0;
  editColors(session);
  EXPECT_EQ(session.target.exitStatus, 0);
  EXPECT_EQ(memory.dos.contents(test::kTargetPath), file);
  EXPECT_EQ(memory.keyboard.keysLeft(), 1u);
  EXPECT_EQ(memory.video.cellWrites(), 0);
}

}  // namespace
}  // namespace dz
