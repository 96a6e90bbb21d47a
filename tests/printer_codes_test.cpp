// The printer-codes editor, from main menu entry 1 to the bytes of TL.COM afterwards.
#include "editors/printer_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "sample_file.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;
using Block40 = std::array<std::uint8_t, 40>;

using test::keyOf;

constexpr std::uint16_t kOne = keyOf('1');
constexpr std::uint16_t kS = keyOf('s');
constexpr std::uint16_t kH = keyOf('h');

constexpr std::array<ScreenPos, 5> kAnchors = {{{3, 21}, {9, 1}, {9, 40}, {15, 1}, {15, 40}}};

std::uint32_t blockOffset(std::string_view version) {
  return findVersion(version)->map.offset(Block::PrinterCodes);
}

Block40 withSlot(Block40 block, int slot, std::vector<std::uint8_t> bytes) {
  bytes.resize(8, 0);
  std::copy(bytes.begin(), bytes.end(), block.begin() + slot * 8);
  return block;
}

// Only the block may differ from the sample, and it must hold exactly `block`.
void expectFileHolds(const test::Rig& rig, std::string_view version, const Block40& block) {
  EXPECT_TRUE(test::holdsOnlyBlock(rig.file(), rig.original(), blockOffset(version), block))
      << "version " << version;
}

void expectFileUntouched(test::Rig& rig) {
  EXPECT_EQ(rig.file(), rig.original());
  EXPECT_EQ(rig.dos().writes(), 0);
}

void select(test::Rig& rig, int slot) {
  rig.keys().press(key::kHome);
  for (int i = 0; i < slot; ++i) rig.keys().press(key::kDown);
}

void enterCode(test::Rig& rig, int slot, std::string_view typed) {
  select(rig, slot);
  rig.keys().press(key::kEnter);
  rig.keys().type(typed);
  rig.keys().press(key::kEnter);
}

// "New Codes:" stands at the selected slot only; the others' lines are blank.
void expectSelected(const MemoryVideo& video, int slot) {
  for (int s = 0; s < 5; ++s) {
    ScreenPos at{static_cast<std::uint8_t>(kAnchors[s].row + 4), kAnchors[s].col};
    if (s == slot) {
      EXPECT_TRUE(cellsAre(video, at.row, at.col, "New Codes:", 0x0A)) << "slot " << s;
    } else {
      EXPECT_TRUE(blankIn(video, at.row, at.col, at.row, at.col + 38, 0x07)) << "slot " << s;
    }
  }
}

TEST(PrinterCodesTest, MainScreenShowsTheSampleCodes) {
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 79, 0x06));
  for (int row : {2, 8, 14, 20}) EXPECT_TRUE(test::dividerIs(video, row, 0, 79, 0x06)) << row;
  EXPECT_TRUE(test::dividerIs(video, 22, 0, 79, 0x06, {}, true));
  EXPECT_TRUE(cellsAre(video, 1, 21, "P R I N T   D R I V E R   E D I T O R", 0x0C));
  EXPECT_TRUE(cellsAre(video, 23, 25, "Enter 00 to disable function.", 0x07));

  EXPECT_TRUE(cellsAre(video, 3, 32, "PRINTER RESET", 0x07));
  EXPECT_TRUE(cellsAre(video, 9, 12, "EMPHASIZED PRINT - ON", 0x07));
  EXPECT_TRUE(cellsAre(video, 9, 51, "EMPHASIZED PRINT - OFF", 0x07));
  EXPECT_TRUE(cellsAre(video, 15, 12, "TRUE UNDERLINE - ON", 0x07));
  EXPECT_TRUE(cellsAre(video, 15, 51, "TRUE UNDERLINE - OFF", 0x07));

  // Reset: 1B 40.
  EXPECT_TRUE(cellsAre(video, 4, 23, "   CHAR:", 0x07));
  EXPECT_TRUE(cellsAre(video, 4, 31, "   \x1B   @", 0x0F));
  EXPECT_TRUE(cellsAre(video, 5, 23, "    HEX:", 0x07));
  EXPECT_TRUE(cellsAre(video, 5, 31, "  1B  40", 0x0B));
  EXPECT_TRUE(cellsAre(video, 6, 23, "DECIMAL:", 0x07));
  EXPECT_TRUE(cellsAre(video, 6, 31, " 027 064", 0x0D));
  EXPECT_TRUE(blankIn(video, 4, 39, 6, 78, 0x07));
  // Underline off: 1B 2D 00, on the right half.
  EXPECT_TRUE(cellsAre(video, 16, 42, "   CHAR:", 0x07));
  EXPECT_TRUE(cellsAre(video, 17, 50, "  1B  2D  00", 0x0B));
  EXPECT_TRUE(cellsAre(video, 18, 50, " 027 045 000", 0x0D));

  expectSelected(video, 0);
  EXPECT_TRUE(cellsAre(video, 21, 1, std::string(9, ' ') + "YOUR CHOICE:", 0x07));
  EXPECT_TRUE(cellsAre(video, 21, 27, "\x19", 0x0A));
  EXPECT_TRUE(cellsAre(video, 21, 63, "H", 0x0A));
  EXPECT_EQ(video.cursor(), (ScreenPos{21, 23}));
  expectFileUntouched(rig);
}

