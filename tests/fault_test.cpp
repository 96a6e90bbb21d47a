// File faults injected one call at a time into sessions that save in every editor and run
// a transfer: the program ends with the message of the fault's status, and every block of
// TL.COM is afterwards either as it was or as the session would have saved it, never a mix.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "settings_text/commands.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/macro_blocks.h"
#include "support/screen_dump.h"
#include "support/settings_console.h"
#include "support/versions.h"
#include "target/target_file.h"

namespace dz {
namespace {

constexpr std::string_view kSourcePath = "A:\\TL.COM";

struct Session {
  std::string_view name;
  std::string_view version;
  std::vector<std::uint16_t> keys;
};

using test::distinctSource;
using test::typed;
using test::operator+;

// After a save: a failed one leaves the editor open under its error line, which the blank
// dismisses; Esc and N then leave without saving. In the main menu, after a good save, the
// three keys do nothing.
const test::Keys kLeaveAfterSave = typed(" ") + test::Keys{key::kEsc} + typed("N");

std::ostream& operator<<(std::ostream& out, const Session& s) {
  return out << s.name << " on " << s.version;
}

struct SessionRun {
  test::Outcome outcome;
  std::vector<std::uint8_t> file;
  std::string messageRow;
  int opens = 0, reads = 0, writes = 0, seeks = 0, flushes = 0;
};

template <typename Arrange>
SessionRun runSession(const Session& session, Arrange arrange) {
  test::Rig rig(session.version);
  rig.dos().addFile(kSourcePath, distinctSource(session.version));
  arrange(rig.dos());
  for (std::uint16_t k : session.keys) rig.keys().press(k);
  rig.keys().press(key::kAltX);
  SessionRun run;
  run.outcome = rig.run();
  run.file = rig.file();
  run.messageRow = test::rowText(rig.video(), 2);
  run.opens = rig.dos().opens();
  run.reads = rig.dos().reads();
  run.writes = rig.dos().writes();
  run.seeks = rig.dos().seeks();
  run.flushes = rig.dos().flushes();
  EXPECT_EQ(rig.dos().openFiles(), 0);
  EXPECT_EQ(rig.dos().contents(kSourcePath), distinctSource(session.version));
  return run;
}

// Each block as it was or as the fault-free session left it.
void expectWholeBlocks(const Session& session, const std::vector<std::uint8_t>& original,
                       const std::vector<std::uint8_t>& saved, const std::vector<std::uint8_t>& got,
                       const std::string& fault) {
  ASSERT_EQ(got.size(), original.size()) << fault;
  const VersionMap& map = findVersion(session.version)->map;
  std::vector<bool> inBlock(original.size());
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    if (!map.offsets[b]) continue;
    auto from = static_cast<std::ptrdiff_t>(map.offsets[b]);
    auto to = from + kBlockSizes[b];
    bool asBefore = std::equal(got.begin() + from, got.begin() + to, original.begin() + from);
    bool asSaved = std::equal(got.begin() + from, got.begin() + to, saved.begin() + from);
    EXPECT_TRUE(asBefore || asSaved) << fault << ": block " << b << " written in part";
    for (auto i = from; i < to; ++i) inBlock[static_cast<std::size_t>(i)] = true;
  }
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (!inBlock[i]) {
      ASSERT_EQ(got[i], original[i]) << fault << ": byte " << i;
    }
  }
}

class FaultTest : public ::testing::TestWithParam<Session> {};

