// A save that fails loses nothing: the editor stays open with its changes under an error line
// that names the file, S tries again, and leaving without a good save ends with the failed
// save's status. A file replaced meanwhile is never written.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/keys.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/screen_dump.h"
#include "support/versions.h"
#include "target/target_file.h"

namespace dz {
namespace {

using test::Keys;
using test::typed;
using test::operator+;

struct EditorCase {
  std::string_view name;
  Keys edit;  // from the main menu to a change, in the editor, not saved
  int errorRow;
};

// Open 1 is start-up's, open 2 the editor's read, open 3 the first save's, open 4 the next.
struct SaveFault {
  std::string_view name;
  std::function<void(MemoryDos&)> arrange;
  std::int16_t status;
  std::string_view says;
  // The block reached the file whole, though the save cannot know that it reached the disk.
  bool writtenWhole = false;
};

std::ostream& operator<<(std::ostream& out, const EditorCase& e) {
  return out << e.name;
}
std::ostream& operator<<(std::ostream& out, const SaveFault& f) {
  return out << f.name;
}

const std::vector<std::uint8_t>& stranger() {
  static const std::vector<std::uint8_t> file = test::distinctSource("3.00");
  return file;
}

const EditorCase kEditors[] = {
    {"printer_codes", typed("1\r0\r"), 21},
    {"macros", typed("2\rdir\r"), 15},
    {"preferences", typed("31D\r"), 17},
    {"colours", typed("42B") + Keys{key::kRight} + typed("\r"), 22},
};

const SaveFault kFaults[] = {
    {"write_protected",
     [](MemoryDos& d) {
       d.setReadOnly(test::kTargetPath, true);
       d.beforeOpen(4, [](MemoryDos& now) { now.setReadOnly(test::kTargetPath, false); });
     },
     dos_error::kAccessDenied, "Not saved, write protected: "},
    {"written_short", [](MemoryDos& d) { d.shortWrite(1, 0); }, kStatusShortTransfer,
     "Not saved, not written whole: "},
    {"not_flushed", [](MemoryDos& d) { d.failClose(3, 5); }, kStatusShortTransfer,
     "Not saved, not written whole: ", true},
    {"replaced",
     [](MemoryDos& d) {
       d.beforeOpen(3, [](MemoryDos& now) { now.addFile(test::kTargetPath, stranger()); });
     },
     kStatusFileReplaced, "Not saved, replaced or moved: "},
};

struct SavingRun {
  test::Outcome outcome;
  std::string screen;
  std::string errorLine;
  std::vector<std::uint8_t> file;
  int opens = 0;
};

SavingRun run(const EditorCase& editor, const SaveFault* fault, const Keys& keys) {
  test::Rig rig("3.00");
  if (fault) fault->arrange(rig.dos());
  for (std::uint16_t k : editor.edit + keys) rig.keys().press(k);
  SavingRun r;
  r.outcome = rig.run();
  r.screen = test::dump(rig.video());
  r.errorLine = test::textAt(rig.video(), editor.errorRow, 1, 78);
  r.file = rig.file();
  r.opens = rig.dos().opens();
  EXPECT_EQ(rig.dos().openFiles(), 0);
  return r;
}

class FailedSaveTest : public ::testing::TestWithParam<std::tuple<EditorCase, SaveFault>> {};

TEST_P(FailedSaveTest, KeepsTheEditorOpenAndEndsWithItsStatusOnlyWhenLeft) {
  const auto& [editor, fault] = GetParam();
  const std::vector<std::uint8_t> original = test::sampleFile("3.00");
  const SavingRun edited = run(editor, nullptr, {});
  const SavingRun saved = run(editor, nullptr, typed("S") + Keys{key::kAltX});
  ASSERT_TRUE(edited.outcome.keysRanOut);
  ASSERT_EQ(saved.outcome.exitCode, 0);
  ASSERT_NE(saved.file, original);

  // The error line says what failed and names the file; nothing is written.
  const SavingRun failed = run(editor, &fault, typed("S"));
  EXPECT_TRUE(failed.outcome.keysRanOut);
  const std::string says = " ERROR - " + std::string(fault.says) + "D:\\UTIL\\TL.COM";
  EXPECT_EQ(failed.errorLine.substr(0, says.size()), says);
  EXPECT_EQ(failed.file, fault.status == kStatusFileReplaced ? stranger()
                         : fault.writtenWhole                ? saved.file
                                                             : original);

  // Dismissed, it leaves the editor as it was before S, every change still shown.
  const SavingRun dismissed = run(editor, &fault, typed("S "));
  EXPECT_TRUE(dismissed.outcome.keysRanOut);
  EXPECT_EQ(dismissed.screen, edited.screen);

  // S again: written once the cause is gone; a replaced file is not even opened again.
  const SavingRun again = run(editor, &fault, typed("S S"));
  EXPECT_TRUE(again.outcome.keysRanOut);
  if (fault.status == kStatusFileReplaced) {
    EXPECT_EQ(again.opens, 3);
    EXPECT_EQ(again.file, stranger());
    EXPECT_EQ(again.errorLine, failed.errorLine);
  } else {
    EXPECT_EQ(again.file, saved.file);
  }

  // Left without a good save, the run ends with the failed save's status and its message.
  test::Rig left("3.00");
  fault.arrange(left.dos());
  for (std::uint16_t k : editor.edit + typed("S ") + Keys{key::kEsc} + typed("N")) {
    left.keys().press(k);
  }
  EXPECT_EQ(left.run().exitCode, fault.status);
  EXPECT_EQ(test::rowText(left.video(), 2), statusMessage(fault.status));
  EXPECT_EQ(left.file(), failed.file);
}

INSTANTIATE_TEST_SUITE_P(EditorsAndFaults, FailedSaveTest,
                         ::testing::Combine(::testing::ValuesIn(kEditors),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::string(std::get<1>(param.param).name);
                         });

// Another writer cut the file during the write: the same file, yet not the TL.COM that was
// read, so a second S opens nothing.
TEST(FailedSaveTest, AFileCutDuringTheWriteIsNeverOpenedAgain) {
  test::Rig rig("3.00");
  const std::size_t cutAt = test::offsetOf("3.00", Block::PrinterCodes) + 1;
  rig.dos().duringWrite(1, [&](MemoryDos& d) {
    std::vector<std::uint8_t> cut = d.contents(test::kTargetPath);
    cut.resize(cutAt);
    d.overwriteFile(test::kTargetPath, cut);
  });
  for (std::uint16_t k : typed("1\r0\rS S ") + Keys{key::kEsc} + typed("N")) rig.keys().press(k);
  EXPECT_EQ(rig.run().exitCode, kStatusFileReplaced);
  EXPECT_EQ(rig.dos().opens(), 3);
  EXPECT_EQ(rig.dos().writes(), 1);
}

// A good save after a failed one clears it: leaving later ends the run with 0.
TEST(FailedSaveTest, AGoodSaveAfterAFailedOneLeavesNoStatus) {
  test::Rig rig("3.00");
  rig.dos().shortWrite(1, 0);
  for (std::uint16_t k : typed("1\r0\rS S") + typed("1") + Keys{key::kEsc, key::kAltX}) {
    rig.keys().press(k);
  }
  EXPECT_EQ(rig.run().exitCode, 0);
  EXPECT_NE(rig.file(), rig.original());
}

// The error line stops inside the frame: a long path is shortened, keeping the file's name.
TEST(FailedSaveTest, ALongPathIsShortenedOnTheErrorLine) {
  std::string directory = "D:\\";
  for (char letter = 'A'; letter <= 'I'; ++letter) directory += std::string(8, letter) + "\\";
  test::Rig rig("");
  rig.dos().addFile(directory + "TL.COM", test::sampleFile("3.00"), true);
  for (std::uint16_t k : typed("1S")) rig.keys().press(k);
  ASSERT_TRUE(rig.run(directory).keysRanOut);
  EXPECT_TRUE(test::cellsAre(rig.video(), 21, 10,
                             "Not saved, write protected: "
                             "D:\\...\\GGGGGGGG\\HHHHHHHH\\IIIIIIII\\TL.COM",
                             0x07));
  EXPECT_EQ(test::textAt(rig.video(), 21, 79, 1), "\u2551");  // the frame stays
}

}  // namespace
}  // namespace dz