struct EntryCase {
  std::string_view typed;
  std::vector<std::uint8_t> slot;  // the eight bytes of slot 0 afterwards, zeros omitted
};

// Typed text with its control bytes spelled out, for the names of the cases.
std::ostream& printTyped(std::ostream& out, std::string_view typed) {
  out << '"';
  for (char ch : typed) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20) {
      out << '<' << static_cast<int>(byte) << '>';
    } else {
      out << ch;
    }
  }
  return out << '"';
}

std::ostream& operator<<(std::ostream& out, const EntryCase& c) {
  return printTyped(out, c.typed);
}

class PrinterCodeEntryTest
    : public ::testing::TestWithParam<std::tuple<std::string_view, EntryCase>> {};

TEST_P(PrinterCodeEntryTest, StoresTheSlotAndSavesOnlyTheBlock) {
  auto [version, c] = GetParam();
  test::Rig rig(version);
  rig.keys().press(kOne);
  enterCode(rig, 0, c.typed);
  rig.keys().press(kS);
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  expectFileHolds(rig, version, withSlot(sample::kPrinterCodes, 0, c.slot));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PrinterCodeEntryTest,
    ::testing::Combine(
        ::testing::Values("3.00", "1.01"),
        ::testing::Values(EntryCase{"1B - 000", {3, 0x1B, 0x2D, 0x00}},  //
                          EntryCase{"00", {0}},                          //
                          EntryCase{"000", {0}},                         //
                          EntryCase{"0", {1, 0x30}},                     //
                          EntryCase{"1b", {1, 0x1B}},                    //
                          EntryCase{"1B", {1, 0x1B}},                    //
                          EntryCase{"1B,,/ 45", {2, 0x1B, 0x45}},        //
                          EntryCase{" ,1b/", {1, 0x1B}},                 //
                          EntryCase{"300", {1, 0x2C}},                   //
                          EntryCase{"999 255 FF ff", {4, 0xE7, 0xFF, 0xFF, 0xFF}},
                          EntryCase{"1 2 3 4 5 6 7", {7, '1', '2', '3', '4', '5', '6', '7'}},
                          EntryCase{"00 1B", {0, 0x00, 0x1B}},  // a first byte 0 disables
                          EntryCase{"\t", {1, 0x09}},           // Alt and keypad 9
                          EntryCase{"A/b,C d", {4, 'A', 'b', 'C', 'd'}})));

TEST(PrinterCodesTest, EveryVersionWritesAtItsOwnOffset) {
  for (const KnownVersion& v : kVersionTable) {
    test::Rig rig(v.map.label);
    rig.keys().press(kOne);
    enterCode(rig, 4, "1B 2D 30");
    rig.keys().press(kS);
    rig.keys().press(key::kAltX);
    EXPECT_EQ(rig.run().exitCode, 0) << v.map.label;
    expectFileHolds(rig, v.map.label, withSlot(sample::kPrinterCodes, 4, {3, 0x1B, 0x2D, 0x30}));
  }
}

