// File faults injected one call at a time into sessions that save in every editor and run
// a transfer: the program ends with the message of the fault's status, and every block of
// TL.COM is afterwards either as it was or as the session would have saved it, never a mix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/us_keyboard.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/screen_dump.h"
#include "target/target_file.h"

namespace dz {
namespace {

constexpr std::string_view kSourcePath = "A:\\TL.COM";

struct Session {
  std::string_view name;
  std::string_view version;
  std::vector<std::uint16_t> keys;
};

using test::typed;
using test::operator+;

std::ostream& operator<<(std::ostream& out, const Session& s) {
  return out << s.name << " on " << s.version;
}

// A source that differs from the destination in every block, so that a copy shows.
std::vector<std::uint8_t> distinctSource(std::string_view version) {
  std::vector<std::uint8_t> file = test::sampleFile(version);
  const VersionMap& map = findVersion(version)->map;
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    for (std::uint32_t i = 0; map.offsets[b] && i < kBlockSizes[b]; ++i) {
      file[map.offsets[b] + i] ^= 0x5A;
    }
  }
  return file;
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
      {"printer codes", "3.00", typed("1\r0\rS")},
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

INSTANTIATE_TEST_SUITE_P(
    Sessions, FaultTest,
    ::testing::Values(Session{"printer codes", "3.00", typed("1\r0\rS")},
                      Session{"printer codes", "1.01", typed("1\r0\rS")},
                      Session{"macros", "3.00", typed("2\rdir\rS")},
                      Session{"macros", "2.51", typed("2\rdir\rS")},
                      Session{"preferences", "3.00", typed("31D\rS")},
                      Session{"colours", "3.00",
                              typed("42B") + std::vector{key::kRight} + typed("\rS")},
                      Session{"transfer", "3.00", typed("CA:\\TL.COM\rYYYYYx")},
                      Session{"transfer", "2.50", typed("CA:\\TL.COM\rYYYYx")}),
    [](const auto& param) {
      std::string name = std::string(param.param.name) + "_" + std::string(param.param.version);
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace dz
