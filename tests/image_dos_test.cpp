// The DOS over disk images on the in-memory machine: volumes found in every layout, their
// letters in DOS's order, whole sessions that change only TL.COM's data clusters, hostile
// images refused, and the image's host file failing at each step of a save.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/image_dos.h"
#include "platform/keys.h"
#include "shell/program.h"
#include "support/blocks.h"
#include "support/fat_builder.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/screen_dump.h"
#include "target/target_file.h"

namespace dz {
namespace {

using image::ImageDos;
using test::BuiltVolume;
using test::Fat;
using test::typed;
using test::operator+;

// A failed save leaves the editor open under its error line, which the blank dismisses; Esc
// and N then leave. After a good save, in the main menu, the keys do nothing.
const test::Keys kLeaveAfterSave = typed(" ") + test::Keys{key::kEsc} + typed("N");

constexpr std::string_view kImage = "D:\\DOS.IMG";
constexpr std::string_view kInImage = "TOLVANE\\TL.COM";

BuiltVolume volumeWith(Fat kind, const std::vector<std::uint8_t>& program,
                       std::vector<test::VolumeFile> more = {}) {
  more.insert(more.begin(), {std::string(kInImage), program});
  return test::buildVolume(kind, more);
}

struct Mount {
  std::unique_ptr<ImageDos> dos;
  std::string why;
  int status = 0;
};

Mount mountImages(MemoryDos& host, const std::vector<std::string>& images, bool readOnly = false) {
  std::vector<image::ImageRequest> requests;
  for (const std::string& name : images) requests.push_back({name, std::nullopt});
  Mount m;
  m.dos = ImageDos::mount(host, requests, readOnly, m.why, m.status);
  return m;
}

std::vector<std::uint8_t> readWhole(Dos& dos, std::string_view path, std::uint16_t& error) {
  OpenResult file = dos.open(path, OpenMode::Read);
  error = file.error;
  if (file.error != dos_error::kNone) return {};
  std::vector<std::uint8_t> bytes(70000);
  dos.seek(file.handle, 0);
  TransferResult r = dos.read(file.handle, bytes);
  bytes.resize(r.count);
  (void)dos.close(file.handle);
  return bytes;
}

// The program on the machine's screen and keyboard with the images' DOS.
test::Outcome runOn(MemoryMachine& m, Dos& dos, std::optional<std::string_view> argument) {
  Machine machine{m.video, m.keyboard, dos};
  test::Outcome outcome;
  try {
    outcome.exitCode = runDudazavu(machine, argument).status;
  } catch (const KeysExhausted&) {
    outcome.keysRanOut = true;
  }
  return outcome;
}

// What a session on a host TL.COM leaves: the oracle of the same session in an image.
std::vector<std::uint8_t> savedOnHost(std::string_view version,
                                      const std::vector<std::uint16_t>& keys) {
  test::Rig rig(version);
  rig.dos().addFile("A:\\TL.COM", test::distinctSource(version));
  for (std::uint16_t k : keys) rig.keys().press(k);
  rig.keys().press(key::kAltX);
  EXPECT_EQ(rig.run().exitCode, 0);
  return rig.file();
}

// The file's bytes in the volume, through the builder's own record of its clusters.
std::vector<std::uint8_t> fileIn(const std::vector<std::uint8_t>& volume, const BuiltVolume& built,
                                 std::uint64_t volumeStart, std::size_t size) {
  std::vector<std::uint8_t> out;
  for (std::uint64_t at : built.dataOffsets(std::string(kInImage))) {
    if (out.size() == size) break;
    out.push_back(volume[volumeStart + at]);
  }
  return out;
}

// Every byte outside TL.COM's data clusters is as it was.
::testing::AssertionResult changedOnlyInFile(const std::vector<std::uint8_t>& after,
                                             const std::vector<std::uint8_t>& before,
                                             const BuiltVolume& built, std::uint64_t start) {
  if (after.size() != before.size()) return ::testing::AssertionFailure() << "size changed";
  std::vector<bool> inFile(before.size());
  for (std::uint64_t at : built.dataOffsets(std::string(kInImage))) inFile[start + at] = true;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (after[i] != before[i] && !inFile[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " outside TL.COM changed";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ImageDosTest, EveryLayoutGivesItsVolumeAsADrive) {
  const std::vector<std::uint8_t> program = test::sampleFile("3.00");
  struct Layout {
    std::string name;
    Fat kind;
    std::function<std::vector<std::uint8_t>(const BuiltVolume&)> disk;
    std::string path;
  };
  auto whole = [](const BuiltVolume& v) { return v.bytes; };
  auto primary = [](const BuiltVolume& v) { return test::buildDisk({v}, {}).bytes; };
  auto logical = [](const BuiltVolume& v) {
    BuiltVolume other = test::buildVolume(Fat::Fat12, {{"OTHER.TXT", {1, 2, 3}}});
    return test::buildDisk({other}, {other, v}).bytes;
  };
  auto vhd = [](const BuiltVolume& v) {
    return test::withVhdFooter(test::buildDisk({v}, {}).bytes);
  };
  const std::vector<Layout> layouts = {
      {"a FAT12 floppy", Fat::Fat12, whole, "A:\\TOLVANE\\TL.COM"},
      {"a FAT16 superfloppy", Fat::Fat16, whole, "C:\\TOLVANE\\TL.COM"},
      {"a FAT32 volume without table", Fat::Fat32, whole, "C:\\TOLVANE\\TL.COM"},
      {"a FAT16 primary partition", Fat::Fat16, primary, "C:\\TOLVANE\\TL.COM"},
      {"a FAT32 primary partition", Fat::Fat32, primary, "C:\\TOLVANE\\TL.COM"},
      {"the second logical drive", Fat::Fat16, logical, "F:\\TOLVANE\\TL.COM"},
      {"a fixed VHD", Fat::Fat12, vhd, "C:\\TOLVANE\\TL.COM"},
      {"names matched in any case", Fat::Fat12, primary, "c:\\tolvane\\tl.com"},
  };
  for (const Layout& layout : layouts) {
    MemoryDos host;
    host.addFile(kImage, layout.disk(volumeWith(layout.kind, program)));
    Mount m = mountImages(host, {std::string(kImage)});
    ASSERT_TRUE(m.dos) << layout.name << ": " << m.why;
    std::uint16_t error = 0;
    EXPECT_EQ(readWhole(*m.dos, layout.path, error), program) << layout.name;
    EXPECT_EQ(error, dos_error::kNone) << layout.name;
    EXPECT_EQ(host.openFiles(), 0) << layout.name;
  }
}

TEST(ImageDosTest, LettersComeInTheOrderDosGivesThem) {
  auto tagged = [](const char* name) { return test::buildVolume(Fat::Fat12, {{name, {0x42}}}); };
  MemoryDos host;
  host.addFile("D:\\ONE.IMG", test::buildDisk({tagged("P1.TXT"), tagged("P2.TXT")},
                                              {tagged("L1.TXT"), tagged("L2.TXT")})
                                  .bytes);
  host.addFile("Z:\\FLOPPY.IMG", tagged("FLOPPY.TXT").bytes);
  host.addFile("D:\\TWO.IMG", test::buildDisk({tagged("Q1.TXT")}, {tagged("M1.TXT")}).bytes);
  Mount m = mountImages(host, {"D:\\ONE.IMG", "Z:\\FLOPPY.IMG", "D:\\TWO.IMG"});
  ASSERT_TRUE(m.dos) << m.why;
  // The first primary of each disk, then the logical drives of each, then the other primaries;
  // the host's own drive D: keeps its letter.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"A:", "FLOPPY.TXT"}, {"C:", "P1.TXT"}, {"E:", "Q1.TXT"}, {"F:", "L1.TXT"},
      {"G:", "L2.TXT"},     {"H:", "M1.TXT"}, {"I:", "P2.TXT"},
  };
  for (const auto& [drive, file] : expected) {
    std::uint16_t error = 0;
    EXPECT_EQ(readWhole(*m.dos, drive + "\\" + file, error), std::vector<std::uint8_t>{0x42})
        << drive << file;
  }
  EXPECT_EQ(m.dos->currentDrive(), 3) << "the first image's first volume is current";
  EXPECT_EQ(m.dos->currentDirectory(3), "");
  std::uint16_t error = 0;
  EXPECT_EQ(readWhole(*m.dos, "D:\\ONE.IMG", error).size(), 70000u);
  host.addFile("Z:\\NOTE.TXT", {1, 2, 3});
  EXPECT_EQ(readWhole(*m.dos, "Z:\\NOTE.TXT", error), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ImageDosTest, HostDrivesKeepTheirHostNames) {
  MemoryDos host;
  host.setHostFolder('Z', "/home/me");
  host.addFile("Z:\\FLOPPY.IMG", volumeWith(Fat::Fat12, {0x42}).bytes);
  Mount m = mountImages(host, {"Z:\\FLOPPY.IMG"});
  ASSERT_TRUE(m.dos) << m.why;
  EXPECT_EQ(m.dos->hostName("Z:\\SRC\\TL.COM"), "/home/me/SRC/TL.COM");
  EXPECT_EQ(m.dos->hostName("A:\\TOLVANE\\TL.COM"), "A:\\TOLVANE\\TL.COM");
}

// Sessions that save: TL.COM in the image ends as the same session leaves a host file, and no
// other byte of the image changes.
TEST(ImageDosTest, SavedSessionsChangeOnlyTheFilesDataClusters) {
  struct Case {
    std::string name;
    std::string version;
    Fat kind;
    bool partitioned;
    std::vector<std::uint16_t> keys;
    std::vector<std::uint16_t> hostKeys;  // the same session on the host's drives
  };
  const std::vector<std::uint16_t> transfer = typed("CA:\\TL.COM\rYYYYYx");
  const std::vector<Case> cases = {
      {"printer codes, FAT12 floppy", "3.00", Fat::Fat12, false, typed("1\r0\rS") + kLeaveAfterSave,
       typed("1\r0\rS") + kLeaveAfterSave},
      {"macros, FAT16 partition", "2.51", Fat::Fat16, true, typed("2\rdir\rS") + kLeaveAfterSave,
       typed("2\rdir\rS") + kLeaveAfterSave},
      {"transfer from the host", "3.00", Fat::Fat16, true, typed("CZ:\\SRC\\TL.COM\rYYYYYx"),
       transfer},
      {"transfer in the image", "3.00", Fat::Fat32, false, typed("CC:\\OLD\\TL.COM\rYYYYYx"),
       transfer},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> source = test::distinctSource(c.version);
    std::vector<std::uint8_t> expected = savedOnHost(c.version, c.hostKeys);
    BuiltVolume built = volumeWith(c.kind, test::sampleFile(c.version), {{"OLD\\TL.COM", source}});
    test::BuiltDisk disk =
        c.partitioned ? test::buildDisk({built}, {}) : test::BuiltDisk{built.bytes, {0}};
    MemoryMachine m;
    m.dos.addFile(kImage, disk.bytes);
    m.dos.addFile("Z:\\SRC\\TL.COM", source);
    Mount mount = mountImages(m.dos, {std::string(kImage)});
    ASSERT_TRUE(mount.dos) << mount.why;
    std::string drive = c.kind == Fat::Fat12 && !c.partitioned ? "A:" : "C:";
    for (std::uint16_t k : c.keys) m.keyboard.press(k);
    m.keyboard.press(key::kAltX);
    test::Outcome outcome = runOn(m, *mount.dos, drive + "\\TOLVANE");
    EXPECT_EQ(outcome.exitCode, 0) << c.name;
    std::vector<std::uint8_t> after = m.dos.contents(kImage);
    EXPECT_EQ(fileIn(after, built, disk.starts[0], expected.size()), expected) << c.name;
    EXPECT_TRUE(changedOnlyInFile(after, disk.bytes, built, disk.starts[0])) << c.name;
    EXPECT_EQ(m.dos.openFiles(), 0) << c.name;
  }
}

// A save whose image file fails at any one call: the program ends with that call's status,
// and the image holds TL.COM as it was or as saved, with nothing else changed.
TEST(ImageDosTest, AFailingImageFileAtEachStepOfASave) {
  const std::vector<std::uint8_t> program = test::sampleFile("3.00");
  const std::vector<std::uint16_t> keys = typed("1\r0\rS") + kLeaveAfterSave;
  BuiltVolume built = volumeWith(Fat::Fat12, program);
  struct Run {
    test::Outcome outcome;
    std::vector<std::uint8_t> image;
    MemoryDos* dos;
    int opens, reads, writes, seeks, flushes;
  };
  auto session = [&](const std::function<void(MemoryDos&)>& fault) {
    MemoryMachine m;
    m.dos.addFile(kImage, built.bytes);
    Mount mount = mountImages(m.dos, {std::string(kImage)});
    EXPECT_TRUE(mount.dos) << mount.why;
    fault(m.dos);
    for (std::uint16_t k : keys) m.keyboard.press(k);
    m.keyboard.press(key::kAltX);
    Run r{runOn(m, *mount.dos, "A:\\TOLVANE"),
          m.dos.contents(kImage),
          nullptr,
          m.dos.opens(),
          m.dos.reads(),
          m.dos.writes(),
          m.dos.seeks(),
          m.dos.flushes()};
    EXPECT_EQ(m.dos.openFiles(), 0);
    return r;
  };
  Run clean = session([](MemoryDos&) {});
  ASSERT_EQ(clean.outcome.exitCode, 0);
  std::vector<std::uint8_t> saved = fileIn(clean.image, built, 0, program.size());
  ASSERT_NE(saved, program);

  struct Fault {
    std::string name;
    std::function<void(MemoryDos&)> inject;
  };
  std::vector<Fault> faults;
  // The mount's own calls come before the session's and are not counted again.
  for (int n = 1; n <= clean.opens; ++n) {
    faults.push_back({"open " + std::to_string(n), [n](MemoryDos& d) { d.failOpen(n + 1, 13); }});
  }
  for (int n = 1; n <= clean.reads; ++n) {
    faults.push_back({"read " + std::to_string(n), [n](MemoryDos& d) { d.shortRead(n, 1); }});
  }
  for (int n = 1; n <= clean.writes; ++n) {
    faults.push_back({"write " + std::to_string(n), [n](MemoryDos& d) { d.shortWrite(n, 0); }});
  }
  for (int n = 1; n <= clean.seeks; ++n) {
    faults.push_back({"seek " + std::to_string(n), [n](MemoryDos& d) { d.failSeek(n); }});
  }
  for (int n = 1; n <= clean.flushes; ++n) {
    faults.push_back({"flush " + std::to_string(n), [n](MemoryDos& d) { d.failFlush(n, 5); }});
  }
  for (const Fault& fault : faults) {
    Run run = session(fault.inject);
    std::vector<std::uint8_t> file = fileIn(run.image, built, 0, program.size());
    EXPECT_TRUE(file == program || file == saved) << fault.name;
    EXPECT_TRUE(changedOnlyInFile(run.image, built.bytes, built, 0)) << fault.name;
    EXPECT_FALSE(run.outcome.keysRanOut) << fault.name;
    if (file == program) {
      EXPECT_NE(run.outcome.exitCode, 0) << fault.name;
    }
  }
}

void put16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Images that DOS could not read, or that would lead a write astray, refused at the mount
// with a reason, or at the open of TL.COM with 101, and never written.
TEST(ImageDosTest, HostileImagesAreRefusedAndNeverWritten) {
  const std::vector<std::uint8_t> program = test::sampleFile("3.00");
  const BuiltVolume floppy = volumeWith(Fat::Fat12, program, {{"OTHER.TXT", {1, 2, 3}}});
  const BuiltVolume fat32 = volumeWith(Fat::Fat32, program);
  const test::Placed tl = floppy.placed.at(std::string(kInImage));
  const test::Placed dir = floppy.placed.at("TOLVANE");
  const test::Placed other = floppy.placed.at("OTHER.TXT");
  struct Case {
    std::string name;
    std::function<std::vector<std::uint8_t>()> image;
    std::string reason;  // in the mount's refusal, or in the complaint of the open
    int status;          // of the mount, or of the session that tries to save
  };
  auto spoiled = [](BuiltVolume v, std::function<void(BuiltVolume&)> change) {
    return [v, change]() mutable {
      change(v);
      return v.bytes;
    };
  };
  auto disk = [&](std::function<void(std::vector<std::uint8_t>&)> change) {
    return [&, change] {
      BuiltVolume small = test::buildVolume(Fat::Fat12, {{"A.TXT", {1}}});
      std::vector<std::uint8_t> d = test::buildDisk({floppy}, {small, small}).bytes;
      change(d);
      return d;
    };
  };
  auto format = [](std::string_view magic, std::size_t at) {
    return [magic, at] {
      std::vector<std::uint8_t> bytes(4096, 0);
      std::copy(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      return bytes;
    };
  };
  const std::string convert = "qemu-img convert -O raw";
  const std::vector<Case> cases = {
      {"nothing at all", [] { return std::vector<std::uint8_t>(100); }, "too short", 101},
      {"no table and no boot sector", [] { return std::vector<std::uint8_t>(4096, 0x37); },
       "neither a partition table", 101},
      {"qcow2", format("QFI\xFB", 0), "a qcow2 image, which is not read", 101},
      {"VMDK", format("KDMV", 0), "a VMDK image", 101},
      {"VDI", format("\x7F\x10\xDA\xBE", 0x40), "a VDI image", 101},
      {"VHDX", format("vhdxfile", 0), "a VHDX image", 101},
      {"dynamic VHD", [&] { return test::withVhdFooter(floppy.bytes, 3); }, "a dynamic VHD", 101},
      {"bytes per sector", spoiled(floppy, [](BuiltVolume& v) { put16(v.bytes, 11, 520); }),
       "520 bytes per sector", 101},
      {"sectors per cluster", spoiled(floppy, [](BuiltVolume& v) { v.bytes[13] = 3; }),
       "sectors per cluster", 101},
      {"no FAT", spoiled(floppy, [](BuiltVolume& v) { v.bytes[16] = 0; }), "0 FATs", 101},
      {"a FAT too small", spoiled(floppy, [](BuiltVolume& v) { put16(v.bytes, 22, 1); }),
       "a FAT too small", 101},
      {"more sectors than the image",
       spoiled(floppy, [](BuiltVolume& v) { v.bytes.resize(700000); }),
       "the image may be truncated", 101},
      {"FAT32 root outside", spoiled(fat32, [](BuiltVolume& v) { put16(v.bytes, 46, 0x7FFF); }),
       "outside the volume", 101},
      {"a partition past the end", disk([](auto& d) { put16(d, 0x1BE + 14, 0x7FFF); }),
       "lies outside the disk", 101},
      {"partitions that overlap", disk([](auto& d) { d[0x1CE + 8] = 64; }), "overlaps", 101},
      {"logical drives in a loop", disk([](auto& d) {
         // The first logical drive's table links back to itself.
         std::uint64_t ebr = (std::uint64_t{d[0x1CE + 8]} | std::uint64_t{d[0x1CE + 9]} << 8) * 512;
         d[ebr + 0x1CE + 8] = 0, d[ebr + 0x1CE + 9] = 0;
       }),
       "loops", 101},
      {"a GUID partition table", disk([](auto& d) { d[0x1BE + 4] = 0xEE; }), "GUID", 101},
      {"TL.COM's chain loops",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(tl.firstCluster + 2, tl.firstCluster); }),
       "loops back to cluster", 101},
      {"TL.COM's chain too short",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(tl.firstCluster + 1, 0xFFF); }),
       "where its size needs", 101},
      {"TL.COM's chain longer than its size",
       spoiled(floppy, [&](BuiltVolume& v) { put16(v.bytes, tl.entry + 28, 2000); }),
       "longer than its size", 101},
      {"a TL.COM of 2 GB",
       spoiled(floppy, [&](BuiltVolume& v) { put16(v.bytes, tl.entry + 30, 0x7FFF); }),
       "more than a program file of DOS can be", 101},
      {"TL.COM's chain past the end",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(tl.firstCluster, 0xFF0); }),
       "outside the volume", 101},
      {"a free cluster in TL.COM's chain",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(tl.firstCluster + 3, 0); }),
       "leads to cluster 0", 101},
      {"a directory that loops",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(dir.firstCluster, dir.firstCluster); }),
       "loops", 101},
      {"a directory past the end",
       spoiled(floppy, [&](BuiltVolume& v) { put16(v.bytes, dir.entry + 26, 4000); }),
       "outside the volume", 101},
      {"another file's chain runs into TL.COM's",
       spoiled(floppy, [&](BuiltVolume& v) { v.setFat(other.firstCluster, tl.firstCluster + 4); }),
       "cross-link", 101},
      {"another file starts inside TL.COM",
       spoiled(floppy,
               [&](BuiltVolume& v) { put16(v.bytes, other.entry + 26, tl.firstCluster + 1); }),
       "cross-link", 101},
      {"TL.COM marked read-only",
       spoiled(floppy, [&](BuiltVolume& v) { v.bytes[tl.entry + 11] |= 0x01; }), "", 13},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> before = c.image();
    MemoryMachine m;
    m.dos.addFile(kImage, before);
    Mount mount = mountImages(m.dos, {std::string(kImage)});
    if (!mount.dos) {
      EXPECT_NE(mount.why.find(c.reason), std::string::npos) << c.name << ": " << mount.why;
      EXPECT_EQ(mount.status, c.status) << c.name;
      if (c.reason.starts_with("a ") && c.reason.ends_with("image")) {
        EXPECT_NE(mount.why.find(convert), std::string::npos) << c.name;
      }
      EXPECT_EQ(m.dos.openFiles(), 0) << c.name;
      continue;
    }
    for (std::uint16_t k : typed("1\r0\rS") + kLeaveAfterSave) m.keyboard.press(k);
    m.keyboard.press(key::kAltX);
    test::Outcome outcome = runOn(m, *mount.dos, "A:\\TOLVANE");
    EXPECT_EQ(outcome.exitCode, c.status) << c.name;
    EXPECT_EQ(m.dos.contents(kImage), before) << c.name << ": the image was written";
    std::string complaints;
    for (const std::string& line : mount.dos->complaints()) complaints += line + "\n";
    EXPECT_NE(complaints.find(c.reason), std::string::npos) << c.name << ": " << complaints;
    EXPECT_EQ(m.dos.openFiles(), 0) << c.name;
  }
}

