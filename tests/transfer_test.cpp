// Copying settings from another TOLVANE program file, run from the main menu's C.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/screen_dump.h"
#include "support/versions.h"
#include "target/version.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;
using test::distinctSource;
using test::rowText;
using test::withBlocksFrom;

constexpr std::string_view kSourcePath = "A:\\TL.COM";
constexpr std::string_view kBye = "Good-Bye from TOLVANE configuration utility \u263B";
constexpr std::string_view kDone = "Done \x02";
constexpr std::string_view kFinished =
    "Finished transfering settings. \x02  Press any key to continue.";

constexpr std::string_view kAskPrinter = "Transfer Print driver? (Y,N) ";
constexpr std::string_view kAskMacros = "Transfer Macros? (Y,N) ";
constexpr std::string_view kAskPreferences = "Transfer Miscellaneous Preferences? (Y,N) ";
constexpr std::string_view kAskColors = "Transfer Color Settings? (Y,N) ";

// Menu entry C, then the source's name and Enter.
void enterSource(test::Rig& rig, std::string_view entry) {
  rig.keys().type("c");
  rig.keys().type(entry);
  rig.keys().press(key::kEnter);
}

bool showsMainMenu(const MemoryVideo& video) {
  return cellsAre(video, 1, 12, "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY", 0x0C) &&
         video.cursor() == ScreenPos{14, 18};
}

