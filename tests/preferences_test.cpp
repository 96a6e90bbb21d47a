// The preferences editor, reached through entry 3 of the main menu.
#include <gtest/gtest.h>

#include <array>

#include "platform/keys.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/screen_dump.h"
#include "support/versions.h"
#include "target/target_file.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;
using test::rowText;

using Block3 = std::array<std::uint8_t, 3>;

std::uint32_t blockOffset(std::string_view version) {
  return test::offsetOf(version, Block::Preferences);
}

// A machine whose TL.COM holds chosen preference bytes, and what can be said of the file
// after the run: only the three bytes of the block may ever differ from it.
class PrefsRig {
 public:
  PrefsRig(std::string_view version, std::optional<Block3> bytes = std::nullopt)
      : rig_(version), offset_(blockOffset(version)), before_(rig_.original()) {
    if (bytes) std::copy(bytes->begin(), bytes->end(), before_.begin() + offset_);
    rig_.dos().addFile(test::kTargetPath, before_);
  }

  test::Rig& rig() { return rig_; }
  MemoryVideo& video() { return rig_.video(); }
  // Enters the editor from the main menu, then the keys of the text (\r is Enter, \x1b Esc).
  void keys(std::string_view text) {
    rig_.keys().type("3");
    rig_.keys().type(text);
  }

  ::testing::AssertionResult fileHolds(const Block3& block) const {
    return test::holdsOnlyBlock(rig_.file(), before_, offset_, block);
  }
  ::testing::AssertionResult fileUnchanged() const {
    Block3 block;
    std::copy_n(before_.begin() + offset_, 3, block.begin());
    return fileHolds(block);
  }

 private:
  test::Rig rig_;
  std::uint32_t offset_;
  std::vector<std::uint8_t> before_;
};

TEST(PreferencesTest, MenuOffersTheOpeningScreenOnlyFor300) {
  struct MenuCase {
    std::string_view version;
    bool withItem3;
    std::string_view keysBefore;
  };
  // Each preference screen hands back a menu drawn from scratch over its own frame, and a
  // key the menu ignores leaves the prompt as it was, its echo covered.
  const MenuCase cases[] = {{"3.00", true, ""},
                            {"2.51", false, ""},
                            {"3.00", true, "1\r2x3\x1b"},
                            {"2.51", false, "3q\r"}};
  for (auto [version, withItem3, keysBefore] : cases) {
    SCOPED_TRACE(std::string(version) + " after \"" + std::string(keysBefore) + "\"");
    PrefsRig prefs(version);
    prefs.keys(keysBefore);
    ASSERT_TRUE(prefs.rig().run().keysRanOut);
    MemoryVideo& video = prefs.video();

    EXPECT_TRUE(blankIn(video, 0, 0, 4, 79, 0x07));
    EXPECT_TRUE(test::frameIs(video, 5, 0, 18, 79, 0x06));
    for (int row : {7, 16}) EXPECT_TRUE(test::dividerIs(video, row, 0, 79, 0x06)) << row;
    EXPECT_TRUE(cellsAre(video, 6, 25, "P R E F E R E N C E S   M E N U", 0x0C));
    if (withItem3) {
      EXPECT_TRUE(cellsAre(video, 9, 26, "3", 0x0A));
      EXPECT_TRUE(cellsAre(video, 9, 27, " - Opening screen format", 0x07));
    } else {
      EXPECT_TRUE(blankIn(video, 9, 1, 9, 78, 0x07));
    }
    struct Item {
      int row;
      std::string_view key, text;
    } items[] = {{10, "2", " - File Copy options"},
                 {11, "1", " - Automatic change directory"},
                 {13, "S", " - Save changes and exit"},
                 {14, "X", " - Exit"}};
    for (const Item& item : items) {
      EXPECT_TRUE(cellsAre(video, item.row, 26, item.key, 0x0A));
      EXPECT_TRUE(cellsAre(video, item.row, 27, item.text, 0x07));
    }
    EXPECT_TRUE(blankIn(video, 12, 1, 12, 78, 0x07));
    EXPECT_TRUE(cellsAre(video, 17, 33, "YOUR CHOICE:  ", 0x07));
    EXPECT_EQ(video.cursor(), (ScreenPos{17, 46}));
    EXPECT_TRUE(blankIn(video, 19, 0, 24, 79, 0x07));
    EXPECT_TRUE(prefs.fileUnchanged());
  }
}

struct Cells {
  int row, col;
  std::string text;
  std::uint8_t attr;
};