TEST_P(FaultTest, EveryFaultEndsWithItsMessageAndNoBlockInPart) {
  const Session& session = GetParam();
  const std::vector<std::uint8_t> original = test::sampleFile(session.version);
  SessionRun clean = runSession(session, [](MemoryDos&) {});
  ASSERT_EQ(clean.outcome.exitCode, 0) << "the session itself must end cleanly";
  ASSERT_NE(clean.file, original) << "the session must change something";

  struct Fault {
    std::string name;
    std::function<void(MemoryDos&)> inject;
    int status;
  };
  std::vector<Fault> faults;
  for (int n = 1; n <= clean.opens; ++n) {
    for (std::uint16_t error :
         {dos_error::kNotFound, dos_error::kAccessDenied, dos_error::kTooManyOpen}) {
      faults.push_back({"open " + std::to_string(n) + " fails with " + std::to_string(error),
                        [=](MemoryDos& d) { d.failOpen(n, error); }, error});
    }
  }
  for (int n = 1; n <= clean.reads; ++n) {
    faults.push_back({"read " + std::to_string(n) + " comes up short",
                      [=](MemoryDos& d) { d.shortRead(n, 2); }, kStatusShortTransfer});
  }
  for (int n = 1; n <= clean.writes; ++n) {
    faults.push_back({"write " + std::to_string(n) + " moves nothing",
                      [=](MemoryDos& d) { d.shortWrite(n, 0); }, kStatusShortTransfer});
  }

  // A failed seek must not let the block that follows land at the previous position.
  for (int n = 1; n <= clean.seeks; ++n) {
    faults.push_back({"seek " + std::to_string(n) + " fails", [=](MemoryDos& d) { d.failSeek(n); },
                      kStatusShortTransfer});
  }
  for (int n = 1; n <= clean.flushes; ++n) {
    faults.push_back({"flush " + std::to_string(n) + " fails",
                      [=](MemoryDos& d) { d.failFlush(n, 5); }, kStatusShortTransfer});
  }

  for (const Fault& fault : faults) {
    SessionRun run = runSession(session, fault.inject);
    expectWholeBlocks(session, original, clean.file, run.file, fault.name);
    if (run.outcome.keysRanOut) {
      // Only the transfer takes a failed open of its source back to a fresh entry screen,
      // where the rest of the keys no longer fit.
      EXPECT_EQ(session.name, "transfer") << fault.name;
      continue;
    }
    EXPECT_EQ(run.outcome.exitCode, fault.status) << fault.name;
    EXPECT_EQ(run.messageRow, statusMessage(static_cast<std::int16_t>(fault.status))) << fault.name;
  }
}

// Another process changes what TL.COM's path names while the program runs. Open 1 is
// start-up's, open 2 an editor's read, open 3 its save or the transfer's destination.
TEST(FileIdentityTest, OnlyTheFileIdentifiedAtStartIsEverWritten) {
  constexpr std::string_view kAside = "D:\\UTIL\\OLD.COM";
  struct Change {
    std::string_view what;
    std::function<void(MemoryDos&)> change;
    bool replaced;
  };
  const std::vector<std::uint8_t> stranger = test::sampleFile("2.51");
  const std::vector<Change> changes = {
      {"a new file in its place", [&](MemoryDos& d) { d.addFile(test::kTargetPath, stranger); },
       true},
      {"moved away and another put there",
       [&](MemoryDos& d) {
         d.moveFile(test::kTargetPath, kAside);
         d.addFile(test::kTargetPath, stranger);
       },
       true},
      {"moved away and back",
       [&](MemoryDos& d) {
         d.moveFile(test::kTargetPath, kAside);
         d.moveFile(kAside, test::kTargetPath);
       },
       false},
  };
  const std::vector<Session> sessions = {
      {"printer codes", "3.00", typed("1\r0\rS") + kLeaveAfterSave},
      {"transfer", "3.00", typed("CA:\\TL.COM\rYYNNNx")},
  };
  for (const Session& session : sessions) {
    const SessionRun clean = runSession(session, [](MemoryDos&) {});
    ASSERT_EQ(clean.outcome.exitCode, 0) << session;
    ASSERT_NE(clean.file, test::sampleFile(session.version)) << session;
    for (const Change& c : changes) {
      for (int open : {2, 3}) {
        if (session.name == "transfer" && open == 2) continue;  // its open 2 is the source
        std::string what = std::string(c.what) + " before open " + std::to_string(open) + " of " +
                           std::string(session.name);
        test::Rig rig(session.version);
        rig.dos().addFile(kSourcePath, distinctSource(session.version));
        rig.dos().beforeOpen(open, c.change);
        for (std::uint16_t k : session.keys) rig.keys().press(k);
        rig.keys().press(key::kAltX);
        test::Outcome outcome = rig.run();
        EXPECT_EQ(rig.dos().openFiles(), 0) << what;
        if (!c.replaced) {
          EXPECT_EQ(outcome.exitCode, 0) << what;
          EXPECT_EQ(rig.file(), clean.file) << what;
          continue;
        }
        EXPECT_EQ(outcome.exitCode, kStatusFileReplaced) << what;
        EXPECT_EQ(test::rowText(rig.video(), 2),
                  "TOLVANE program file was replaced or moved while DUDAZAVU ran")
            << what;
        EXPECT_EQ(test::rowText(rig.video(), 3), "at: D:\\UTIL\\TL.COM") << what;
        EXPECT_EQ(test::rowText(rig.video(), 4), "") << what;
        EXPECT_EQ(rig.file(), stranger) << what;
        if (rig.dos().exists(kAside)) {
          EXPECT_EQ(rig.dos().contents(kAside), rig.original()) << what;
        }
      }
    }
  }
}