// An image another program holds locked is not mounted for writing, and says who holds it;
// read only, the editors show it and a save is refused. A lock taken later refuses the save.
TEST(ImageDosTest, ALockedImageIsOnlyEverRead) {
  const BuiltVolume floppy = volumeWith(Fat::Fat12, test::sampleFile("3.00"));
  MemoryDos host;
  host.addFile(kImage, floppy.bytes);
  host.lockFile(kImage, "process 4242 (qemu-system-i386)");
  Mount refused = mountImages(host, {std::string(kImage)});
  EXPECT_FALSE(refused.dos);
  EXPECT_EQ(refused.status, dos_error::kAccessDenied);
  EXPECT_NE(refused.why.find("in use by process 4242 (qemu-system-i386)"), std::string::npos)
      << refused.why;
  EXPECT_NE(refused.why.find("--read-only"), std::string::npos) << refused.why;

  for (bool lockedLater : {false, true}) {
    MemoryMachine m;
    m.dos.addFile(kImage, floppy.bytes);
    if (!lockedLater) m.dos.lockFile(kImage, "");
    Mount mount = mountImages(m.dos, {std::string(kImage)}, !lockedLater);
    ASSERT_TRUE(mount.dos) << mount.why;
    if (lockedLater) m.dos.lockFile(kImage, "");
    for (std::uint16_t k : typed("1\r0\rS") + kLeaveAfterSave) m.keyboard.press(k);
    m.keyboard.press(key::kAltX);
    test::Outcome outcome = runOn(m, *mount.dos, "A:\\TOLVANE");
    EXPECT_EQ(outcome.exitCode, dos_error::kAccessDenied) << lockedLater;
    EXPECT_EQ(m.dos.contents(kImage), floppy.bytes) << lockedLater;
    if (lockedLater) {
      ASSERT_FALSE(mount.dos->complaints().empty());
      EXPECT_NE(mount.dos->complaints()[0].find("in use by another program"), std::string::npos);
    }
  }
}