TEST(PrinterCodesTest, CodeDisplayKeepsTheNotationsAligned) {
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  enterCode(rig, 0, "1B - 000");
  enterCode(rig, 1, "00");
  enterCode(rig, 2, "41 42 43 44 45 46 47");
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  EXPECT_TRUE(cellsAre(video, 4, 31, "   \x1B   -", 0x0F));
  EXPECT_EQ(test::textAt(video, 4, 39, 4), "    ");
  EXPECT_TRUE(cellsAre(video, 5, 31, "  1B  2D  00", 0x0B));
  EXPECT_TRUE(cellsAre(video, 6, 31, " 027 045 000", 0x0D));
  EXPECT_TRUE(blankIn(video, 4, 43, 6, 78, 0x07));

  EXPECT_TRUE(cellsAre(video, 10, 3, "   CHAR:", 0x07));
  EXPECT_TRUE(cellsAre(video, 11, 3, "    HEX:   { not assigned }", 0x07));
  EXPECT_TRUE(cellsAre(video, 12, 3, "DECIMAL:", 0x07));
  EXPECT_TRUE(blankIn(video, 10, 11, 10, 39, 0x07));
  EXPECT_TRUE(blankIn(video, 12, 11, 12, 39, 0x07));

  // Seven bytes end at column 77, clear of the frame.
  EXPECT_TRUE(cellsAre(video, 10, 50, "   A   B   C   D   E   F   G", 0x0F));
  EXPECT_TRUE(cellsAre(video, 11, 50, "  41  42  43  44  45  46  47", 0x0B));
  EXPECT_TRUE(cellsAre(video, 12, 50, " 065 066 067 068 069 070 071", 0x0D));
  EXPECT_TRUE(blankIn(video, 10, 78, 12, 78, 0x07));
  EXPECT_TRUE(cellsAre(video, 11, 79, "\xBA", 0x06));
  expectSelected(video, 3);
  expectFileUntouched(rig);
}

struct RefusedCase {
  std::string_view typed;
  std::string_view message;  // after " ERROR - ", in 0x07
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return printTyped(out, c.typed);
}

class RefusedEntryTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedEntryTest, ShowsTheErrorLineOverTheChoiceBar) {
  const RefusedCase& c = GetParam();
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  enterCode(rig, 1, c.typed);
  ASSERT_TRUE(rig.run().keysRanOut);  // while the error line waits
  const MemoryVideo& video = rig.video();
  EXPECT_EQ(video.bells(), 1);
  EXPECT_TRUE(cellsAre(video, 21, 1, " ERROR - ", 0x8C));
  EXPECT_TRUE(cellsAre(video, 21, 10, std::string(c.message), 0x07));
  int end = 10 + static_cast<int>(c.message.size());
  EXPECT_TRUE(blankIn(video, 21, end, 21, 77, 0x07));
  EXPECT_TRUE(cellsAre(video, 21, 79, "\xBA", 0x06));
  expectFileUntouched(rig);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedEntryTest,
    ::testing::Values(RefusedCase{"1234", "{1234} Bad Entry"},
                      RefusedCase{"1B ZZ", "{ZZ} Bad Entry"}, RefusedCase{"A12", "{A12} Bad Entry"},
                      RefusedCase{"1 2 3 4 5 6 1234 8", "{1234} Bad Entry"},
                      RefusedCase{"1 2 3 4 5 6 7 8", "Input exceeded maximum of 7 characters"},
                      RefusedCase{"1 2 3 4 5 6 7 1234", "Input exceeded maximum of 7 characters"},
                      // Control bytes typed on the keypad are shown, never obeyed as script codes.
                      RefusedCase{"\x0B\x05\x0F\x4F\x1D", "{\x0B\x05\x0F\x4F\x1D} Bad Entry"},
                      RefusedCase{std::string_view("1\0\x1C", 3),
                                  std::string_view("{1 \x1C} Bad Entry")}));