// An overlay copies a file of its lower layer up at its first open for writing, under a new
// identity: start-up opens TL.COM as the saves will, so that the copy is the file identified.
// The import does the same; its dry run, the export and the report never open for writing.
TEST(FileIdentityTest, AFileCopiedUpAtTheFirstOpenForWritingIsTheFileIdentified) {
  for (const Session& session :
       {Session{"printer codes", "3.00", typed("1\r0\rS") + kLeaveAfterSave},
        Session{"transfer", "3.00", typed("CA:\\TL.COM\rYYNNNx")}}) {
    const SessionRun clean = runSession(session, [](MemoryDos&) {});
    SessionRun run = runSession(session, [](MemoryDos& d) { d.copyUpOnWrite(test::kTargetPath); });
    EXPECT_EQ(run.outcome.exitCode, 0) << session;
    EXPECT_EQ(run.file, clean.file) << session;
  }
  test::Rig rig("3.00");
  rig.dos().copyUpOnWrite(test::kTargetPath);
  test::RecordingConsole console;
  EXPECT_EQ(settings::importSettings(rig.dos(), console, std::nullopt, "s.toml",
                                     "[preferences]\nverify = \"OFF\"\n", false),
            0)
      << console.errors.front();
  EXPECT_EQ(rig.file()[test::offsetOf("3.00", Block::Preferences) + 1], 0x02);
}

