// The target file: canonical paths, version identification, block reads and writes.
#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"
#include "sample_file.h"
#include "support/harness.h"
#include "support/versions.h"
#include "target/target_file.h"

namespace dz {
namespace {

struct PathCase {
  std::string_view source;
  std::string_view destination;
  std::string_view upToFileName;  // the destination up to the file-name position
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) {
  out << "source \"";
  for (char ch : c.source) {
    if (static_cast<unsigned char>(ch) < 0x20) {
      out << "<" << static_cast<int>(ch) << ">";
    } else {
      out << ch;
    }
  }
  return out << "\"";
}

class CanonicalPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  // D: is current at \UTIL, A: at its root, E: at \WORK.
  CanonicalPathTest() {
    dos.setCurrentDirectory('A', "");
    dos.setCurrentDirectory('E', "WORK");
    dos.setCurrentDirectory('D', "UTIL");
    dos.setCurrentDrive('D');
  }
  MemoryDos dos;
};

TEST_P(CanonicalPathTest, GivesTheCanonicalPathAndFileNamePosition) {
  const PathCase& c = GetParam();
  std::string destination = "leftover";
  std::optional<std::size_t> pos = canonicalizePath(dos, destination, c.source);
  ASSERT_TRUE(pos.has_value());
  EXPECT_EQ(destination, c.destination);
  EXPECT_EQ(destination.substr(0, *pos), c.upToFileName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanonicalPathTest,
    ::testing::Values(
        PathCase{"", "D:\\UTIL\\", "D:\\UTIL\\"}, PathCase{"   ", "D:\\UTIL\\", "D:\\UTIL\\"},
        PathCase{"a:", "A:\\", "A:\\"}, PathCase{"a:\\tools\\", "A:\\TOOLS\\", "A:\\TOOLS\\"},
        PathCase{"tools\\", "D:\\UTIL\\TOOLS\\", "D:\\UTIL\\TOOLS\\"},
        PathCase{"\\tools\\", "D:\\TOOLS\\", "D:\\TOOLS\\"}, PathCase{"/d:\\x", "D:\\X", "D:\\"},
        PathCase{"d:\\verylongdirname\\", "D:\\VERYLONGDIRN\\", "D:\\VERYLONGDIRN\\"},
        PathCase{"d:\\a.b;c", "D:\\A.B", "D:\\"}, PathCase{"d:\\x y", "D:\\X", "D:\\"},
        PathCase{"..\\x", "D:\\UTIL\\..\\X", "D:\\UTIL\\..\\"},
        PathCase{"e:x\\", "E:\\WORK\\X\\", "E:\\WORK\\X\\"},
        PathCase{"d:\\ab\\cdefghijklmnopq.rst\\", "D:\\AB\\CDEFGHIJKLMN\\",
                 "D:\\AB\\CDEFGHIJKLMN\\"},
        // The input ends at a carriage return as at a NUL.
        PathCase{"a:\\x\rb", "A:\\X", "A:\\"},
        PathCase{std::string_view("a:\\x\0b", 6), "A:\\X", "A:\\"},
        // A second colon ends the path; "." and repeated "\" stand as they are.
        PathCase{"a:\\x:y", "A:\\X", "A:\\"}, PathCase{"d:\\.\\\\x", "D:\\.\\\\X", "D:\\.\\\\"}));

TEST_F(CanonicalPathTest, DriveWithoutCurrentDirectoryFailsUnlessThePathStartsAtTheRoot) {
  std::string destination;
  EXPECT_FALSE(canonicalizePath(dos, destination, "q:tools").has_value());
  EXPECT_EQ(destination, "Q:\\");
  // From the root no directory is asked for; the later open fails instead.
  EXPECT_EQ(canonicalizePath(dos, destination, "q:\\tools\\"), std::optional<std::size_t>{9});
  EXPECT_EQ(destination, "Q:\\TOOLS\\");
}

// The table holds what the tests expect of every version, no more and no less; each row is
// found by its fingerprint, and a fingerprint of no row by nothing.
TEST(VersionTest, EveryExpectedVersionAndNoOther) {
  ASSERT_EQ(kVersionTable.size(), test::kExpectedVersions.size());
  for (const test::ExpectedVersion& expected : test::kExpectedVersions) {
    MemoryDos dos;
    TargetFile target(dos);
    VersionMap map{"x", {1, 2, 3, 4, 5}};
    target.identifyVersion(map, expected.fingerprint);
    EXPECT_EQ(target.exitStatus, 0) << expected.label;
    EXPECT_EQ(map.label, expected.label);
    EXPECT_EQ(map.offsets, expected.offsets) << expected.label;
    EXPECT_EQ(map.features, expected.features) << expected.label;
    EXPECT_EQ(findVersion(expected.label), findVersion(expected.fingerprint)) << expected.label;
  }
  for (std::uint16_t unknown : std::array<std::uint16_t, 3>{0x0000, 0x6467, 0xFFFF}) {
    MemoryDos dos;
    TargetFile target(dos);
    VersionMap map{"x", {1, 2, 3, 4, 5}};
    target.identifyVersion(map, unknown);
    EXPECT_EQ(target.exitStatus, 100) << std::hex << unknown;
    EXPECT_EQ(map.label, "");
    EXPECT_EQ(map.offsets, (std::array<std::uint32_t, 5>{}));
  }
}

// Each version's sample: a jump over everything to a terminate instruction, its blocks apart
// and inside the file, and the program recognises it.
TEST(VersionTest, EverySampleIsHarmlessAndRecognised) {
  for (std::string_view version : test::allVersions()) {
    const KnownVersion& known = *findVersion(version);
    const std::vector<std::uint8_t> file = test::sampleFile(version);
    ASSERT_GT(file.size(), known.fingerprint + 4u) << version;
    EXPECT_EQ(file[0], 0xE9) << version;
    EXPECT_EQ(fingerprintOf(file), known.fingerprint) << version;
    EXPECT_EQ(file[known.fingerprint + 3u], 0xCD) << version;
    EXPECT_EQ(file[known.fingerprint + 4u], 0x20) << version;
    std::vector<int> owners(file.size());
    for (std::size_t b = 0; b < kBlockCount; ++b) {
      if (known.map.offsets[b] == 0) continue;
      ASSERT_LE(known.map.offsets[b] + kBlockSizes[b], file.size()) << version << " block " << b;
      for (std::uint32_t i = known.map.offsets[b]; i < known.map.offsets[b] + kBlockSizes[b]; ++i) {
        EXPECT_EQ(owners[i]++, 0) << version << ": blocks overlap at " << i;
      }
    }
    for (std::uint32_t i = known.fingerprint + 3u; i < known.fingerprint + 5u; ++i) {
      EXPECT_EQ(owners[i], 0) << version << ": a block over the terminate instruction";
    }
  }
}

TEST(StatusMessageTest, EveryStatus) {
  EXPECT_EQ(statusMessage(2), "TOLVANE program file not found");
  EXPECT_EQ(statusMessage(13), "Write protected file or access denied");
  EXPECT_EQ(statusMessage(24), "Too many files open");
  EXPECT_EQ(statusMessage(100), "Unknown TOLVANE version");
  EXPECT_EQ(statusMessage(101), "Unable to read/write to file");
  EXPECT_EQ(statusMessage(102), "TOLVANE program file was replaced or moved while DUDAZAVU ran");
  EXPECT_EQ(statusMessage(5), "Unexpected error");
  EXPECT_EQ(statusMessage(0), "Unexpected error");
}

class BlockTest : public ::testing::Test {
 protected:
  BlockTest() : original(test::sampleFile("3.00")) {
    dos.addFile(test::kTargetPath, original);
    target.targetPath = test::kTargetPath;
  }
  MemoryDos dos;
  TargetFile target{dos};
  std::vector<std::uint8_t> original;
};

TEST_F(BlockTest, ReadAndWriteMoveExactlyTheBlockAndCloseTheFile) {
  const std::uint32_t at = test::offsetOf("3.00", Block::PrinterCodes);
  target.readBlock(target.blockSpan(40), at);
  EXPECT_EQ(target.exitStatus, 0);
  EXPECT_TRUE(std::equal(sample::kPrinterCodes.begin(), sample::kPrinterCodes.end(),
                         target.blockBuffer.begin()));
  target.blockBuffer[0] = 0x07;
  target.writeBlock(target.blockSpan(40), at);
  EXPECT_EQ(target.exitStatus, 0);
  std::vector<std::uint8_t> expected = original;
  expected[at] = 0x07;
  EXPECT_EQ(dos.contents(test::kTargetPath), expected);
  EXPECT_EQ(dos.openFiles(), 0);
}

TEST_F(BlockTest, FailuresLeaveTheirStatus) {
  struct Case {
    const char* what;
    std::function<void(MemoryDos&)> arrange;
    bool write;
    std::uint32_t offset;
    std::int16_t status;
  } cases[] = {
      {"read past the end", [](MemoryDos&) {}, false, 0x7000, 101},
      {"read-only file, read", [](MemoryDos& d) { d.setReadOnly(test::kTargetPath, true); }, false,
       0, 0},
      {"read-only file, write", [](MemoryDos& d) { d.setReadOnly(test::kTargetPath, true); }, true,
       0, 13},
      {"file gone, write", [](MemoryDos& d) { d.removeFile(test::kTargetPath); }, true, 0, 2},
      {"directory named TL.COM",
       [](MemoryDos& d) {
         d.removeFile(test::kTargetPath);
         d.addDirectory(test::kTargetPath);
       },
       false, 0, 13},
      {"too many files", [](MemoryDos& d) { d.failOpen(1, 24); }, false, 0, 24},
      {"other open error", [](MemoryDos& d) { d.failOpen(1, 5); }, true, 0, 5},
      {"short write", [](MemoryDos& d) { d.shortWrite(1, 10); }, true, 0, 101},
  };
  for (const Case& c : cases) {
    MemoryDos fresh;
    fresh.addFile(test::kTargetPath, original);
    c.arrange(fresh);
    TargetFile t(fresh);
    t.targetPath = test::kTargetPath;
    if (c.write) {
      t.writeBlock(t.blockSpan(40), c.offset);
    } else {
      t.readBlock(t.blockSpan(40), c.offset);
    }
    EXPECT_EQ(t.exitStatus, c.status) << c.what;
    EXPECT_EQ(fresh.openFiles(), 0) << c.what;
  }
  // A write never creates the file.
  MemoryDos empty;
  TargetFile t(empty);
  t.targetPath = test::kTargetPath;
  t.writeBlock(t.blockSpan(3), 0);
  EXPECT_FALSE(empty.exists(test::kTargetPath));
}

}  // namespace
}  // namespace dz

namespace dz {
namespace {

TEST_F(BlockTest, WritePastTheEndMovesNothing) {
  target.writeBlock(target.blockSpan(16), static_cast<std::uint32_t>(original.size()) - 8);
  EXPECT_EQ(target.exitStatus, 101);
  EXPECT_EQ(dos.contents(test::kTargetPath), original);
}

}  // namespace
}  // namespace dz