// The identity of TL.COM in an image is the image file's, the volume's, the first cluster's
// and the size's: another image file in its place, or another TL.COM in the image, is never
// written.
TEST(ImageDosTest, AnotherImageOrAnotherTlComIsNeverWritten) {
  const std::vector<std::uint8_t> program = test::sampleFile("3.00");
  const BuiltVolume floppy = volumeWith(Fat::Fat12, program);
  // The same TL.COM a cluster further on, as a copy made again would leave it.
  const BuiltVolume moved =
      test::buildVolume(Fat::Fat12, {{"TOLVANE\\A.TXT", {1}}, {std::string(kInImage), program}});
  struct Change {
    std::string what;
    std::function<void(MemoryDos&)> change;
  };
  const std::vector<Change> changes = {
      {"another image file with the same bytes",
       [&](MemoryDos& d) { d.addFile(kImage, floppy.bytes); }},
      {"TL.COM copied again into the image",
       [&](MemoryDos& d) { d.overwriteFile(kImage, moved.bytes); }},
  };
  for (const Change& c : changes) {
    // Before each open after start-up's, which identifies the file: the editor's and the save's.
    for (int open : {2, 3}) {
      std::string what = c.what + " before open " + std::to_string(open);
      MemoryMachine m;
      m.dos.addFile(kImage, floppy.bytes);
      Mount mount = mountImages(m.dos, {std::string(kImage)});
      ASSERT_TRUE(mount.dos) << mount.why;
      m.dos.beforeOpen(m.dos.opens() + open, c.change);
      for (std::uint16_t k : typed("1\r0\rS") + kLeaveAfterSave) m.keyboard.press(k);
      m.keyboard.press(key::kAltX);
      test::Outcome outcome = runOn(m, *mount.dos, "A:\\TOLVANE");
      EXPECT_EQ(outcome.exitCode, kStatusFileReplaced) << what;
      std::vector<std::uint8_t> after = m.dos.contents(kImage);
      EXPECT_TRUE(after == floppy.bytes || after == moved.bytes) << what << ": written";
    }
  }
}

}  // namespace
}  // namespace dz