TEST(PrinterCodesTest, RefusedEntryOpensTheFieldAgainAndKeepsTheSlot) {
  struct Case {
    std::vector<std::uint16_t> afterError;
    Block40 saved;
    int selected;
  } cases[] = {
      // A valid entry after the error is stored and moves on.
      {{key::kEnter, 0x1E61, key::kEnter}, withSlot(sample::kPrinterCodes, 1, {1, 'a'}), 2},
      // Esc in the reopened field keeps the old code and the selection.
      {{key::kEnter, key::kEsc}, sample::kPrinterCodes, 1},
  };
  for (const Case& c : cases) {
    test::Rig rig("3.00");
    rig.keys().press(kOne);
    enterCode(rig, 1, "1234");
    for (std::uint16_t k : c.afterError) rig.keys().press(k);
    ASSERT_TRUE(rig.run().keysRanOut);
    expectSelected(rig.video(), c.selected);
    EXPECT_TRUE(cellsAre(rig.video(), 21, 10, "YOUR CHOICE:", 0x07));

    test::Rig saved("3.00");
    saved.keys().press(kOne);
    enterCode(saved, 1, "1234");
    for (std::uint16_t k : c.afterError) saved.keys().press(k);
    saved.keys().press(kS);
    saved.keys().press(key::kAltX);
    EXPECT_EQ(saved.run().exitCode, 0);
    expectFileHolds(saved, "3.00", c.saved);
  }
}

TEST(PrinterCodesTest, SelectionMovesAndWraps) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int selected;
  } cases[] = {
      {{}, 0},
      {{key::kUp}, 4},
      {{key::kLeft}, 4},
      {{key::kDown}, 1},
      {{key::kRight}, 1},
      {{key::kEnd}, 4},
      {{key::kEnd, key::kDown}, 0},
      {{key::kDown, key::kDown, key::kHome}, 0},
      {{key::kDown, key::kF1, key::kPgDn, key::kCtrl2, 0x2C7A}, 1},  // ignored keys
      {{key::kEnter, 0x1E61, key::kEnter}, 1},                       // entry in slot 0
      {{key::kEnd, key::kEnter, 0x1E61, key::kEnter}, 0},            // entry in slot 4
      {{key::kDown, 0x1265, 0x1E61, key::kEnter}, 2},                // "e" edits too
      {{key::kDown, key::kEnter, key::kEsc}, 1},
      {{key::kDown, key::kEnter, key::kEnter}, 1},
      {{key::kDown, key::kEnter, 0x3920, 0x332C, 0x352F, key::kEnter}, 1},  // separators only
      {{key::kDown, kH, key::kEnter}, 1},
  };
  for (const Case& c : cases) {
    test::Rig rig("3.00");
    rig.keys().press(kOne);
    for (std::uint16_t k : c.keys) rig.keys().press(k);
    ASSERT_TRUE(rig.run().keysRanOut);
    SCOPED_TRACE(::testing::Message() << "expected slot " << c.selected);
    expectSelected(rig.video(), c.selected);
    expectFileUntouched(rig);
  }
}

TEST(PrinterCodesTest, LeavingWithoutChangesAsksNothing) {
  // Esc and X leave at once; the next key is the menu's.
  for (std::uint16_t leave : {key::kEsc, std::uint16_t{0x2D78}}) {
    test::Rig rig("3.00");
    rig.keys().press(kOne);
    enterCode(rig, 2, " , ");
    rig.keys().press(leave);
    rig.keys().press(key::kAltX);
    EXPECT_EQ(rig.run().exitCode, 0);
    expectFileUntouched(rig);
  }
}

TEST(PrinterCodesTest, SaveWritesTheWholeBlockEvenUnchanged) {
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  rig.keys().press(kS);
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_EQ(rig.dos().writes(), 1);
  EXPECT_EQ(rig.file(), rig.original());
}

TEST(PrinterCodesTest, LeavingAfterAChangeAsksFirst) {
  struct Case {
    std::uint16_t leave;
    std::uint16_t answer;
    bool written;
  } cases[] = {
      {key::kEsc, keyOf('y'), true},
      {key::kEsc, keyOf('n'), false},
      {0x2D58, 0x1559, true},  // X, Y
      {0x2D78, 0x314E, false},
  };
  for (const Case& c : cases) {
    test::Rig rig("3.00");
    rig.keys().press(kOne);
    enterCode(rig, 0, "1B 40 41");
    rig.keys().press(c.leave);
    rig.keys().press(c.answer);
    rig.keys().press(key::kAltX);
    EXPECT_EQ(rig.run().exitCode, 0);
    if (c.written) {
      expectFileHolds(rig, "3.00", withSlot(sample::kPrinterCodes, 0, {3, 0x1B, 0x40, 0x41}));
    } else {
      expectFileUntouched(rig);
    }
  }
}