TEST(TransferEntryTest, ScreenShowsTitleExplanationPromptAndAnEmptyField) {
  test::Rig rig("3.00");
  rig.keys().type("C");
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  EXPECT_TRUE(test::frameIs(video, 0, 0, 24, 79, 0x06));
  EXPECT_TRUE(test::dividerIs(video, 2, 0, 79, 0x06));
  EXPECT_TRUE(cellsAre(video, 1, 26, "C O P Y   S E T T I N G S", 0x0C));

  for (int row = 5; row <= 9; ++row) {
    EXPECT_TRUE(blankIn(video, row, 1, row, 2, 0x07)) << row;
    EXPECT_NE(video.at(row, 3).ch, ' ') << row;
    for (int col = 3; col <= 78; ++col) EXPECT_EQ(video.at(row, col).attr, 0x07) << row;
  }
  std::string last = test::textAt(video, 9, 3, 76);
  last.erase(last.find_last_not_of(' ') + 1);
  EXPECT_TRUE(last.ends_with("Otherwise ...")) << last;
  for (int row : {3, 4, 10, 13}) EXPECT_TRUE(blankIn(video, row, 1, row, 78, 0x07)) << row;

  EXPECT_TRUE(cellsAre(video, 11, 7, "Enter the Path\\FileName of the source TOLVANE file", 0x07));
  EXPECT_TRUE(blankIn(video, 12, 1, 12, 6, 0x07));
  EXPECT_TRUE(blankIn(video, 12, 7, 12, 73, 0x70));
  EXPECT_TRUE(blankIn(video, 12, 74, 12, 78, 0x07));
  EXPECT_EQ(video.cursor(), (ScreenPos{12, 7}));
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

struct NamedSource {
  std::string_view entry;
  std::string_view shownPath;
  std::string_view version;
};

std::ostream& operator<<(std::ostream& out, const NamedSource& c) {
  return out << c.entry;
}

class SourceNameTest : public ::testing::TestWithParam<NamedSource> {};

TEST_P(SourceNameTest, BothFilesStandOnAlignedLinesUnderTheQuestion) {
  const NamedSource& c = GetParam();
  test::Rig rig("3.00");
  rig.dos().addFile(kSourcePath, test::sampleFile("2.51"));
  rig.dos().addFile("E:\\WORK\\OLD.COM", test::sampleFile("1.01"));
  // What the host reads as its own paths; DOS would read '/' as a separator.
  rig.dos().addHostPath("/home/me/old/TL.COM", {"A:\\TL.COM", false});
  rig.dos().addHostPath("~/old/old.com", {"E:\\WORK\\OLD.COM", false});
  enterSource(rig, c.entry);
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  const int afterPath = 20 + static_cast<int>(c.shownPath.size());
  EXPECT_TRUE(cellsAre(video, 11, 7, "     Source: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 11, 20, std::string(c.shownPath), 0x0A));
  EXPECT_TRUE(cellsAre(video, 11, afterPath, "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 11, afterPath + 7, std::string(c.version), 0x0A));
  EXPECT_TRUE(blankIn(video, 11, afterPath + 11, 11, 76, 0x07));
  EXPECT_TRUE(cellsAre(video, 12, 7, "Destination: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 12, 20, "D:\\UTIL\\TL.COM", 0x0A));
  EXPECT_TRUE(cellsAre(video, 12, 34, "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 12, 41, "3.00", 0x0A));
  // What stood in the field is gone.
  EXPECT_TRUE(blankIn(video, 12, 45, 13, 76, 0x07));
  EXPECT_TRUE(cellsAre(video, 14, 27, " Is this OK? (Y,N,Esc) ", 0x70));
  EXPECT_EQ(video.cursor(), (ScreenPos{14, 50}));
  // Only the source was opened, and the run cut short at the question left it closed.
  EXPECT_EQ(rig.dos().opens(), 2);
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SourceNameTest,
    ::testing::Values(NamedSource{"a:\\tl.com", "A:\\TL.COM", "2.51"},
                      NamedSource{"A:\\TL.COM /X", "A:\\TL.COM", "2.51"},
                      NamedSource{"   a:\\tl.com;rest", "A:\\TL.COM", "2.51"},
                      NamedSource{"e:old.com", "E:\\WORK\\OLD.COM", "1.01"},
                      NamedSource{"..\\util\\tl.com", "D:\\UTIL\\..\\UTIL\\TL.COM", "3.00"},
                      NamedSource{"tl.com", "D:\\UTIL\\TL.COM", "3.00"},
                      NamedSource{"/home/me/old/TL.COM", "A:\\TL.COM", "2.51"},
                      NamedSource{"~/old/old.com", "E:\\WORK\\OLD.COM", "1.01"}));

TEST(TransferEntryTest, LongPathsAreShortenedSoThatTheVersionsStayInTheFrame) {
  std::string directory =
      "DIRECTRA\\DIRECTRB\\DIRECTRC\\DIRECTRD\\DIRECTRE\\DIRECTRF\\DIRECTRG\\"
      "DIRECTRH\\DIRECTRI";
  test::Rig rig("");
  rig.dos().setCurrentDirectory('D', directory);
  rig.dos().addFile("D:\\" + directory + "\\TL.COM", test::sampleFile("3.00"));
  rig.dos().addFile("D:\\" + directory + "\\OLD.COM", test::sampleFile("2.51"));
  enterSource(rig, "old.com");
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();
  std::string source = "D:\\...\\DIRECTRG\\DIRECTRH\\DIRECTRI\\OLD.COM";
  std::string destination = "D:\\...\\DIRECTRG\\DIRECTRH\\DIRECTRI\\TL.COM";
  EXPECT_TRUE(cellsAre(video, 11, 20, source, 0x0A)) << rowText(video, 11);
  EXPECT_TRUE(cellsAre(video, 11, 20 + static_cast<int>(source.size()), "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 11, 27 + static_cast<int>(source.size()), "2.51", 0x0A));
  EXPECT_TRUE(cellsAre(video, 12, 20, destination, 0x0A)) << rowText(video, 12);
  EXPECT_TRUE(cellsAre(video, 12, 20 + static_cast<int>(destination.size()), "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 12, 27 + static_cast<int>(destination.size()), "3.00", 0x0A));
  for (int row : {11, 12}) EXPECT_EQ(video.at(row, 79).ch, 0xBA) << rowText(video, row);
}

// Only Esc cancels the entry: every other key that ends the field accepts the name.
TEST(TransferEntryTest, AnyEndingKeyButEscAcceptsTheName) {
  for (std::uint16_t ending : {key::kTab, key::kUp, key::kF1, key::kAltX}) {
    test::Rig rig("3.00");
    rig.dos().addFile(kSourcePath, test::sampleFile("2.51"));
    rig.keys().type("C");
    rig.keys().type(kSourcePath);
    rig.keys().press(ending);
    ASSERT_TRUE(rig.run().keysRanOut) << ending;
    EXPECT_TRUE(cellsAre(rig.video(), 11, 7, "     Source: ", 0x07)) << ending;
    EXPECT_TRUE(cellsAre(rig.video(), 11, 20, std::string(kSourcePath), 0x0A)) << ending;
    EXPECT_TRUE(cellsAre(rig.video(), 14, 27, " Is this OK? (Y,N,Esc) ", 0x70)) << ending;
  }
}

struct VersionPair {
  std::string_view source;
  std::string_view destination;
  std::vector<std::string_view> questions;
  std::vector<Block> copied;
};

std::ostream& operator<<(std::ostream& out, const VersionPair& c) {
  return out << c.source << " into " << c.destination;
}

class VersionPairTest : public ::testing::TestWithParam<VersionPair> {};

TEST_P(VersionPairTest, OffersWhatBothHaveAndCopiesItByteForByte) {
  const VersionPair& c = GetParam();
  test::Rig rig(c.destination);
  const std::vector<std::uint8_t> source = distinctSource(c.source);
  rig.dos().addFile(kSourcePath, source);
  enterSource(rig, kSourcePath);
  rig.keys().press(0x1579);  // y
  for (std::size_t i = 0; i < c.questions.size(); ++i) rig.keys().type("Y");
  // Stop at the closing line: its key never comes.
  ASSERT_TRUE(rig.run().keysRanOut);
  const MemoryVideo& video = rig.video();

  const int last = 17 + static_cast<int>(c.questions.size()) - 1;
  for (int row = 17; row <= last; ++row) {
    EXPECT_TRUE(blankIn(video, row, 1, row, 8, 0x07)) << row;
    EXPECT_TRUE(cellsAre(video, row, 9, std::string(c.questions[row - 17]), 0x07)) << row;
    EXPECT_TRUE(cellsAre(video, row, 54, std::string(kDone), 0x07)) << row;
  }
  EXPECT_TRUE(blankIn(video, 15, 1, 16, 78, 0x07));
  EXPECT_TRUE(blankIn(video, last + 1, 1, last + 2, 78, 0x07));
  EXPECT_TRUE(cellsAre(video, last + 3, 9, std::string(kFinished), 0x07));
  EXPECT_TRUE(blankIn(video, last + 4, 1, 23, 78, 0x07));

  EXPECT_EQ(rig.file(), withBlocksFrom(rig.original(), c.destination, source, c.source, c.copied));
  EXPECT_EQ(rig.dos().contents(kSourcePath), source);
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

// Every source and destination of the version table: a group is offered when both files have
// its block, the colours when both have the colour adapters' set, and copies both sets.
std::vector<VersionPair> everyPair() {
  struct Offer {
    std::string_view question;
    Block offeredWhen;
    std::vector<Block> copied;
  };
  const std::vector<Offer> offers = {
      {kAskPrinter, Block::PrinterCodes, {Block::PrinterCodes}},
      {kAskMacros, Block::Macros, {Block::Macros}},
      {kAskPreferences, Block::Preferences, {Block::Preferences}},
      {kAskColors, Block::ColorColors, {Block::MonoColors, Block::ColorColors}},
  };
  std::vector<VersionPair> pairs;
  for (std::string_view from : test::allVersions()) {
    for (std::string_view to : test::allVersions()) {
      VersionPair pair{from, to, {}, {}};
      for (const Offer& offer : offers) {
        if (!test::mapOf(from).has(offer.offeredWhen) || !test::mapOf(to).has(offer.offeredWhen)) {
          continue;
        }
        pair.questions.push_back(offer.question);
        pair.copied.insert(pair.copied.end(), offer.copied.begin(), offer.copied.end());
      }
      pairs.push_back(pair);
    }
  }
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(Pairs, VersionPairTest, ::testing::ValuesIn(everyPair()));

TEST(TransferAnswerTest, OnlyYCopiesAGroupAndMarksItDone) {
  struct Case {
    std::vector<std::uint16_t> answers;  // printer codes, macros, preferences, colours
    std::vector<Block> copied;
  } cases[] = {
      {{0x1559, 0x314E, key::kEsc, 0x1579},  // Y, N, Esc, y
       {Block::PrinterCodes, Block::MonoColors, Block::ColorColors}},
      {{0x316E, 0x1579, key::kEnter, key::kF1}, {Block::Macros}},  // n, y, Enter, F1
      {{key::kEsc, 0x1E61, key::keypad('n'), 0x1559}, {Block::MonoColors, Block::ColorColors}},
      {{key::kEsc, key::kEsc, key::kEsc, key::kEsc}, {}},
  };
  for (const Case& c : cases) {
    test::Rig rig("3.00");
    const std::vector<std::uint8_t> source = distinctSource("3.00");
    rig.dos().addFile(kSourcePath, source);
    enterSource(rig, kSourcePath);
    rig.keys().type("Y");
    for (std::uint16_t answer : c.answers) rig.keys().press(answer);
    ASSERT_TRUE(rig.run().keysRanOut);

    for (int group = 0; group < 4; ++group) {
      int row = 17 + group;
      bool yes = key::foldedChar(c.answers[static_cast<std::size_t>(group)]) == 'Y';
      EXPECT_EQ(cellsAre(rig.video(), row, 54, std::string(kDone), 0x07), yes) << row;
      if (!yes) {
        EXPECT_TRUE(blankIn(rig.video(), row, 54, row, 78, 0x07)) << row;
      }
    }
    EXPECT_TRUE(cellsAre(rig.video(), 23, 9, std::string(kFinished), 0x07));
    EXPECT_EQ(rig.file(), withBlocksFrom(rig.original(), "3.00", source, "3.00", c.copied));
    EXPECT_EQ(rig.dos().openFiles(), 0);
  }
}

TEST(TransferAnswerTest, SourceNamingTheDestinationCopiesEveryBlockOntoItself) {
  test::Rig rig("3.00");
  enterSource(rig, "tl.com");
  rig.keys().type("YYYYY");
  rig.keys().press(key::kEnter);  // the closing line
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_EQ(rig.file(), rig.original());
  EXPECT_EQ(rig.dos().writes(), 5);
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

// Keys typed while the files were being opened and read never answer a question that leads
// to writing: the confirmation and each group question wait for a key pressed after them.
TEST(TransferAnswerTest, KeysTypedAheadAnswerNoQuestion) {
  for (bool confirmed : {false, true}) {
    test::Rig rig("3.00");
    rig.dos().addFile(kSourcePath, distinctSource("3.00"));
    enterSource(rig, kSourcePath);
    if (confirmed) rig.keys().type("Y");
    for (int i = 0; i < 5; ++i) rig.keys().pressAhead(0x1559);
    ASSERT_TRUE(rig.run().keysRanOut) << confirmed;

    EXPECT_EQ(rig.keys().keysDiscarded(), 5) << confirmed;
    if (confirmed) {
      EXPECT_TRUE(cellsAre(rig.video(), 17, 9, std::string(kAskPrinter), 0x07));
      EXPECT_TRUE(blankIn(rig.video(), 17, 38, 18, 78, 0x07));
    } else {
      EXPECT_EQ(rig.video().cursor(), (ScreenPos{14, 50}));
      EXPECT_TRUE(blankIn(rig.video(), 15, 1, 23, 78, 0x07));
    }
    EXPECT_EQ(rig.file(), rig.original()) << confirmed;
  }
}

struct WayBack {
  std::string_view what;
  std::function<void(test::Rig&)> keys;  // after C
  int opensByTransfer;
};

std::ostream& operator<<(std::ostream& out, const WayBack& c) {
  return out << c.what;
}

class WayBackTest : public ::testing::TestWithParam<WayBack> {};

// Back at the menu means exitStatus was 0 when the transfer returned: a nonzero one would
// have ended the program instead.
TEST_P(WayBackTest, ReturnsToTheMenuWithNoFileOpen) {
  const WayBack& c = GetParam();
  test::Rig rig("3.00");
  rig.dos().addFile(kSourcePath, test::sampleFile("2.51"));
  rig.keys().type("C");
  c.keys(rig);
  ASSERT_TRUE(rig.run().keysRanOut);
  EXPECT_TRUE(showsMainMenu(rig.video())) << test::dump(rig.video());
  EXPECT_TRUE(cellsAre(rig.video(), 13, 36, "3.00", 0x0A));
  EXPECT_EQ(rig.dos().openFiles(), 0);
  EXPECT_EQ(rig.dos().opens(), 1 + c.opensByTransfer);  // the first is start-up's
}

void type(test::Rig& rig, std::string_view text, std::vector<std::uint16_t> keys) {
  rig.keys().type(text);
  for (std::uint16_t k : keys) rig.keys().press(k);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WayBackTest,
    ::testing::Values(
        WayBack{"Esc in the empty field", [](test::Rig& r) { type(r, "", {key::kEsc}); }, 0},
        WayBack{"Enter in the empty field", [](test::Rig& r) { type(r, "", {key::kEnter}); }, 0},
        WayBack{"Enter on blanks only", [](test::Rig& r) { type(r, "    ", {key::kEnter}); }, 0},
        WayBack{"Esc after a typed name", [](test::Rig& r) { type(r, "A:\\TL.COM", {key::kEsc}); },
                0},
        WayBack{"Esc at the question",
                [](test::Rig& r) {
                  type(r, "A:\\TL.COM", {key::kEnter, key::kEsc});
                },
                1},
        WayBack{"N at the question, then Esc",
                [](test::Rig& r) {
                  type(r, "A:\\TL.COM", {key::kEnter, 0x316E, key::kEsc});
                },
                1},
        WayBack{"other keys at the question, then a finished transfer",
                [](test::Rig& r) {
                  type(r, "A:\\TL.COM", {key::kEnter, key::kEnter});
                  type(r, "A:\\TL.COM", {key::kEnter, key::kF1});
                  type(r, "A:\\TL.COM", {key::kEnter});
                  type(r, "yNNNx", {});
                },
                4},
        WayBack{"an error line, then Esc",
                [](test::Rig& r) {
                  type(r, "A:\\NONE.COM", {key::kEnter, key::kEnter, key::kEsc});
                },
                1},
        WayBack{"an unknown version, then a finished transfer",
                [](test::Rig& r) {
                  r.dos().addFile("A:\\BAD.COM", {0xE9, 0x34, 0x12, 0, 0, 0, 0, 0});
                  type(r, "A:\\BAD.COM", {key::kEnter, key::kEnter});
                  type(r, "A:\\TL.COM", {key::kEnter});
                  type(r, "YNNN", {key::kEnter});
                },
                3}));

struct EntryError {
  std::string_view what;
  std::function<void(test::Rig&)> arrange;
  std::string_view entry;
  int row;
  std::string_view message;
};

std::ostream& operator<<(std::ostream& out, const EntryError& c) {
  return out << c.what;
}

class EntryErrorTest : public ::testing::TestWithParam<EntryError> {};

TEST_P(EntryErrorTest, ShowsTheErrorLineThenAFreshEntryScreen) {
  const EntryError& c = GetParam();
  auto rigged = [&] {
    auto rig = std::make_unique<test::Rig>("3.00");
    rig->dos().addFile(kSourcePath, test::sampleFile("2.51"));
    c.arrange(*rig);
    enterSource(*rig, c.entry);
    return rig;
  };

  auto waiting = rigged();  // stops while the error line waits for its key
  ASSERT_TRUE(waiting->run().keysRanOut);
  const MemoryVideo& shown = waiting->video();
  EXPECT_TRUE(cellsAre(shown, c.row, 9, " ERROR - ", 0x8C));
  EXPECT_TRUE(cellsAre(shown, c.row, 18, std::string(c.message), 0x07));
  EXPECT_EQ(shown.bells(), 1);
  EXPECT_EQ(waiting->dos().openFiles(), 0);

  auto again = rigged();  // the key dismisses it; the next screen waits for an entry
  again->keys().press(key::kEnter);
  ASSERT_TRUE(again->run().keysRanOut);
  const MemoryVideo& fresh = again->video();
  EXPECT_TRUE(cellsAre(fresh, 11, 7, "Enter the Path\\FileName of the source TOLVANE file", 0x07));
  EXPECT_TRUE(blankIn(fresh, 12, 7, 12, 73, 0x70));
  EXPECT_TRUE(blankIn(fresh, 13, 1, 16, 78, 0x07));
  EXPECT_EQ(fresh.cursor(), (ScreenPos{12, 7}));

  auto leaving = rigged();  // the status was set back, so Alt-X leaves without a message
  leaving->keys().press(key::kEnter);
  leaving->keys().press(key::kEsc);
  leaving->keys().press(key::kAltX);
  EXPECT_EQ(leaving->run().exitCode, 0);
  EXPECT_EQ(rowText(leaving->video(), 0), kBye);
  EXPECT_EQ(rowText(leaving->video(), 2), "");
  EXPECT_EQ(leaving->file(), leaving->original());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, EntryErrorTest,
    ::testing::Values(EntryError{"no such drive", [](test::Rig&) {}, "q:tl.com", 14,
                                 "TOLVANE program file not found"},
                      EntryError{"a directory", [](test::Rig&) {}, "e:\\work", 13,
                                 "Write protected file or access denied"},
                      EntryError{"a missing file", [](test::Rig&) {}, "A:\\NONE.COM", 13,
                                 "TOLVANE program file not found"},
                      EntryError{"too many files", [](test::Rig& r) { r.dos().failOpen(2, 24); },
                                 kSourcePath, 13, "Too many files open"},
                      EntryError{"an unknown version",
                                 [](test::Rig& r) {
                                   auto file = test::sampleFile("2.51");
                                   file[1] = 0x34;
                                   file[2] = 0x12;
                                   r.dos().addFile(kSourcePath, file);
                                 },
                                 kSourcePath, 13, "Unknown TOLVANE version"}));

// Seek 3 is the source's printer codes, seek 4 the destination's; flush 1 is the first
// group's, before its mark.
TEST(TransferFailureTest, AFailedCopyEarnsNoMarkAndTheQuestionsGoOn) {
  struct Case {
    std::string_view what;
    std::function<void(MemoryDos&)> arrange;
    bool printerCodesWritten;
  };
  for (const Case& c : std::vector<Case>{
           {"a short read", [](MemoryDos& d) { d.shortRead(3, 0); }, false},
           {"a failed seek of the source", [](MemoryDos& d) { d.failSeek(3); }, false},
           {"a failed seek of the destination", [](MemoryDos& d) { d.failSeek(4); }, false},
           {"a failed flush", [](MemoryDos& d) { d.failFlush(1, 5); }, true},
       }) {
    test::Rig rig("3.00");
    const std::vector<std::uint8_t> source = distinctSource("3.00");
    rig.dos().addFile(kSourcePath, source);
    c.arrange(rig.dos());
    enterSource(rig, kSourcePath);
    rig.keys().type("YY");
    ASSERT_TRUE(rig.run().keysRanOut) << c.what;  // waiting at the macro question
    EXPECT_TRUE(cellsAre(rig.video(), 17, 9, std::string(kAskPrinter), 0x07)) << c.what;
    EXPECT_TRUE(blankIn(rig.video(), 17, 54, 17, 78, 0x07)) << c.what;
    EXPECT_TRUE(cellsAre(rig.video(), 18, 9, std::string(kAskMacros), 0x07)) << c.what;
    // Nothing lands at another offset: the file is as it was, or holds just that block.
    std::vector<Block> written;
    if (c.printerCodesWritten) written.push_back(Block::PrinterCodes);
    EXPECT_EQ(rig.file(), withBlocksFrom(rig.original(), "3.00", source, "3.00", written))
        << c.what;
  }
}

// After a failed seek the next group is copied as usual, to its own place.
TEST(TransferFailureTest, AFailedSeekEndsTheProgramAfterTheOtherGroups) {
  test::Rig rig("3.00");
  const std::vector<std::uint8_t> source = distinctSource("3.00");
  rig.dos().addFile(kSourcePath, source);
  rig.dos().failSeek(4);
  enterSource(rig, kSourcePath);
  rig.keys().type("YYYNN");
  EXPECT_EQ(rig.run().exitCode, 101);
  EXPECT_EQ(rowText(rig.video(), 2), "Unable to read/write to file");
  EXPECT_EQ(rig.file(), withBlocksFrom(rig.original(), "3.00", source, "3.00", {Block::Macros}));
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

}  // namespace
}  // namespace dz

namespace dz {
namespace {

// A destination cut short inside its last block must not grow: that copy fails and the
// program ends, and every byte it holds is still one it had or one a finished copy wrote.
TEST(TransferFailureTest, ADestinationCutShortNeverGrows) {
  test::Rig rig("3.00");
  const std::vector<std::uint8_t> source = distinctSource("3.00");
  rig.dos().addFile(kSourcePath, source);
  std::vector<std::uint8_t> cut = rig.original();
  cut.resize(test::offsetOf("3.00", Block::ColorColors) + 8);  // half of the colour set is missing
  rig.dos().addFile(test::kTargetPath, cut);
  enterSource(rig, kSourcePath);
  rig.keys().type("YYYYY");

  test::Outcome outcome = rig.run();
  EXPECT_EQ(outcome.exitCode, 101);
  std::vector<std::uint8_t> expected =
      withBlocksFrom(rig.original(), "3.00", source, "3.00",
                     {Block::PrinterCodes, Block::Macros, Block::Preferences, Block::MonoColors});
  expected.resize(cut.size());
  EXPECT_EQ(rig.file(), expected);
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

}  // namespace
}  // namespace dz
