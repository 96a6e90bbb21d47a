// The macro editor: the list of the ten keys, editing one text in the field, the free space,
// the repacking of the block and what reaches TL.COM; and blocks that break the entry rules.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editors/macros.h"
#include "platform/keys.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/macro_blocks.h"
#include "support/screen_dump.h"
#include "support/versions.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;

using test::Entry;
using test::inOrder;
using test::Keys;
using test::kFull;
using test::packed;
using test::Texts;
using test::usedBytes;
using test::operator+;
using test::times;
using test::typed;

// What the block holds after edits that lead to `after`: the new entries and terminator from
// the block's start, and behind them whatever `before` held there.
std::vector<std::uint8_t> repacked(const std::vector<std::uint8_t>& before,
                                   const std::vector<Entry>& after) {
  std::vector<std::uint8_t> block = before;
  std::vector<std::uint8_t> front = packed(after);
  std::copy_n(front.begin(), usedBytes(after), block.begin());
  return block;
}

MacroBlockView view(const std::vector<std::uint8_t>& block) {
  return MacroBlockView(block.data(), kMacroBlockSize);
}

// A machine whose TL.COM holds `block` at the version's macro offset.
struct MacroRig {
  MacroRig(std::string_view version, const std::vector<std::uint8_t>& block)
      : rig(version), offset(findVersion(version)->map.offset(Block::Macros)) {
    before = rig.original();
    std::copy(block.begin(), block.end(), before.begin() + offset);
    rig.dos().addFile(test::kTargetPath, before);
  }

  // Opens the editor, gives it the keys, and optionally leaves it with S and the menu with
  // Alt-X.
  test::Outcome run(const Keys& keys, bool saveAndQuit = true) {
    rig.keys().press(0x0332);  // "2" on the menu
    for (std::uint16_t k : keys) rig.keys().press(k);
    if (saveAndQuit) {
      rig.keys().press(0x1F53);  // S
      rig.keys().press(key::kAltX);
    }
    return rig.run();
  }

  // The whole file: only the macro block may differ from what it was before the run.
  ::testing::AssertionResult fileHolds(const std::vector<std::uint8_t>& block) {
    return test::holdsOnlyBlock(rig.file(), before, offset, block);
  }

  MemoryVideo& video() { return rig.video(); }

  test::Rig rig;
  std::uint32_t offset;
  std::vector<std::uint8_t> before;
};

const Texts kEmpty{};
// The other nine texts hold 248 bytes, so Ctrl-F1 has 40 left.
const Texts kCrowded = {"",
                        std::string(28, 'b'),
                        std::string(28, 'c'),
                        std::string(28, 'd'),
                        std::string(28, 'e'),
                        std::string(28, 'f'),
                        std::string(28, 'g'),
                        std::string(28, 'h'),
                        std::string(28, 'i'),
                        std::string(24, 'j')};

Texts with(Texts texts, int index, std::string text) {
  texts[static_cast<std::size_t>(index)] = std::move(text);
  return texts;
}

// --- the block walk, the free space and the repacking, on their own ---

TEST(MacroBlockTest, ExampleBlockHasItsSlotsAndFreeSpace) {
  std::vector<std::uint8_t> block = packed(with(kEmpty, 0, "abc"));
  const std::vector<std::uint8_t> start = {0x00, 0x5E, 'a',  'b',  'c',  0x00, 0x00, 0x5F, 0x00,
                                           0x00, 0x60, 0x00, 0x00, 0x61, 0x00, 0x00, 0x62, 0x00,
                                           0x00, 0x63, 0x00, 0x00, 0x64, 0x00, 0x00, 0x65, 0x00,
                                           0x00, 0x66, 0x00, 0x00, 0x67, 0x00, 0x00, 0x00};
  ASSERT_TRUE(std::equal(start.begin(), start.end(), block.begin()));

  EXPECT_EQ(findMacroEntry(view(block), 0, 0), 33u);
  EXPECT_EQ(findMacroEntry(view(block), 0, 0x6000), 9u);
  EXPECT_EQ(findMacroEntry(view(block), 12, 0x5E00), 33u);  // Ctrl-F1 lies behind the start
  EXPECT_EQ(locateMacro(view(block), 0), (MacroSlot{0, 6, 35}));
  EXPECT_EQ(locateMacro(view(block), 9), (MacroSlot{30, 33, 35}));
  EXPECT_EQ(macroFreeSpace(*locateMacro(view(block), 0)), 288);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(macroFreeSpace(*locateMacro(view(block), k)), 285) << k;
}

