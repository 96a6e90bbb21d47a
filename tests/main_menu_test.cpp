// The whole program from start-up to the farewell line, on the in-memory machine.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/screen_dump.h"

namespace dz {
namespace {

using test::blankIn;
using test::cellsAre;
using test::rowText;

struct MenuLayout {
  std::string_view version;
  std::vector<std::string_view> lines;  // rows from 4 onward, "" for the empty row
};

std::ostream& operator<<(std::ostream& out, const MenuLayout& m) {
  return out << m.version;
}

class MenuLayoutTest : public ::testing::TestWithParam<MenuLayout> {};

TEST_P(MenuLayoutTest, LinesStandOnTheirRows) {
  const MenuLayout& layout = GetParam();
  // Stop at the menu: the second key never comes.
  test::Rig shown(layout.version);
  shown.keys().press(key::kEnter);
  ASSERT_TRUE(shown.run().keysRanOut);
  MemoryVideo& video = shown.video();

  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    int row = 4 + static_cast<int>(i);
    EXPECT_EQ(rowText(video, row).substr(0, 3), "\u2551") << "row " << row;
    std::string text = test::textAt(video, row, 1, 78);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, layout.lines[i]) << "row " << row;
  }
  int last = 4 + static_cast<int>(layout.lines.size());
  for (int row = last; row <= 11; ++row) {
    EXPECT_TRUE(test::blankIn(video, row, 1, row, 78, 0x07)) << "row " << row;
  }
  EXPECT_TRUE(cellsAre(video, 13, 2, "Configuring: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 13, 15, "D:\\UTIL\\TL.COM", 0x0A));
  EXPECT_TRUE(cellsAre(video, 13, 29, "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(video, 13, 36, std::string(layout.version), 0x0A));
  EXPECT_TRUE(cellsAre(video, 14, 2, "Configure What: ", 0x07));
  EXPECT_EQ(video.cursor(), (ScreenPos{14, 18}));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MenuLayoutTest,
    ::testing::Values(MenuLayout{"3.00",
                                 {"                 4 - Set colors",
                                  "                 3 - Miscellaneous preferences",
                                  "                 2 - Program macro keys",
                                  "                 1 - Directory printing enhancement",
                                  "                 C - Copy settings from another TOLVANE version",
                                  "", "           [Alt-X] - Return to DOS"}},
                      MenuLayout{"2.51",
                                 {"                 3 - Miscellaneous preferences",
                                  "                 2 - Program macro keys",
                                  "                 1 - Directory printing enhancement",
                                  "                 C - Copy settings from another TOLVANE version",
                                  "", "           [Alt-X] - Return to DOS"}},
                      MenuLayout{"2.50",
                                 {"                 3 - Miscellaneous preferences",
                                  "                 2 - Program macro keys",
                                  "                 1 - Directory printing enhancement",
                                  "                 C - Copy settings from another TOLVANE version",
                                  "", "           [Alt-X] - Return to DOS"}},
                      MenuLayout{"2.00",
                                 {"                 1 - Directory printing enhancement",
                                  "                 C - Copy settings from another TOLVANE version",
                                  "", "           [Alt-X] - Return to DOS"}},
                      MenuLayout{"1.01",
                                 {"                 1 - Directory printing enhancement",
                                  "                 C - Copy settings from another TOLVANE version",
                                  "", "           [Alt-X] - Return to DOS"}}));

TEST(MainMenuTest, FrameTitleDividersAndAttributes) {
  test::Rig rig("3.00");
  ASSERT_TRUE(rig.run().keysRanOut);
  MemoryVideo& video = rig.video();
  EXPECT_TRUE(test::frameIs(video, 0, 0, 15, 79, 0x06));
  for (int row : {2, 12}) EXPECT_TRUE(test::dividerIs(video, row, 0, 79, 0x06)) << row;
  EXPECT_TRUE(cellsAre(video, 1, 12, "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY", 0x0C));
  EXPECT_TRUE(cellsAre(video, 4, 16, "  4", 0x0A));
  EXPECT_TRUE(cellsAre(video, 4, 19, " - Set colors", 0x07));
  EXPECT_TRUE(cellsAre(video, 5, 18, "3", 0x0A));
  EXPECT_TRUE(cellsAre(video, 10, 12, "[Alt-X]", 0x0A));
  EXPECT_TRUE(cellsAre(video, 10, 19, " - Return to DOS", 0x07));
  EXPECT_TRUE(test::blankIn(video, 16, 0, 24, 79, 0x07));
  EXPECT_EQ(video.shapeStart(), 6);
  EXPECT_EQ(video.shapeEnd(), 7);
}

TEST(MainMenuTest, EveryKeyOnEveryVersion) {
  using enum MenuAction;
  struct Row {
    std::uint16_t key;
    MenuAction v300, v25x, v1x;
  } rows[] = {
      {0x0231, PrinterCodes, PrinterCodes, PrinterCodes},
      {0x0332, Macros, Macros, Transfer},
      {0x0433, Preferences, Preferences, Transfer},
      {0x0534, Colors, Transfer, Transfer},
      {0x2E43, Transfer, Transfer, Transfer},
      {0x2E63, Transfer, Transfer, Transfer},
      {key::kAltX, Leave, Leave, Leave},
      {key::kF10, Leave, Leave, Leave},
      {key::kCtrlC, Leave, Leave, Leave},
      {0x2E00, None, None, None},  // Alt-C is not Ctrl-C
      {0x4300, None, None, None},  // F9
      {key::kEnter, None, None, None},
      {key::kEsc, None, None, None},
      {key::kF1, None, None, None},
      {0x2D78, None, None, None},  // "x" alone is not Alt-X
      {key::keypad('1'), PrinterCodes, PrinterCodes, PrinterCodes},
      {0x0635, None, None, None},
  };
  for (const Row& row : rows) {
    for (auto [label, expected] :
         {std::pair{"3.00", row.v300}, std::pair{"2.50", row.v25x}, std::pair{"2.51", row.v25x},
          std::pair{"2.00", row.v1x}, std::pair{"1.01", row.v1x}}) {
      VersionMap map;
      ASSERT_TRUE(lookUpVersion(map, findVersion(std::string_view(label))->fingerprint));
      EXPECT_EQ(menuAction(map, row.key), expected) << label << " key " << std::hex << row.key;
    }
  }
}

TEST(MainMenuTest, AltXLeavesWithOnlyTheFarewellLine) {
  test::Rig rig("3.00");
  rig.keys().press(key::kAltX);
  test::Outcome outcome = rig.run();
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(rowText(rig.video(), 0), "Good-Bye from TOLVANE configuration utility \u263B");
  for (int row = 1; row < 25; ++row) EXPECT_EQ(rowText(rig.video(), row), "") << row;
  EXPECT_EQ(rig.file(), rig.original());
}

TEST(MainMenuTest, KeysThatDoNothingRedrawTheMenu) {
  test::Rig rig("3.00");
  for (std::uint16_t k :
       {key::kEnter, key::kEsc, key::kF1, std::uint16_t{0x2D78}, key::kUp, std::uint16_t{0x1F73}}) {
    rig.keys().press(k);
  }
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_EQ(rig.file(), rig.original());
}

TEST(MainMenuTest, MenuComesBackDrawnAfreshAfterAKeyOrAnEditor) {
  test::Rig fresh("3.00");
  ASSERT_TRUE(fresh.run().keysRanOut);
  const std::string menu = test::dump(fresh.video());

  const std::vector<std::uint16_t> sessions[] = {
      {key::kEnter},
      {key::kF1, 0x2C7A},   // F1, then "z"
      {0x0231, key::kEsc},  // printer codes, left unchanged
      {0x0332, key::kEsc},  // macros
      {0x0433, 0x2D78},     // preferences, left with "x"
      {0x0231, key::kEsc, 0x0332, key::kEsc},
  };
  for (std::size_t i = 0; i < std::size(sessions); ++i) {
    test::Rig rig("3.00");
    for (std::uint16_t k : sessions[i]) rig.keys().press(k);
    ASSERT_TRUE(rig.run().keysRanOut) << "session " << i;
    EXPECT_EQ(test::dump(rig.video()), menu) << "session " << i;
    EXPECT_EQ(rig.video().cursor(), (ScreenPos{14, 18})) << "session " << i;
    EXPECT_EQ(rig.file(), rig.original()) << "session " << i;
  }
}

TEST(MainMenuTest, AnEditorThatFailsEndsTheProgramWithItsStatus) {
  struct Case {
    const char* what;
    std::function<void(MemoryDos&)> fault;
    int exitCode;
    std::vector<std::string_view> rows;  // rows 0 onward after the exit
  };
  constexpr std::string_view bye = "Good-Bye from TOLVANE configuration utility \u263B";
  const Case cases[] = {
      {"TL.COM gone",
       [](MemoryDos& d) { d.failOpen(2, 2); },
       2,
       {bye, "", "TOLVANE program file not found", "at: D:\\UTIL\\TL.COM",
        "Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM"}},
      {"access denied",
       [](MemoryDos& d) { d.failOpen(2, 13); },
       13,
       {bye, "", "Write protected file or access denied"}},
      {"short read",
       [](MemoryDos& d) { d.shortRead(2, 3); },
       101,
       {bye, "", "Unable to read/write to file"}},
  };
  for (const Case& c : cases) {
    test::Rig rig("3.00");
    c.fault(rig.dos());
    // The editor fails on loading its block; the keys after it are never read.
    rig.keys().press(0x0231);
    rig.keys().press(key::kEsc);
    test::Outcome outcome = rig.run();
    EXPECT_FALSE(outcome.keysRanOut) << c.what;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(rig.keys().keysLeft(), 1u) << c.what;
    for (int row = 0; row < 25; ++row) {
      std::string_view expected = row < static_cast<int>(c.rows.size()) ? c.rows[row] : "";
      EXPECT_EQ(rowText(rig.video(), row), expected) << c.what << ", row " << row;
    }
    EXPECT_EQ(rig.file(), rig.original()) << c.what;
  }
}

struct FailureCase {
  std::string_view what;
  std::function<void(test::Rig&)> arrange;
  std::optional<std::string_view> argument;
  int exitCode;
  std::vector<std::string_view> rows;  // rows 0 onward after the exit
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
  return out << c.what;
}

class StartUpFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailureTest, EndsBeforeTheMenuWithMessageAndHint) {
  const FailureCase& c = GetParam();
  test::Rig rig("3.00");
  c.arrange(rig);
  test::Outcome outcome = rig.run(c.argument);
  EXPECT_FALSE(outcome.keysRanOut);
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  for (int row = 0; row < 25; ++row) {
    std::string_view expected = row < static_cast<int>(c.rows.size()) ? c.rows[row] : "";
    EXPECT_EQ(rowText(rig.video(), row), expected) << "row " << row;
  }
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

constexpr std::string_view kBye = "Good-Bye from TOLVANE configuration utility \u263B";
constexpr std::string_view kTry =
    "Try:  DUDAZAVU [Path]   Where [Path] is path to directory containing TL.COM";

std::vector<std::uint8_t> withFingerprint(std::uint16_t fingerprint) {
  auto file = test::sampleFile("3.00");
  file[1] = static_cast<std::uint8_t>(fingerprint);
  file[2] = static_cast<std::uint8_t>(fingerprint >> 8);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartUpFailureTest,
    ::testing::Values(
        FailureCase{"missing TL.COM",
                    [](test::Rig& r) { r.dos().removeFile(test::kTargetPath); },
                    std::nullopt,
                    2,
                    {kBye, "", "TOLVANE program file not found", "at: D:\\UTIL\\TL.COM", kTry}},
        FailureCase{
            "a host path that does not exist",
            [](test::Rig& r) {
              r.dos().addHostPath("~/tolvnae", {"D:\\UTIL\\TOLVNAE", false});
            },
            "~/tolvnae",
            2,
            {kBye, "", "TOLVANE program file not found", "at: D:\\UTIL\\TOLVNAE\\TL.COM", kTry}},
        FailureCase{"no such drive",
                    [](test::Rig&) {},
                    "q:",
                    2,
                    {kBye, "", "TOLVANE program file not found", "at: Q:\\", kTry}},
        FailureCase{"short file",
                    [](test::Rig& r) {
                      r.dos().addFile(test::kTargetPath, {0xE9, 0x66, 0x64, 0, 0, 0});
                    },
                    std::nullopt,
                    101,
                    {kBye, "", "Unable to read/write to file"}},
        FailureCase{
            "unknown fingerprint",
            [](test::Rig& r) { r.dos().addFile(test::kTargetPath, withFingerprint(0x1234)); },
            std::nullopt,
            100,
            {kBye, "", "Unknown TOLVANE version", "at: D:\\UTIL\\TL.COM", kTry}},
        FailureCase{"directory named TL.COM",
                    [](test::Rig& r) {
                      r.dos().removeFile(test::kTargetPath);
                      r.dos().addDirectory(test::kTargetPath);
                    },
                    std::nullopt,
                    13,
                    {kBye, "", "Write protected file or access denied"}},
        FailureCase{"too many files",
                    [](test::Rig& r) { r.dos().failOpen(1, 24); },
                    std::nullopt,
                    24,
                    {kBye, "", "Too many files open"}},
        FailureCase{"other open error",
                    [](test::Rig& r) { r.dos().failOpen(1, 5); },
                    std::nullopt,
                    5,
                    {kBye, "", "Unexpected error"}}));

struct ArgumentCase {
  std::optional<std::string_view> argument;
  std::string_view shownPath;
};

TEST(StartUpTest, ArgumentsNameTheDirectoryOfTlCom) {
  const ArgumentCase cases[] = {
      {std::nullopt, "D:\\UTIL\\TL.COM"},
      {"", "D:\\UTIL\\TL.COM"},
      {"a:", "A:\\TL.COM"},
      {"A:\\", "A:\\TL.COM"},
      {"e:", "E:\\WORK\\TL.COM"},
      {"tools", "D:\\UTIL\\TOOLS\\TL.COM"},
      {"tools\\", "D:\\UTIL\\TOOLS\\TL.COM"},
      {"d:\\util;x", "D:\\TL.COM"},
      {"d:\\util:x", "D:\\TL.COM"},
      // Host paths, in the DOS form the host gives them; TL.COM itself means its directory.
      {"~/tools", "D:\\UTIL\\TOOLS\\TL.COM"},
      {"~/tools/tl.com", "D:\\UTIL\\TOOLS\\TL.COM"},
      {"/e/work", "E:\\WORK\\TL.COM"},
  };
  for (const ArgumentCase& c : cases) {
    test::Rig rig("");
    for (auto path : {"D:\\UTIL\\TL.COM", "A:\\TL.COM", "E:\\WORK\\TL.COM",
                      "D:\\UTIL\\TOOLS\\TL.COM", "D:\\TL.COM"}) {
      rig.dos().addFile(path, test::sampleFile("2.00"));
    }
    rig.dos().addHostPath("~/tools", {"D:\\UTIL\\TOOLS", true});
    rig.dos().addHostPath("~/tools/tl.com", {"D:\\UTIL\\TOOLS\\TL.COM", false});
    rig.dos().addHostPath("/e/work", {"E:\\WORK", true});
    ASSERT_TRUE(rig.run(c.argument).keysRanOut) << c.argument.value_or("(none)");
    EXPECT_TRUE(cellsAre(rig.video(), 13, 15, std::string(c.shownPath), 0x0A))
        << c.argument.value_or("(none)");
  }
}

TEST(MainMenuTest, AFileThatCannotBeWrittenIsMarkedBeforeAnyEdit) {
  test::Rig rig("3.00");
  rig.dos().setReadOnly(test::kTargetPath, true);
  ASSERT_TRUE(rig.run().keysRanOut);
  EXPECT_TRUE(cellsAre(rig.video(), 13, 15, "D:\\UTIL\\TL.COM", 0x0A));
  EXPECT_TRUE(cellsAre(rig.video(), 13, 29, "  Ver: ", 0x07));
  EXPECT_TRUE(cellsAre(rig.video(), 13, 36, "3.00", 0x0A));
  EXPECT_TRUE(cellsAre(rig.video(), 13, 40, "  Read-only", 0x0C));
  // Asked without a DOS call: the calls are those of a writable file.
  EXPECT_EQ(rig.dos().opens(), 1);

  // The editors still run, and a save still fails: leaving after it ends with its status.
  test::Rig saving("3.00");
  saving.dos().setReadOnly(test::kTargetPath, true);
  saving.keys().type("1s ");
  saving.keys().press(key::kEsc);
  EXPECT_EQ(saving.run().exitCode, 13);
  EXPECT_EQ(saving.file(), saving.original());
}

TEST(MainMenuTest, AWritableFileHasNoMark) {
  test::Rig rig("3.00");
  ASSERT_TRUE(rig.run().keysRanOut);
  EXPECT_TRUE(blankIn(rig.video(), 13, 40, 13, 78, 0x07));
}

TEST(MainMenuTest, ALongPathIsShortenedSoThatTheFrameAndTheVersionStay) {
  // 90 characters: D:\ and nine directories of eight letters, then TL.COM.
  std::string directory =
      "DIRECTRA\\DIRECTRB\\DIRECTRC\\DIRECTRD\\DIRECTRE\\DIRECTRF\\DIRECTRG\\"
      "DIRECTRH\\DIRECTRI";
  std::string path = "D:\\" + directory + "\\TL.COM";
  ASSERT_EQ(path.size(), 90u);
  for (bool readOnly : {false, true}) {
    test::Rig rig("");
    rig.dos().setCurrentDirectory('D', directory);
    rig.dos().addFile(path, test::sampleFile("3.00"), readOnly);
    ASSERT_TRUE(rig.run().keysRanOut);
    std::string inside =
        readOnly
            ? " Configuring: D:\\...\\DIRECTRG\\DIRECTRH\\DIRECTRI\\TL.COM  Ver: 3.00  Read-only"
            : " Configuring: D:\\...\\DIRECTRF\\DIRECTRG\\DIRECTRH\\DIRECTRI\\TL.COM  Ver: 3.00";
    inside.resize(78, ' ');
    EXPECT_EQ(rowText(rig.video(), 13), "\u2551" + inside + "\u2551");
  }
}

TEST(StartUpTest, SevenBytesAreTheWholeHeader) {
  test::Rig rig("");
  rig.dos().addFile(test::kTargetPath, {0xE9, 0x66, 0x64, 0, 0, 0, 0});
  ASSERT_TRUE(rig.run().keysRanOut);
  EXPECT_TRUE(cellsAre(rig.video(), 13, 36, "3.00", 0x0A));
  EXPECT_EQ(rig.dos().opens(), 1);
  EXPECT_EQ(rig.dos().openFiles(), 0);
}

TEST(StartUpTest, MonochromeAdapterGetsItsCursorShape) {
  test::Rig rig("3.00", kMonoCrtPort);
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_EQ(rig.video().shapes().front(), (std::pair<std::uint8_t, std::uint8_t>{11, 12}));
}

TEST(StartUpTest, ControlBytesInThePathAreShownNotObeyed) {
  test::Rig rig("");
  std::string dir =
      "D:\\A\x0B\x05\x1D"
      "B\\TL.COM";
  rig.dos().addFile(dir, test::sampleFile("1.01"));
  ASSERT_TRUE(rig.run(std::string_view("\\A\x0B\x05\x1D"
                                       "B"))
                  .keysRanOut);
  EXPECT_TRUE(cellsAre(rig.video(), 13, 15, dir, 0x0A));
  EXPECT_TRUE(cellsAre(rig.video(), 13, 15 + static_cast<int>(dir.size()), "  Ver: ", 0x07));
}

}  // namespace
}  // namespace dz