// Another version copied over TL.COM in place is still the same file, with its blocks at other
// offsets: whenever the copy comes, nothing is written into it. A later version is the larger
// file, so that a block at the earlier one's offset would fit.
TEST(FileIdentityTest, AnotherVersionCopiedOverItInPlaceIsNeverWritten) {
  const std::vector<std::uint8_t> stranger = test::sampleFile("3.00");
  for (const Session& session :
       {Session{"printer codes", "1.01", typed("1\r0\rS") + kLeaveAfterSave},
        Session{"transfer", "2.51", typed("CA:\\TL.COM\rYYNNNx")}}) {
    const SessionRun clean = runSession(session, [](MemoryDos&) {});
    ASSERT_EQ(clean.outcome.exitCode, 0) << session;
    for (int open = 2; open <= clean.opens; ++open) {
      std::string what = std::string(session.name) + ", copied before open " + std::to_string(open);
      SessionRun run = runSession(session, [&](MemoryDos& d) {
        d.beforeOpen(open, [&](MemoryDos& dos) { dos.overwriteFile(test::kTargetPath, stranger); });
      });
      EXPECT_EQ(run.outcome.exitCode, kStatusFileReplaced) << what;
      EXPECT_EQ(run.messageRow, "TOLVANE program file was replaced or moved while DUDAZAVU ran")
          << what;
      EXPECT_EQ(run.file, stranger) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, FaultTest,
    ::testing::Values(Session{"printer codes", "3.00", typed("1\r0\rS") + kLeaveAfterSave},
                      Session{"printer codes", "1.01", typed("1\r0\rS") + kLeaveAfterSave},
                      Session{"macros", "3.00", typed("2\rdir\rS") + kLeaveAfterSave},
                      Session{"macros", "2.51", typed("2\rdir\rS") + kLeaveAfterSave},
                      Session{"preferences", "3.00", typed("31D\rS") + kLeaveAfterSave},
                      Session{
                          "colours", "3.00",
                          typed("42B") + std::vector{key::kRight} + typed("\rS") + kLeaveAfterSave},
                      Session{"transfer", "3.00", typed("CA:\\TL.COM\rYYYYYx")},
                      Session{"transfer", "2.50", typed("CA:\\TL.COM\rYYYYx")}),
    [](const auto& param) {
      std::string name = std::string(param.param.name) + "_" + std::string(param.param.version);
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// --- one fault in one editor's session, and what the user is left with ---

// Each case checks the end of the run, its status and that no file stays open, and besides
// those what it names: the keys left over, rows of the screen, the file afterwards.
struct ShownRow {
  int row;
  std::string_view text;
  bool start = false;  // the row only starts with the text
};

struct FileFailure {
  std::string_view editor;
  std::string_view what;
  std::function<void(test::Rig&)> arrange;
  test::Keys keys;  // from the main menu on
  int exitCode;
  std::optional<std::size_t> keysLeft;
  std::vector<ShownRow> rows;
  // The file afterwards: the original with these blocks from the source (none: as it was).
  std::optional<std::vector<Block>> copied;
  bool withSource = false;  // the transfer's source at kSourcePath, left as it was
};

std::ostream& operator<<(std::ostream& out, const FileFailure& c) {
  return out << c.editor << ": " << c.what;
}

using key::kAltX;
using key::kEnter;
using key::kRight;

constexpr std::string_view kReadWrite = "Unable to read/write to file";
constexpr std::string_view kBye = "Good-Bye from TOLVANE configuration utility \u263B";

// The macro block with all ten keys assigned.
void fullMacros(test::Rig& rig) {
  std::uint32_t offset = findVersion("3.00")->map.offset(Block::Macros);
  rig.dos().addFile(test::kTargetPath,
                    test::withBlock(rig.original(), offset, test::packed(test::kFull)));
}

template <typename Fault>
std::function<void(test::Rig&)> onFullMacros(Fault fault) {
  return [fault](test::Rig& rig) {
    fullMacros(rig);
    fault(rig.dos());
  };
}

std::vector<ShownRow> statusRow(int status) {
  return {{2, statusMessage(static_cast<std::int16_t>(status))}};
}

// Read 1 is start-up's header and close 1 start-up's; an editor's block read opens the file
// a second time, its write a third. In the transfer read 2 is the source's header and write
// 1 its first copy.
const FileFailure kFileFailures[] = {
    {"printer codes",
     "short block read",
     [](test::Rig& r) { r.dos().shortRead(2, 10); },
     typed("1s"),
     101,
     std::nullopt,
     {},
     std::vector<Block>{}},
    {"printer codes",
     "short block write",
     [](test::Rig& r) { r.dos().shortWrite(1, 0); },
     typed("1s") + kLeaveAfterSave,
     101,
     std::nullopt,
     {},
     std::vector<Block>{}},
    // The size asked through the handle after the write is not the size before it.
    {"printer codes",
     "a file cut by another writer during the write",
     [](test::Rig& r) {
       r.dos().duringWrite(1, [](MemoryDos& d) {
         std::vector<std::uint8_t> cut = d.contents(test::kTargetPath);
         cut.resize(findVersion("3.00")->map.offset(Block::PrinterCodes) + 1);
         d.overwriteFile(test::kTargetPath, cut);
       });
     },
     typed("1s") + kLeaveAfterSave,
     102,
     std::nullopt,
     {},
     std::nullopt},
    {"printer codes",
     "write open denied",
     [](test::Rig& r) { r.dos().failOpen(3, 5); },
     typed("1s") + kLeaveAfterSave,
     5,
     std::nullopt,
     {},
     std::vector<Block>{}},

    {"macros",
     "open for the read",
     onFullMacros([](MemoryDos& d) { d.failOpen(2, 13); }),
     typed("2"),
     13,
     std::nullopt,
     {{0, "Good-Bye from", true}},
     std::nullopt},
    {"macros",
     "short read",
     onFullMacros([](MemoryDos& d) { d.shortRead(2, 100); }),
     typed("2"),
     101,
     std::nullopt,
     {{0, "Good-Bye from", true}},
     std::nullopt},
    {"macros",
     "open for the write",
     onFullMacros([](MemoryDos& d) { d.failOpen(3, 13); }),
     typed("2S") + kLeaveAfterSave,
     13,
     std::nullopt,
     {{0, "Good-Bye from", true}},
     std::nullopt},
    {"macros",
     "short write",
     onFullMacros([](MemoryDos& d) { d.shortWrite(1, 10); }),
     typed("2S") + kLeaveAfterSave,
     101,
     std::nullopt,
     {{0, "Good-Bye from", true}},
     std::nullopt},

    // The preferences menu is never drawn again to take the closing 1 and Alt-X.
    {"preferences", "block read cannot open", [](test::Rig& r) { r.dos().failOpen(2, 24); },
     typed("31") + test::Keys{kAltX}, 24, 2, statusRow(24), std::vector<Block>{}},
    {"preferences", "block read short", [](test::Rig& r) { r.dos().shortRead(2, 2); },
     typed("31") + test::Keys{kAltX}, 101, 2, statusRow(101), std::vector<Block>{}},
    {"preferences", "S write short", [](test::Rig& r) { r.dos().shortWrite(1, 0); },
     typed("31d\rs") + kLeaveAfterSave + typed("1") + test::Keys{kAltX}, 101, 2, statusRow(101),
     std::vector<Block>{}},
    {"preferences", "S on a read-only file",
     [](test::Rig& r) { r.dos().setReadOnly(test::kTargetPath, true); },
     typed("31d\rs") + kLeaveAfterSave + typed("1") + test::Keys{kAltX}, 13, 2, statusRow(13),
     std::vector<Block>{}},
    {"preferences", "saving on leaving", [](test::Rig& r) { r.dos().shortWrite(1, 0); },
     typed("31d\rxy") + kLeaveAfterSave + typed("1") + test::Keys{kAltX}, 101, 2, statusRow(101),
     std::vector<Block>{}},

    {"colours",
     "the block cannot be opened",
     [](test::Rig& r) { r.dos().failOpen(2, 13); },
     typed("4s"),
     13,
     1,
     {},
     std::vector<Block>{}},
    {"colours",
     "the block reads short",
     [](test::Rig& r) { r.dos().shortRead(2, 15); },
     typed("4s"),
     101,
     1,
     {{2, kReadWrite}},
     std::vector<Block>{}},
    {"colours",
     "the file cannot be opened for writing",
     [](test::Rig& r) { r.dos().failOpen(3, 24); },
     typed("42") + test::Keys{kRight, kEnter} + typed("s") + kLeaveAfterSave + test::Keys{kAltX},
     24,
     1,
     {},
     std::vector<Block>{}},
    {"colours",
     "the block writes short",
     [](test::Rig& r) { r.dos().shortWrite(1, 3); },
     typed("42") + test::Keys{kRight, kEnter} + typed("xy") + kLeaveAfterSave + test::Keys{kAltX},
     101,
     1,
     {{2, kReadWrite}},
     std::nullopt},

    {"transfer",
     "a source shorter than 7 bytes",
     [](test::Rig& r) {
       r.dos().addFile(kSourcePath, {0xE9, 0x66, 0x64, 0, 0, 0});
     },
     typed("cA:\\TL.COM\r"),
     101,
     std::nullopt,
     {{0, kBye}, {2, kReadWrite}, {3, ""}},
     std::vector<Block>{},
     true},
    {"transfer",
     "a read-only destination",
     [](test::Rig& r) { r.dos().setReadOnly(test::kTargetPath, true); },
     typed("cA:\\TL.COM\rY"),
     13,
     std::nullopt,
     {{0, kBye}, {2, "Write protected file or access denied"}, {3, ""}},
     std::vector<Block>{},
     true},
    // Reads: TL.COM's header, the source's, TL.COM's again before the group, the printer codes.
    {"transfer",
     "a short read of the printer codes",
     [](test::Rig& r) { r.dos().shortRead(4, 39); },
     typed("cA:\\TL.COM\rYYYYY"),
     101,
     std::nullopt,
     {{0, kBye}, {2, kReadWrite}, {3, ""}},
     std::vector<Block>{Block::Macros, Block::Preferences, Block::MonoColors, Block::ColorColors},
     true},
    // The first write is the monochrome set: it comes before the colour set.
    {"transfer",
     "a short write of the monochrome set",
     [](test::Rig& r) { r.dos().shortWrite(1, 0); },
     typed("cA:\\TL.COM\rYNNNY"),
     101,
     std::nullopt,
     {{0, kBye}, {2, kReadWrite}, {3, ""}},
     std::vector<Block>{Block::ColorColors},
     true},
    {"transfer",
     "a destination that cannot be flushed on close",
     [](test::Rig& r) { r.dos().failClose(2, 5); },
     typed("cA:\\TL.COM\rYYNNN"),
     101,
     std::nullopt,
     {{0, kBye}, {2, kReadWrite}, {3, ""}},
     std::vector<Block>{Block::PrinterCodes},
     true},
};

class FileFailureTest : public ::testing::TestWithParam<FileFailure> {};

TEST_P(FileFailureTest, EndsTheProgramWithItsStatus) {
  const FileFailure& c = GetParam();
  test::Rig rig("3.00");
  const std::vector<std::uint8_t> source = distinctSource("3.00");
  if (c.withSource) rig.dos().addFile(kSourcePath, source);
  c.arrange(rig);
  const std::vector<std::uint8_t> sourceBefore = rig.dos().contents(kSourcePath);
  for (std::uint16_t k : c.keys) rig.keys().press(k);

  test::Outcome outcome = rig.run();
  EXPECT_FALSE(outcome.keysRanOut);
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  EXPECT_EQ(rig.dos().openFiles(), 0);
  if (c.keysLeft) {
    EXPECT_EQ(rig.keys().keysLeft(), *c.keysLeft);
  }
  for (const ShownRow& shown : c.rows) {
    std::string text = test::rowText(rig.video(), shown.row);
    if (shown.start) text = text.substr(0, shown.text.size());
    EXPECT_EQ(text, shown.text) << "row " << shown.row;
  }
  if (c.copied) {
    EXPECT_EQ(rig.file(), test::withBlocksFrom(rig.original(), "3.00", source, "3.00", *c.copied));
  }
  if (c.withSource) {
    EXPECT_EQ(rig.dos().contents(kSourcePath), sourceBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, FileFailureTest, ::testing::ValuesIn(kFileFailures),
                         [](const auto& param) {
                           std::string name = std::string(param.param.editor) + "_" +
                                              std::string(param.param.what);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace dz