TEST(MacroBlockTest, FreeSpaceIgnoresTheSelectedText) {
  // Nine texts of 100 bytes together leave 188, whatever Ctrl-F4 holds.
  Texts texts = kEmpty;
  for (int k : {0, 1, 2, 4, 5, 6, 7, 8}) texts[static_cast<std::size_t>(k)] = std::string(11, 'x');
  texts[9] = std::string(12, 'y');
  for (const std::string& own : {std::string(), std::string(1, 'z'), std::string(50, 'z')}) {
    std::vector<std::uint8_t> block = packed(with(texts, 3, own));
    EXPECT_EQ(macroFreeSpace(*locateMacro(view(block), 3)), 188) << own.size();
  }
}

TEST(MacroBlockTest, StoringRefusesZeroBytesAndTextsBeyondTheFreeSpace) {
  std::vector<std::uint8_t> block = packed(kCrowded);
  const std::vector<std::uint8_t> untouched = block;
  MacroSlot slot = *locateMacro(view(block), 0);
  ASSERT_EQ(macroFreeSpace(slot), 40);
  struct Case {
    std::string text;
    MacroStore result;
  } cases[] = {
      {std::string(41, 'a'), MacroStore::NoSpace},
      {std::string("ab\0cd", 5), MacroStore::NullByte},
      {std::string(60, '\0'), MacroStore::NullByte},  // the zero byte is told first
  };
  for (const Case& c : cases) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(storeMacroText(MacroBlockSpan(block.data(), 320), slot, bytes), c.result)
        << c.text.size();
    EXPECT_EQ(block, untouched);
  }
  std::string fits(40, 'a');
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(fits.data()), fits.size());
  EXPECT_EQ(storeMacroText(MacroBlockSpan(block.data(), 320), slot, bytes), MacroStore::Stored);
  EXPECT_EQ(block, packed(with(kCrowded, 0, fits)));
  EXPECT_EQ(findMacroEntry(view(block), 0, 0), 318u);
}

// Blocks that some other tool may have left, and which macros an edit may still change
// without dropping, inventing or moving an entry it cannot see whole.
struct DamagedCase {
  std::string_view name;
  std::vector<std::uint8_t> block;
  std::vector<int> editable;
  std::vector<int> listed;  // the rows that show a label, by key index
};

std::ostream& operator<<(std::ostream& out, const DamagedCase& c) {
  return out << c.name;
}

std::vector<std::uint8_t> noTerminator() {
  std::vector<std::uint8_t> block = packed(inOrder(kFull), false);
  for (std::size_t i = usedBytes(inOrder(kFull)) - 2; i < 320; ++i) block[i] = 0xAA;
  return block;
}

std::vector<std::uint8_t> terminatorCutOff() {
  // Ten entries that end at byte 319: the terminator's word would need byte 320.
  return packed(inOrder(with(kEmpty, 9, std::string(319 - 30, 't'))), false);
}

std::vector<std::uint8_t> runsOff() {
  std::vector<std::uint8_t> block(320, 'A');
  block[0] = 0x00;
  block[1] = 0x5E;
  return block;
}

std::vector<std::uint8_t> junkFirst() {
  std::vector<std::uint8_t> block = packed(kFull);
  block[0] = 'M';
  block[1] = 'Z';
  return block;
}

std::vector<Entry> withoutF5() {
  std::vector<Entry> entries = inOrder(kFull);
  entries.erase(entries.begin() + 4);
  return entries;
}

std::vector<Entry> outOfOrder() {
  std::vector<Entry> entries = inOrder(kFull);
  std::swap(entries[1], entries[2]);
  return entries;
}

std::vector<Entry> twiceF2() {
  std::vector<Entry> entries = inOrder(kFull);
  entries.insert(entries.begin() + 2, Entry{1, "second"});
  return entries;
}