TEST(PrinterCodesTest, EachCallStartsAfreshFromTheFile) {
  // A change left with N, then the editor opened again: the file's code, slot 0 selected and
  // nothing to ask about on leaving.
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  enterCode(rig, 3, "41");
  rig.keys().press(key::kEsc);
  rig.keys().press(keyOf('n'));
  rig.keys().press(kOne);
  ASSERT_TRUE(rig.run().keysRanOut);
  EXPECT_TRUE(cellsAre(rig.video(), 17, 11, "  1B  2D  01", 0x0B));
  expectSelected(rig.video(), 0);

  test::Rig left("3.00");
  left.keys().press(kOne);
  enterCode(left, 3, "41");
  left.keys().press(key::kEsc);
  left.keys().press(keyOf('n'));
  left.keys().press(kOne);
  left.keys().press(key::kEsc);
  left.keys().press(key::kAltX);
  EXPECT_EQ(left.run().exitCode, 0);
  expectFileUntouched(left);
}

TEST(PrinterCodesTest, SwitchOnCodeNeedsItsSwitchOffCode) {
  struct Case {
    std::vector<std::pair<int, std::string_view>> entries;
    std::vector<std::uint16_t> save;
    int selected;  // -1: the pair check passes and the block is written
  } cases[] = {
      {{{2, "00"}}, {kS}, 2},
      {{{4, "00"}}, {kS}, 4},
      {{{2, "00"}, {4, "00"}}, {kS}, 2},  // emphasized print is reported first
      {{{2, "00"}}, {key::kEsc, keyOf('y')}, 2},
      {{{1, "00"}}, {kS}, -1},  // an off code alone passes
      {{{1, "00"}, {3, "00"}, {0, "00"}}, {kS}, -1},
  };
  for (const Case& c : cases) {
    Block40 expected = sample::kPrinterCodes;
    for (auto [slot, typed] : c.entries) expected = withSlot(expected, slot, {0});
    auto arranged = [&c](test::Rig& rig) {
      rig.keys().press(kOne);
      for (auto [slot, typed] : c.entries) enterCode(rig, slot, typed);
      for (std::uint16_t k : c.save) rig.keys().press(k);
    };
    if (c.selected < 0) {
      test::Rig rig("3.00");
      arranged(rig);
      rig.keys().press(key::kAltX);
      EXPECT_EQ(rig.run().exitCode, 0);
      expectFileHolds(rig, "3.00", expected);
      continue;
    }
    test::Rig rig("3.00");
    arranged(rig);
    ASSERT_TRUE(rig.run().keysRanOut);  // the error line waits
    const std::string message = "Turn ON code entered without corresponding turn OFF code.";
    EXPECT_TRUE(cellsAre(rig.video(), 21, 1, " ERROR - ", 0x8C));
    EXPECT_TRUE(cellsAre(rig.video(), 21, 10, message, 0x07));
    EXPECT_TRUE(blankIn(rig.video(), 21, 10 + static_cast<int>(message.size()), 21, 77, 0x07));
    expectFileUntouched(rig);

    // Dismissed: the editor stays with the missing code selected, and nothing was written.
    test::Rig dismissed("3.00");
    arranged(dismissed);
    dismissed.keys().press(key::kEnter);
    ASSERT_TRUE(dismissed.run().keysRanOut);
    expectSelected(dismissed.video(), c.selected);
    EXPECT_TRUE(cellsAre(dismissed.video(), 21, 10, "YOUR CHOICE:", 0x07));
    expectFileUntouched(dismissed);
  }
}