struct ScreenLayout {
  std::string_view name, keys;
  int bottom, lowerDivider, titleCol;
  std::string_view title;
  std::vector<Cells> cells;  // labels, values and prompt
  ScreenPos cursor;
};

std::ostream& operator<<(std::ostream& out, const ScreenLayout& s) {
  return out << s.name;
}

class ScreenLayoutTest : public ::testing::TestWithParam<ScreenLayout> {};

TEST_P(ScreenLayoutTest, FrameTitleExplanationLabelValueAndPrompt) {
  const ScreenLayout& s = GetParam();
  PrefsRig prefs("3.00");  // 0xFF, 0x03, 0x00
  prefs.keys(s.keys);
  ASSERT_TRUE(prefs.rig().run().keysRanOut);
  MemoryVideo& video = prefs.video();

  EXPECT_TRUE(test::frameIs(video, 0, 0, s.bottom, 79, 0x06));
  for (int row : {2, s.lowerDivider}) EXPECT_TRUE(test::dividerIs(video, row, 0, 79, 0x06)) << row;
  EXPECT_TRUE(cellsAre(video, 1, s.titleCol, std::string(s.title), 0x0C));
  for (const Cells& c : s.cells) EXPECT_TRUE(cellsAre(video, c.row, c.col, c.text, c.attr));
  EXPECT_EQ(video.cursor(), s.cursor);
  if (s.bottom < 24) {
    EXPECT_TRUE(blankIn(video, s.bottom + 1, 0, 24, 79, 0x07));
  }

  // The explanation stands between the dividers, from column 4, clear of the frame.
  bool anyText = false;
  for (int row = 3; row < s.lowerDivider; ++row) {
    EXPECT_TRUE(blankIn(video, row, 1, row, 3, 0x07)) << "row " << row;
    EXPECT_TRUE(blankIn(video, row, 76, row, 78, 0x07)) << "row " << row;
    for (int col = 4; col < 76; ++col) {
      Cell cell = video.at(row, col);
      if (cell.ch == ' ') continue;
      anyText = true;
      EXPECT_TRUE(cell.attr == 0x07 || cell.attr == 0x0B || (cell.ch == '*' && cell.attr == 0x0C))
          << "row " << row << " col " << col << "\n"
          << test::dump(video);
    }
  }
  EXPECT_TRUE(anyText);
  EXPECT_TRUE(prefs.fileUnchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenLayoutTest,
    ::testing::Values(ScreenLayout{"DirectoryMode",
                                   "1",
                                   24,
                                   20,
                                   19,
                                   "C H A N G E   D I R E C T O R Y   M O D E",
                                   {{6, 14, "*", 0x0C},
                                    {8, 14, "*", 0x0C},
                                    {21, 13, "D", 0x0A},
                                    {21, 14, "irectory changing is:", 0x07},
                                    {21, 36, "AUTOMATIC", 0x0B},
                                    {23, 28, "YOUR CHOICE (D,eXit):  ", 0x07}},
                                   {23, 50}},
                      ScreenLayout{"CopyOptions",
                                   "2",
                                   20,
                                   16,
                                   19,
                                   "F I L E   C O P Y   P R E F E R E N C E S",
                                   {{17, 13, "O", 0x0A},
                                    {17, 14, "verwrite protection is:", 0x07},
                                    {17, 38, "ON ", 0x0B},
                                    {17, 52, "V", 0x0A},
                                    {17, 53, "erify is:", 0x07},
                                    {17, 63, "ON ", 0x0B},
                                    {19, 27, "YOUR CHOICE (O,V,eXit):  ", 0x07}},
                                   {19, 51}},
                      ScreenLayout{"OpeningScreen",
                                   "3",
                                   24,
                                   20,
                                   26,
                                   "O P E N I N G   S C R E E N",
                                   {{21, 9, "The opening ", 0x07},
                                    {21, 21, "S", 0x0A},
                                    {21, 22, "creen format is:", 0x07},
                                    {21, 39, "DIRECTORY TREE with FILE DIRECTORY", 0x0B},
                                    {22, 8, "The selector ", 0x07},
                                    {22, 21, "B", 0x0A},
                                    {22, 22, "ar is preset to:", 0x07},
                                    {22, 45, "\x1E", 0x0A},
                                    {23, 27, "YOUR CHOICE (S,B,eXit):  ", 0x07}},
                                   {23, 51}}),
    [](const auto& param) { return std::string(param.param.name); });

struct ValueCase {
  std::string_view what;
  Block3 bytes;
  std::string_view keys;  // from the main menu on, ending on a preference screen
  std::vector<Cells> cells;
};

TEST(PreferencesTest, ValuesFollowTheBits) {
  const std::string tree = "DIRECTORY TREE with FILE DIRECTORY";
  const std::string files = "FILE DIRECTORY" + std::string(20, ' ');
  const std::string blank22(65, ' ');
  const std::string selector = "The selector Bar is preset to:";
  const ValueCase cases[] = {
      {"manual", {0x00, 0, 0}, "1", {{21, 36, "MANUAL   ", 0x0B}}},
      {"automatic", {0xFF, 0, 0}, "1", {{21, 36, "AUTOMATIC", 0x0B}}},
      {"any nonzero is automatic", {0x01, 0, 0}, "1", {{21, 36, "AUTOMATIC", 0x0B}}},
      {"D covers the longer word", {0xFF, 0, 0}, "1d", {{21, 36, "MANUAL   ", 0x0B}}},
      {"D on manual",
       {0x00, 0, 0},
       "1D",
       {{21, 36, "AUTOMATIC", 0x0B}, {23, 28, "YOUR CHOICE (D,eXit):  ", 0x07}}},
      {"D on 0x01 gives manual", {0x01, 0, 0}, "1d", {{21, 36, "MANUAL   ", 0x0B}}},
      {"both off", {0, 0xFC, 0}, "2", {{17, 38, "OFF", 0x0B}, {17, 63, "OFF", 0x0B}}},
      {"overwrite only", {0, 0x02, 0}, "2", {{17, 38, "ON ", 0x0B}, {17, 63, "OFF", 0x0B}}},
      {"verify only", {0, 0x01, 0}, "2", {{17, 38, "OFF", 0x0B}, {17, 63, "ON ", 0x0B}}},
      {"O and V",
       {0, 0x01, 0},
       "2oV",
       {{17, 38, "ON ", 0x0B}, {17, 63, "OFF", 0x0B}, {19, 27, "YOUR CHOICE (O,V,eXit):  ", 0x07}}},
      {"tree, bar in tree",
       {0, 0, 0x7E},
       "3",
       {{21, 39, tree, 0x0B}, {22, 45, "\x1E", 0x0A}, {22, 65, " ", 0x07}}},
      {"tree, bar in files",
       {0, 0, 0x80},
       "3",
       {{21, 39, tree, 0x0B},
        {22, 8, selector.substr(0, 13), 0x07},
        {22, 45, " ", 0x07},
        {22, 65, "\x1E", 0x0A}}},
      {"B moves the bar",
       {0, 0, 0x00},
       "3b",
       {{22, 45, " ", 0x07}, {22, 65, "\x1E", 0x0A}, {23, 27, "YOUR CHOICE (S,B,eXit):  ", 0x07}}},
      {"file format hides the bar",
       {0, 0, 0x81},
       "3",
       {{21, 39, files, 0x0B}, {22, 8, blank22, 0x07}}},
      {"S blanks the bar line",
       {0, 0, 0x80},
       "3s",
       {{21, 39, files, 0x0B}, {22, 8, blank22, 0x07}}},
      {"back to the tree shows the preset kept",
       {0, 0, 0x81},
       "3S",
       {{21, 39, tree, 0x0B}, {22, 45, " ", 0x07}, {22, 65, "\x1E", 0x0A}}},
      {"B in file format does nothing",
       {0, 0, 0x01},
       "3bs",
       {{21, 39, tree, 0x0B}, {22, 45, "\x1E", 0x0A}, {22, 65, " ", 0x07}}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrefsRig prefs("3.00", c.bytes);
    prefs.keys(c.keys);
    ASSERT_TRUE(prefs.rig().run().keysRanOut);
    for (const Cells& cell : c.cells) {
      EXPECT_TRUE(cellsAre(prefs.video(), cell.row, cell.col, cell.text, cell.attr));
    }
    EXPECT_TRUE(prefs.fileUnchanged());
  }
}

struct SessionCase {
  std::string_view what, version;
  Block3 bytes;
  std::string_view keys;  // after the 3 of the main menu; Alt-X follows
  Block3 after;
  int writes;
};

std::ostream& operator<<(std::ostream& out, const SessionCase& c) {
  return out << c.version << " " << c.what;
}

class PreferencesSessionTest : public ::testing::TestWithParam<SessionCase> {};

// A question left unanswered, or a save that never came, leaves the run waiting for keys
// or writing a different block, so the exit code and the file tell the whole story.
TEST_P(PreferencesSessionTest, LeavesTheFileAsTheKeysSay) {
  const SessionCase& c = GetParam();
  PrefsRig prefs(c.version, c.bytes);
  prefs.keys(c.keys);
  prefs.rig().keys().press(key::kAltX);
  test::Outcome outcome = prefs.rig().run();
  EXPECT_FALSE(outcome.keysRanOut);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(prefs.rig().dos().writes(), c.writes);
  EXPECT_TRUE(prefs.fileHolds(c.after));
  EXPECT_EQ(rowText(prefs.video(), 0), "Good-Bye from TOLVANE configuration utility \u263B");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PreferencesSessionTest,
    ::testing::Values(
        // Toggled back: no question, no write.
        SessionCase{"D twice", "3.00", {0xFF, 0x03, 0x00}, "1dd\rx", {0xFF, 0x03, 0x00}, 0},
        SessionCase{"D twice", "2.51", {0xFF, 0x03, 0x00}, "1dd\rx", {0xFF, 0x03, 0x00}, 0},
        SessionCase{
            "O, V twice, Esc", "3.00", {0x00, 0xFF, 0x81}, "2oovv\x1b\x1b", {0x00, 0xFF, 0x81}, 0},
        SessionCase{"S, B twice", "3.00", {0x00, 0x00, 0x00}, "3ssbbxx", {0x00, 0x00, 0x00}, 0},
        SessionCase{"across screens",
                    "3.00",
                    {0x00, 0x00, 0x00},
                    "1d\r2o\r1d\r2o\rX",
                    {0x00, 0x00, 0x00},
                    0},
        // S writes without a question, changed or not.
        SessionCase{"S unchanged", "3.00", {0xFF, 0x03, 0x00}, "s", {0xFF, 0x03, 0x00}, 1},
        SessionCase{"S after D", "3.00", {0xFF, 0x03, 0x00}, "1d\rS", {0x00, 0x03, 0x00}, 1},
        SessionCase{"S after D", "2.51", {0xFF, 0x03, 0x00}, "1d\rs", {0x00, 0x03, 0x00}, 1},
        SessionCase{"D on 0x01", "3.00", {0x01, 0x03, 0x00}, "1d\rs", {0x00, 0x03, 0x00}, 1},
        SessionCase{"D twice on 0x01", "3.00", {0x01, 0x03, 0x00}, "1dd\rs", {0xFF, 0x03, 0x00}, 1},
        // Bits the editor does not name go back as read.
        SessionCase{"O", "2.51", {0x00, 0xFC, 0x7F}, "2o\rs", {0x00, 0xFE, 0x7F}, 1},
        SessionCase{"V", "2.51", {0x00, 0xAA, 0xFF}, "2V\rs", {0x00, 0xAB, 0xFF}, 1},
        SessionCase{"S format", "3.00", {0x00, 0xA9, 0x7E}, "3s\rs", {0x00, 0xA9, 0x7F}, 1},
        SessionCase{"B bar", "3.00", {0x00, 0xA9, 0x7E}, "3b\rs", {0x00, 0xA9, 0xFE}, 1},
        SessionCase{
            "S then B ignored", "3.00", {0x00, 0xA9, 0x7E}, "3sb\rs", {0x00, 0xA9, 0x7F}, 1},
        // A real change asks, and only Y writes.
        SessionCase{"X, yes", "3.00", {0xFF, 0x03, 0x00}, "1d\rxy", {0x00, 0x03, 0x00}, 1},
        SessionCase{"Esc, no", "3.00", {0xFF, 0x03, 0x00}, "2v\x1b\x1bn", {0xFF, 0x03, 0x00}, 0},
        SessionCase{"X, no", "2.51", {0xFF, 0x03, 0x5A}, "2o\rxN", {0xFF, 0x03, 0x5A}, 0},
        // 2.50 and 2.51 have no opening screen: 3 is ignored, like Enter.
        SessionCase{"3 ignored", "2.51", {0xFF, 0x03, 0x81}, "3s", {0xFF, 0x03, 0x81}, 1},
        SessionCase{"3 ignored", "2.50", {0xFF, 0x03, 0x81}, "3bs", {0xFF, 0x03, 0x81}, 1},
        SessionCase{"Enter ignored", "3.00", {0xFF, 0x03, 0x00}, "\rs", {0xFF, 0x03, 0x00}, 1},
        // Enter, Esc and X leave a screen; other keys do nothing there.
        SessionCase{"leave keys", "3.00", {0xFF, 0x03, 0x00}, "1\r1x1\x1bx", {0xFF, 0x03, 0x00}, 0},
        SessionCase{
            "other keys", "3.00", {0xFF, 0x03, 0x00}, "1aqs3o\x1bx", {0xFF, 0x03, 0x00}, 0}));

}  // namespace
}  // namespace dz