const std::vector<DamagedCase> kDamaged = {
    {"no terminator", noTerminator(), {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"terminator cut off by the block's end",
     terminatorCutOff(),
     {},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"first text runs off the block", runsOff(), {}, {0}},
    {"first key is no macro key",
     junkFirst(),
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"Ctrl-F5 missing", packed(withoutF5()), {0, 1, 2, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
    {"Ctrl-F3 before Ctrl-F2",
     packed(outOfOrder()),
     {3, 4, 5, 6, 7, 8, 9},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"Ctrl-F2 twice",
     packed(twiceF2()),
     {0, 2, 3, 4, 5, 6, 7, 8, 9},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
};

class DamagedBlockTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBlockTest, OnlyMacrosWithSoundSurroundingsAreEditable) {
  const DamagedCase& c = GetParam();
  for (int k = 0; k < 10; ++k) {
    bool editable = std::find(c.editable.begin(), c.editable.end(), k) != c.editable.end();
    std::optional<MacroSlot> slot = locateMacro(view(c.block), k);
    EXPECT_EQ(slot.has_value(), editable) << "Ctrl-F" << k + 1;
  }
}

TEST_P(DamagedBlockTest, ListShowsWhatIsReadableAndRefusalsLeaveTheFileAlone) {
  const DamagedCase& c = GetParam();
  int refused = 0;
  while (std::find(c.editable.begin(), c.editable.end(), refused) != c.editable.end()) ++refused;

  MacroRig shown("3.00", c.block);
  ASSERT_TRUE(shown.run(times(refused, key::kDown) + Keys{key::kEnter}, false).keysRanOut);
  MemoryVideo& video = shown.video();
  for (int k = 0; k < 10; ++k) {
    bool listed = std::find(c.listed.begin(), c.listed.end(), k) != c.listed.end();
    std::string label = "[Ctrl-F" + std::to_string((k + 1) % 10) + "]";
    if (listed) {
      EXPECT_TRUE(cellsAre(video, 4 + k, 9, label, 0x07));
    } else {
      EXPECT_TRUE(blankIn(video, 4 + k, 1, 4 + k, 18, 0x07));
      EXPECT_TRUE(blankIn(video, 4 + k, 21, 4 + k, 78, 0x07));
    }
    EXPECT_TRUE(cellsAre(video, 4 + k, 79, "\xBA", 0x06)) << "row " << 4 + k;
  }
  EXPECT_TRUE(cellsAre(video, 15, 26, " ERROR - ", 0x8C));
  EXPECT_TRUE(cellsAre(video, 15, 35, "Macro block damaged !", 0x07));
  EXPECT_TRUE(blankIn(video, 15, 56, 15, 77, 0x07));

  // "Z" dismisses the error line; no field opened to take it as text.
  MacroRig saved("3.00", c.block);
  Keys keys = times(refused, key::kDown) + Keys{key::kEnter, 0x2C5A};
  EXPECT_EQ(saved.run(keys).exitCode, 0);
  EXPECT_TRUE(saved.fileHolds(c.block));
  EXPECT_EQ(saved.rig.dos().writes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedBlockTest, ::testing::ValuesIn(kDamaged));

TEST(MacroBlockTest, EditsInADamagedBlockKeepEveryEntryTheyCannotSee) {
  struct Case {
    std::vector<Entry> before;
    int index;
    std::string text;
    std::vector<Entry> after;
  } cases[] = {
      {withoutF5(), 5, "!CLS",
       [] {
         auto e = withoutF5();
         e[4].text = "!CLS";
         return e;
       }()},
      {outOfOrder(), 3, "",
       [] {
         auto e = outOfOrder();
         e[3].text = "";
         return e;
       }()},
      {twiceF2(), 0, std::string(40, 'L'),
       [] {
         auto e = twiceF2();
         e[0].text = std::string(40, 'L');
         return e;
       }()},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block = packed(c.before);
    std::optional<MacroSlot> slot = locateMacro(view(block), c.index);
    ASSERT_TRUE(slot) << c.index;
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(storeMacroText(MacroBlockSpan(block.data(), 320), *slot, bytes), MacroStore::Stored);
    EXPECT_EQ(block, repacked(packed(c.before), c.after)) << c.index;
  }
}

TEST(MacroBlockTest, ArbitraryBlocksAreWalkedAndRepackedInsideTheirBytes) {
  // Blocks made of entries with keys mostly in order, some missing, repeated or foreign,
  // with or without a terminator, and random bytes behind. Every slot found must describe
  // the block truly, and every store must move exactly the bytes behind the macro.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> block;
    int key = 0;
    while (block.size() < 330 && next(12) != 0) {
      std::uint32_t pick = next(10);
      int index = pick < 7 ? key++ : static_cast<int>(next(12));  // 10, 11: no macro key
      block.push_back(0x00);
      block.push_back(static_cast<std::uint8_t>(0x5E + index));
      for (std::uint32_t n = next(4) == 0 ? next(70) : next(8); n > 0; --n) {
        block.push_back(static_cast<std::uint8_t>(1 + next(255)));
      }
      block.push_back(0x00);
    }
    if (next(4) != 0) block.insert(block.end(), {0x00, 0x00});
    while (block.size() < 320) block.push_back(static_cast<std::uint8_t>(next(256)));
    block.resize(320);

    for (int k = 0; k < 10; ++k) {
      std::optional<MacroSlot> slot = locateMacro(view(block), k);
      if (!slot) continue;
      ASSERT_LE(slot->current + 3, slot->next);
      ASSERT_LE(slot->next + 2, slot->end);
      ASSERT_LE(slot->end, 320u);
      ASSERT_EQ(macroKeyAt(view(block), slot->current), macroKey(k));
      ASSERT_EQ(macroKeyAt(view(block), slot->end - 2), 0);
      int freeSpace = macroFreeSpace(*slot);
      ASSERT_GE(freeSpace, 0);
      for (int length : {0, freeSpace / 2, freeSpace, freeSpace + 1}) {
        std::vector<std::uint8_t> copy = block;
        std::vector<std::uint8_t> text(static_cast<std::size_t>(length), 'q');
        MacroStore result = storeMacroText(MacroBlockSpan(copy.data(), 320), *slot, text);
        if (length > freeSpace) {
          ASSERT_EQ(result, MacroStore::NoSpace);
          ASSERT_EQ(copy, block);
          continue;
        }
        ASSERT_EQ(result, MacroStore::Stored);
        std::size_t moved = slot->current + text.size() + 3;
        ASSERT_TRUE(std::equal(block.begin(), block.begin() + slot->current + 2, copy.begin()));
        ASSERT_TRUE(std::equal(text.begin(), text.end(), copy.begin() + slot->current + 2));
        ASSERT_EQ(copy[moved - 1], 0);
        ASSERT_TRUE(std::equal(block.begin() + slot->next, block.begin() + slot->end,
                               copy.begin() + moved));
      }
    }
  }
}

// --- the editor on the whole program ---

struct EditCase {
  std::string_view name;
  Texts before;
  Keys keys;  // after "2" opened the editor; S and Alt-X follow
  // The texts after each accepted edit. Each repacking leaves its own leftovers behind the
  // terminator, so the block is followed through every step.
  std::vector<Texts> accepted;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) {
  return out << c.name;
}

class MacroEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(MacroEditTest, BlockHoldsTheEditedTextsAndNothingElseChanges) {
  const EditCase& c = GetParam();
  for (std::string_view version : test::versionsWith(Block::Macros)) {
    MacroRig rig(version, packed(c.before));
    EXPECT_EQ(rig.run(c.keys).exitCode, 0) << version;
    std::vector<std::uint8_t> block = packed(c.before);
    for (const Texts& step : c.accepted) block = repacked(block, inOrder(step));
    EXPECT_TRUE(rig.fileHolds(block)) << version;
  }
}

const Keys kEdit = {key::kEnter, key::kCtrlHome};  // opens the field and erases it

INSTANTIATE_TEST_SUITE_P(
    Edits, MacroEditTest,
    ::testing::Values(
        EditCase{"shorter Ctrl-F3",
                 kFull,
                 Keys{key::kDown, key::kDown} + kEdit + typed("ab") + Keys{key::kEnter},
                 {with(kFull, 2, "ab")}},
        EditCase{"longer Ctrl-F3",
                 kFull,
                 Keys{key::kDown, key::kDown, key::kEnter} + typed(" B: /V") + Keys{key::kEnter},
                 {with(kFull, 2, "!COPY \x10% A: B: /V")}},
        EditCase{"emptied Ctrl-F3",
                 kFull,
                 Keys{key::kDown, key::kDown} + kEdit + Keys{key::kEnter},
                 {with(kFull, 2, "")}},
        EditCase{"Ctrl-F10 moves only the terminator",
                 kFull,
                 Keys{key::kEnd} + kEdit + typed("!VOL") + Keys{key::kEnter},
                 {with(kFull, 9, "!VOL")}},
        EditCase{"after Ctrl-F10 the next edit is Ctrl-F1",
                 kFull,
                 Keys{key::kEnd} + kEdit + typed("ten") + Keys{key::kEnter} + kEdit + typed("one") +
                     Keys{key::kEnter},
                 {with(kFull, 9, "ten"), with(with(kFull, 9, "ten"), 0, "one")}},
        EditCase{
            "after an edit the next one is the next key",
            kEmpty,
            kEdit + typed("one") + Keys{key::kEnter} + kEdit + typed("two") + Keys{key::kEnter},
            {with(kEmpty, 0, "one"), with(with(kEmpty, 0, "one"), 1, "two")}},
        EditCase{
            "E edits, in either case",
            kEmpty,
            Keys{0x1265} + typed("x") + Keys{key::kEnter, 0x1245} + typed("y") + Keys{key::kTab},
            {with(kEmpty, 0, "x"), with(with(kEmpty, 0, "x"), 1, "y")}},
        EditCase{"comment stored whole",
                 kEmpty,
                 times(3, key::kDown) + kEdit + typed("DIR`list") + Keys{key::kEnter},
                 {with(kEmpty, 3, "DIR`list")}},
        EditCase{"symbols typed with Alt and the keypad",
                 kFull,
                 Keys{key::kEnter, key::keypad(0x16)} + Keys{key::kEnter},
                 {with(kFull, 0, "!DIR /W\x16")}},
        EditCase{"text exactly as long as the free space",
                 kCrowded,
                 kEdit + typed(std::string(40, 'a')) + Keys{key::kEnter},
                 {with(kCrowded, 0, std::string(40, 'a'))}},
        EditCase{"one character more is refused",
                 kCrowded,
                 kEdit + typed(std::string(41, 'a')) + Keys{key::kEnter, 0x1071, key::kEsc},
                 {}},
        EditCase{"zero byte refused",
                 kFull,
                 Keys{key::kEnter, key::kCtrl2, key::kEnter, 0x1071, key::kEsc},
                 {}},
        EditCase{
            "after a refusal the field takes a new text",
            kFull,
            Keys{key::kEnter, key::kCtrl2, key::kEnter, 0x1071} + typed("!") + Keys{key::kEnter},
            {with(kFull, 0, "!DIR /W!")}},
        EditCase{"Esc in the field",
                 kFull,
                 Keys{key::kDown} + kEdit + typed("zzz") + Keys{key::kEsc},
                 {}},
        EditCase{"accepted without change", kFull, Keys{key::kEnter, key::kEnter}, {kFull}},
        EditCase{"a stored text longer than the field keeps its first 50 bytes",
                 with(kEmpty, 0, std::string(25, 'p') + std::string(35, 'q')),
                 Keys{key::kEnter, key::kEnter},
                 {with(kEmpty, 0, std::string(25, 'p') + std::string(25, 'q'))}}));

struct FieldCase {
  std::string_view name;
  Texts texts;
  int selected;
  int freeSpace;
};

TEST(MacroFieldTest, FieldShowsTheStoredTextAndTheFreeSpaceLine) {
  const FieldCase cases[] = {
      {"all empty", kEmpty, 0, 288},
      {"example, Ctrl-F1", with(kEmpty, 0, "abc"), 0, 288},
      {"example, Ctrl-F2", with(kEmpty, 0, "abc"), 1, 285},
      {"example, Ctrl-F10", with(kEmpty, 0, "abc"), 9, 285},
      {"crowded", kCrowded, 0, 40},
      {"crowded, Ctrl-F10", kCrowded, 9, 40 + 24},
  };
  for (const FieldCase& c : cases) {
    for (std::string_view version : {"3.00", "2.51"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::string(version));
      MacroRig rig(version, packed(c.texts));
      ASSERT_TRUE(rig.run(times(c.selected, key::kDown) + Keys{key::kEnter}, false).keysRanOut);
      MemoryVideo& video = rig.video();
      std::string digits = std::to_string(c.freeSpace);
      EXPECT_TRUE(cellsAre(video, 15, 26, "Number of characters available: ", 0x04));
      EXPECT_TRUE(cellsAre(video, 15, 58, digits, 0x0D));
      EXPECT_TRUE(blankIn(video, 15, 58 + static_cast<int>(digits.size()), 15, 78, 0x07));
      EXPECT_TRUE(cellsAre(video, 15, 79, "\xBA", 0x06));
      std::string field = c.texts[static_cast<std::size_t>(c.selected)];
      field.resize(50, ' ');
      int row = 4 + c.selected;
      EXPECT_TRUE(cellsAre(video, row, 21, field, 0x70));
      EXPECT_EQ(video.cursor(),
                (ScreenPos{static_cast<std::uint8_t>(row),
                           static_cast<std::uint8_t>(21 + c.texts[c.selected].size())}));
    }
  }
}

TEST(MacroFieldTest, RefusalsShowTheirErrorLineOverTheFreeSpaceLine) {
  struct Case {
    Texts texts;
    Keys keys;
    std::string message;
  } cases[] = {
      {kCrowded, typed(std::string(41, 'a')) + Keys{key::kEnter}, "Insufficient space !"},
      {kFull, Keys{key::kCtrl2, key::kEnter}, "Null byte not allowed in macro !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MacroRig rig("3.00", packed(c.texts));
    ASSERT_TRUE(rig.run(Keys{key::kEnter} + c.keys, false).keysRanOut);
    MemoryVideo& video = rig.video();
    EXPECT_EQ(video.bells(), 1);
    EXPECT_TRUE(cellsAre(video, 15, 26, " ERROR - ", 0x8C));
    EXPECT_TRUE(cellsAre(video, 15, 35, c.message, 0x07));
    EXPECT_TRUE(blankIn(video, 15, 35 + static_cast<int>(c.message.size()), 15, 77, 0x07));

    // Dismissed, the free-space line and the field with the stored text come back.
    MacroRig again("3.00", packed(c.texts));
    ASSERT_TRUE(again.run(Keys{key::kEnter} + c.keys + Keys{0x1071}, false).keysRanOut);
    EXPECT_TRUE(cellsAre(again.video(), 15, 26, "Number of characters available: ", 0x04));
    std::string field = c.texts[0];
    field.resize(50, ' ');
    EXPECT_TRUE(cellsAre(again.video(), 4, 21, field, 0x70));
  }
}

// --- the list screen ---

TEST(MacroScreenTest, ListLegendAndChoiceBar) {
  Texts texts = with(with(kEmpty, 0, "DIR`list"), 1, "!COPY \x04\x10% \x0E.BAK");
  texts[9] = std::string(30, 'w') + std::string(40, 'v');  // longer than the frame allows
  for (std::string_view version : {"3.00", "2.51"}) {
    SCOPED_TRACE(version);
    MacroRig rig(version, packed(texts));
    ASSERT_TRUE(rig.run({}, false).keysRanOut);
    MemoryVideo& video = rig.video();

    EXPECT_TRUE(blankIn(video, 0, 0, 0, 79, 0x07));
    EXPECT_TRUE(blankIn(video, 24, 0, 24, 79, 0x07));
    EXPECT_TRUE(test::frameIs(video, 1, 0, 16, 79, 0x06));
    EXPECT_TRUE(test::frameIs(video, 17, 0, 23, 79, 0x06, {29, 47, true}));
    for (int row : {3, 14}) EXPECT_TRUE(test::dividerIs(video, row, 0, 79, 0x06)) << row;
    EXPECT_TRUE(cellsAre(video, 2, 30, "M A C R O   K E Y S", 0x0C));

    for (int k = 0; k < 10; ++k) {
      std::string label = "[Ctrl-F" + std::to_string((k + 1) % 10) + "]";
      EXPECT_TRUE(cellsAre(video, 4 + k, 9, label, 0x07));
    }
    EXPECT_TRUE(cellsAre(video, 4, 19, "\x10", 0x8A));
    for (int row = 5; row <= 13; ++row) EXPECT_TRUE(blankIn(video, row, 19, row, 19, 0x07));
    EXPECT_TRUE(cellsAre(video, 4, 21, "DIR`list", 0x0B));
    EXPECT_TRUE(cellsAre(video, 5, 21, "!COPY \x04\x10% \x0E.BAK", 0x0B));
    for (int row = 6; row <= 12; ++row) {
      EXPECT_TRUE(cellsAre(video, row, 21, "   { not assigned }", 0x07));
      EXPECT_TRUE(blankIn(video, row, 40, row, 78, 0x07));
    }
    EXPECT_TRUE(cellsAre(video, 13, 21, std::string(30, 'w') + std::string(28, 'v'), 0x0B));

    EXPECT_TRUE(cellsAre(video, 15, 1, std::string(9, ' ') + "YOUR CHOICE:", 0x07));
    EXPECT_TRUE(cellsAre(video, 15, 27, "\x19", 0x0A));
    EXPECT_TRUE(cellsAre(video, 15, 28, "/", 0x07));
    EXPECT_TRUE(cellsAre(video, 15, 29, "\x18", 0x0A));
    for (auto [col, letter] : {std::pair{39, "E"}, {47, "S"}, {55, "X"}, {63, "H"}}) {
      EXPECT_TRUE(cellsAre(video, 15, col, letter, 0x0A));
    }
    EXPECT_TRUE(cellsAre(video, 15, 65, "Help", 0x07));
    EXPECT_EQ(video.cursor(), (ScreenPos{15, 23}));

    EXPECT_TRUE(cellsAre(video, 17, 30, " SPECIAL SYMBOLS ", 0x0E));
    EXPECT_TRUE(test::dividerIs(video, 20, 0, 79, 0x06, {21, 56, true}));
    EXPECT_TRUE(cellsAre(video, 20, 22, " FILE NAME REPLACEABLE PARAMETERS ", 0x0E));

    struct Legend {
      int row, col;
      std::string symbol, altCode, meaning;
    } legend[] = {
        {18, 9, "!", "", "[command] Run DOS command"},
        {18, 43, "\x16", "[Alt-22]", " Edit macro"},
        {19, 9, "&", "", " Replaceable Parameter"},
        {19, 43, "`", "", " Comment marker for macro"},
        {21, 6, "\x04", "[Alt- 4]", " = Drv:"},
        {21, 28, "\x10", "[Alt-16]", " = Drv:\\Path\\"},
        {21, 56, "%", "", " = File Name.Ext"},
        {22, 11, "\x0E", "[Alt-14]", " = File Name (only)"},
        {22, 42, "\x05", "[Alt- 5]", " = File Extension (only)"},
    };
    for (const Legend& l : legend) {
      int col = l.col;
      EXPECT_TRUE(cellsAre(video, l.row, col, l.symbol, 0x0B));
      col += static_cast<int>(l.symbol.size());
      EXPECT_TRUE(cellsAre(video, l.row, col, l.altCode, 0x03));
      col += static_cast<int>(l.altCode.size());
      EXPECT_TRUE(cellsAre(video, l.row, col, l.meaning, 0x07));
    }
    EXPECT_TRUE(cellsAre(video, 22, 6, "#", 0x0B));
    EXPECT_TRUE(cellsAre(video, 22, 7, " or ", 0x07));
  }
}

TEST(MacroScreenTest, MovementKeysWrapAndOthersAreIgnored) {
  struct Case {
    Keys keys;
    int selected;
  } cases[] = {
      {{key::kUp}, 9},
      {{key::kLeft}, 9},
      {{key::kDown}, 1},
      {{key::kRight}, 1},
      {{key::kEnd, key::kDown}, 0},
      {{key::kEnd, key::kRight}, 0},
      {{key::kDown, key::kDown, key::kUp}, 1},
      {{key::kDown, key::kDown, key::kHome}, 0},
      {{key::kEnd}, 9},
      {{key::kF1, key::kPgDn, key::kDown, 0x1E61, 0x1C0A, key::kAltX}, 1},
      {{key::kDown, key::kDown, key::keypad(0x50)}, 2},  // a keypad "P" is no arrow
  };
  for (const Case& c : cases) {
    MacroRig rig("3.00", packed(kFull));
    ASSERT_TRUE(rig.run(c.keys, false).keysRanOut);
    for (int k = 0; k < 10; ++k) {
      Cell marker = rig.video().at(4 + k, 19);
      if (k == c.selected) {
        EXPECT_EQ(marker, (Cell{0x10, 0x8A})) << "row " << 4 + k;
      } else {
        EXPECT_EQ(marker.ch, ' ') << "row " << 4 + k << " after " << c.keys.size() << " keys";
      }
    }
  }
}

TEST(MacroScreenTest, MarkerLeavesABlankInTheChoiceBarColour) {
  MacroRig rig("3.00", packed(kFull));
  ASSERT_TRUE(rig.run({key::kDown, key::kDown}, false).keysRanOut);
  EXPECT_EQ(rig.video().at(4, 19), (Cell{' ', 0x0A}));
  EXPECT_EQ(rig.video().at(5, 19), (Cell{' ', 0x0A}));
  EXPECT_EQ(rig.video().at(6, 19), (Cell{0x10, 0x8A}));
  EXPECT_EQ(rig.video().at(7, 19), (Cell{' ', 0x07}));
}

TEST(MacroScreenTest, ListShowsTheTextsAsEdited) {
  // Ctrl-F3 emptied, then Ctrl-F4, selected next, given a text with a comment.
  Keys keys = Keys{key::kDown, key::kDown} + kEdit + Keys{key::kEnter} + kEdit + typed("DIR`list") +
              Keys{key::kEnter};
  MacroRig rig("3.00", packed(kFull));
  ASSERT_TRUE(rig.run(keys, false).keysRanOut);
  MemoryVideo& video = rig.video();
  EXPECT_TRUE(cellsAre(video, 6, 21, "   { not assigned }", 0x07));
  EXPECT_TRUE(blankIn(video, 6, 40, 6, 78, 0x07));
  EXPECT_TRUE(cellsAre(video, 7, 21, "DIR`list", 0x0B));
  EXPECT_TRUE(blankIn(video, 7, 29, 7, 78, 0x07));
  for (int k : {0, 1, 4, 5, 6, 7, 8, 9}) {
    EXPECT_TRUE(cellsAre(video, 4 + k, 21, kFull[static_cast<std::size_t>(k)], 0x0B)) << k;
  }
  EXPECT_EQ(video.at(8, 19), (Cell{0x10, 0x8A}));
}

TEST(MacroScreenTest, SelectionAfterTheFieldCloses) {
  struct Case {
    std::string_view name;
    Keys keys;
    int selected;
  } cases[] = {
      {"accepted Ctrl-F3", Keys{key::kDown, key::kDown, key::kEnter, key::kEnter}, 3},
      {"accepted Ctrl-F10", Keys{key::kEnd, key::kEnter, key::kEnter}, 0},
      {"Esc keeps Ctrl-F3", Keys{key::kDown, key::kDown, key::kEnter, key::kEsc}, 2},
      {"refused keeps the field open",
       Keys{key::kEnter, key::kCtrl2, key::kEnter, 0x1071, key::kEsc}, 0},
  };
  for (const Case& c : cases) {
    MacroRig rig("3.00", packed(kFull));
    ASSERT_TRUE(rig.run(c.keys, false).keysRanOut);
    EXPECT_EQ(rig.video().at(4 + c.selected, 19), (Cell{0x10, 0x8A})) << c.name;
    EXPECT_TRUE(cellsAre(rig.video(), 4 + c.selected, 21, kFull[c.selected], 0x0B)) << c.name;
    EXPECT_TRUE(cellsAre(rig.video(), 15, 10, "YOUR CHOICE:", 0x07)) << c.name;
  }
}

TEST(MacroScreenTest, HelpScreenThenBackToTheList) {
  MacroRig rig("3.00", packed(kFull));
  ASSERT_TRUE(rig.run({key::kDown, 0x2368}, false).keysRanOut);
  MemoryVideo& video = rig.video();
  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 79, 0x06, {29, 49, true}));
  EXPECT_TRUE(cellsAre(video, 0, 30, " MACRO EDITOR HELP ", 0x0C));
  const int bullets[] = {2, 6, 9, 12, 15, 18};
  for (int row = 1; row <= 23; ++row) {
    bool bullet = std::find(std::begin(bullets), std::end(bullets), row) != std::end(bullets);
    if (bullet) {
      EXPECT_TRUE(cellsAre(video, row, 1, "* ", 0x0C)) << row;
    } else {
      EXPECT_TRUE(blankIn(video, row, 1, row, 2, 0x07)) << row;
    }
    if (row >= 2 && row <= 19) {
      EXPECT_NE(video.at(row, 3).ch, ' ') << row;
    }
  }
  EXPECT_EQ(test::textAt(video, 18, 3, 65),
            "All macro texts together, comments included, may hold at most 288");
  EXPECT_TRUE(blankIn(video, 20, 1, 23, 78, 0x07));

  MacroRig back("3.00", packed(kFull));
  ASSERT_TRUE(back.run({key::kDown, 0x2348, key::kEnter}, false).keysRanOut);
  EXPECT_TRUE(cellsAre(back.video(), 2, 30, "M A C R O   K E Y S", 0x0C));
  EXPECT_EQ(back.video().at(5, 19), (Cell{0x10, 0x8A}));
  EXPECT_TRUE(cellsAre(back.video(), 5, 21, kFull[1], 0x0B));
}

// --- leaving the editor ---

TEST(MacroLeaveTest, SaveAndLeaveKeysWriteOnlyWhenTheyShould) {
  const Keys change = kEdit + typed("abc") + Keys{key::kEnter};
  struct Case {
    std::string_view name;
    Keys keys;  // the editor's last key returns to the menu
    bool changed;
    int writes;
  } cases[] = {
      {"S unchanged", {0x1F73}, false, 1},
      {"Esc unchanged", {key::kEsc}, false, 0},
      {"X unchanged", {0x2D78}, false, 0},
      {"S changed", change + Keys{0x1F53}, true, 1},
      {"Esc, Y", change + Keys{key::kEsc, 0x1579}, true, 1},
      {"X, N", change + Keys{0x2D58, 0x314E}, false, 0},
      // An accepted field counts as a change even when its text stayed the same.
      {"unchanged text accepted, X, Y", Keys{key::kEnter, key::kEnter, 0x2D58, 0x1559}, false, 1},
      {"Esc, other keys, then n", change + Keys{key::kEsc, key::kEsc, key::kEnter, 0x316E}, false,
       0},
      {"Esc in the field, then Esc", Keys{key::kEnter} + typed("zz") + Keys{key::kEsc, key::kEsc},
       false, 0},
  };
  for (const Case& c : cases) {
    MacroRig rig("3.00", packed(kFull));
    EXPECT_EQ(rig.run(c.keys + Keys{key::kAltX}, false).exitCode, 0) << c.name;
    std::vector<std::uint8_t> block = packed(kFull);
    if (c.changed) block = repacked(block, inOrder(with(kFull, 0, "abc")));
    EXPECT_TRUE(rig.fileHolds(block)) << c.name;
    EXPECT_EQ(rig.rig.dos().writes(), c.writes) << c.name;
    EXPECT_EQ(rig.rig.dos().openFiles(), 0) << c.name;
  }
}

TEST(MacroLeaveTest, EachCallStartsAfreshFromTheFile) {
  // A change to Ctrl-F3 left with N, then the editor opened again: the file's texts,
  // Ctrl-F1 selected and nothing to ask about on leaving.
  const Keys changedThenAgain = Keys{key::kDown, key::kDown} + kEdit + typed("zz") +
                                Keys{key::kEnter, key::kEsc, 0x316E, 0x0332};
  MacroRig again("3.00", packed(kFull));
  ASSERT_TRUE(again.run(changedThenAgain, false).keysRanOut);
  EXPECT_TRUE(cellsAre(again.video(), 6, 21, kFull[2], 0x0B));
  EXPECT_EQ(again.video().at(4, 19), (Cell{0x10, 0x8A}));
  EXPECT_EQ(again.video().at(7, 19).ch, ' ');

  MacroRig left("3.00", packed(kFull));
  EXPECT_EQ(left.run(changedThenAgain + Keys{key::kEsc, key::kAltX}, false).exitCode, 0);
  EXPECT_TRUE(left.fileHolds(packed(kFull)));
  EXPECT_EQ(left.rig.dos().writes(), 0);
}

TEST(MacroLeaveTest, VersionsWithoutTheBlockNeverOpenTheEditor) {
  for (const KnownVersion& known : kVersionTable) {
    if (known.map.has(Block::Macros)) continue;
    std::string_view version = known.map.label;
    test::Rig rig(version);
    rig.keys().press(0x0332);
    ASSERT_TRUE(rig.run().keysRanOut) << version;
    EXPECT_EQ(test::rowText(rig.video(), 2).find("M A C R O"), std::string::npos) << version;
    EXPECT_EQ(rig.file(), rig.original()) << version;
  }
}

}  // namespace
}  // namespace dz