TEST(PrinterCodesTest, DamagedCountShowsAtMostSevenBytes) {
  test::Rig rig("3.00");
  std::vector<std::uint8_t> damaged = rig.original();
  const std::uint32_t at = blockOffset("3.00");
  Block40 block = withSlot(sample::kPrinterCodes, 4, {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G'});
  block = withSlot(block, 0, {9, 0x1B, 0x40});
  std::copy(block.begin(), block.end(), damaged.begin() + at);
  rig.dos().addFile(test::kTargetPath, damaged);
  rig.keys().press(kOne);
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  EXPECT_TRUE(cellsAre(video, 16, 50, "   A   B   C   D   E   F   G", 0x0F));
  EXPECT_TRUE(cellsAre(video, 17, 50, "  41  42  43  44  45  46  47", 0x0B));
  EXPECT_TRUE(blankIn(video, 16, 78, 18, 78, 0x07));
  EXPECT_TRUE(cellsAre(video, 17, 79, "\xBA", 0x06));
  EXPECT_TRUE(cellsAre(video, 5, 31, "  1B  40  00  00  00  00  00", 0x0B));
  EXPECT_TRUE(blankIn(video, 4, 59, 6, 78, 0x07));

  // Saved as it stands: the damaged counts go back unchanged.
  test::Rig saved("3.00");
  saved.dos().addFile(test::kTargetPath, damaged);
  saved.keys().press(kOne);
  saved.keys().press(kS);
  saved.keys().press(key::kAltX);
  EXPECT_EQ(saved.run().exitCode, 0);
  EXPECT_EQ(saved.file(), damaged);
}

TEST(PrinterCodesTest, HelpScreen) {
  test::Rig rig("3.00");
  rig.keys().press(kOne);
  rig.keys().press(kH);
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();
  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 79, 0x06, {26, 53, true}));
  EXPECT_TRUE(cellsAre(video, 0, 27, " PRINT DRIVER EDITOR HELP ", 0x0C));
  for (int row : {2, 6, 12, 15}) {
    EXPECT_TRUE(cellsAre(video, row, 1, "* ", 0x0C)) << row;
    EXPECT_NE(video.at(row, 3).ch, ' ') << row;
    EXPECT_EQ(video.at(row, 3).attr, 0x07) << row;
    EXPECT_TRUE(blankIn(video, row - 1, 1, row - 1, 78, 0x07)) << row;
  }
  EXPECT_TRUE(cellsAre(video, 15, 3, "Example: 1B - 000", 0x07));
  EXPECT_TRUE(blankIn(video, 17, 1, 23, 78, 0x07));
  expectFileUntouched(rig);
}

TEST(PrinterCodeParserTest, TokensAndTheirNotations) {
  using Kind = PrinterCodeEntry::Kind;
  struct Case {
    std::string_view text;
    Kind kind;
    std::vector<std::uint8_t> bytes;  // Code: the bytes; BadToken: start and length
  } cases[] = {
      {"", Kind::Empty, {}},
      {" ,/ /,", Kind::Empty, {}},
      {"1B - 000", Kind::Code, {0x1B, '-', 0x00}},
      {std::string_view("\0", 1), Kind::Code, {0x00}},
      {"\x1B\t", Kind::BadToken, {0, 2}},
      {"07 1G", Kind::BadToken, {3, 2}},
      {"12 -12", Kind::BadToken, {3, 3}},
      {"+12", Kind::BadToken, {0, 3}},
      {"1 2 3 4 5 6 7 12345678", Kind::TooMany, {}},
      {"1,2,3,4,5,6,7,", Kind::Code, {'1', '2', '3', '4', '5', '6', '7'}},
  };
  for (const Case& c : cases) {
    auto text = std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
    PrinterCodeEntry entry = parsePrinterCode(text);
    std::ostringstream name;
    printTyped(name, c.text);
    SCOPED_TRACE(name.str());
    EXPECT_EQ(entry.kind, c.kind);
    if (c.kind == Kind::Code) {
      EXPECT_EQ(std::vector(entry.bytes.begin(), entry.bytes.begin() + entry.count), c.bytes);
    } else if (c.kind == Kind::BadToken) {
      EXPECT_EQ((std::vector<std::uint8_t>{static_cast<std::uint8_t>(entry.tokenStart),
                                           static_cast<std::uint8_t>(entry.tokenLength)}),
                c.bytes);
    }
  }
}

}  // namespace
}  // namespace dz
