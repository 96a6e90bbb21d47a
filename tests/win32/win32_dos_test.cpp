// The DOS file services on the drives of Windows; under Wine, on the drives of its prefix.
#include "platform/win32/win32_dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/image/image_dos.h"
#include "platform/win32/host_names.h"
#include "sample_file.h"
#include "support/fat_builder.h"
#include "target/target_file.h"

namespace dz::win32 {
namespace {

// Each character must have a CP437 byte, since the result of `narrow` is dereferenced unchecked.
// The cast relies on wchar_t being 16 bits wide, as it is on Windows.
std::string dosOf(const std::wstring& s) {
  return *narrow({reinterpret_cast<const char16_t*>(s.c_str()), s.size()});
}

// A directory of its own under the temporary directory, removed with its files.
class WindowsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH + 1] = {};
    // With 0 as its third argument this call picks a free name and creates an empty file under it.
    GetTempFileNameW(temp, L"dz", 0, name);
    // The file must go first, or the directory could not take its name.
    DeleteFileW(name);
    dir_ = name;
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
  }
  // Runs before the fixture's members are destroyed, so a handle that `dos_` still holds would be
  // open here. The tests close theirs first.
  void TearDown() override {
    for (const std::wstring& f : files_) {
      // Windows refuses to delete a read-only file, and one test sets that attribute.
      SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(f.c_str());
    }
    // Backwards, because RemoveDirectoryW takes only empty directories and a parent is recorded
    // before its children.
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) RemoveDirectoryW(it->c_str());
    RemoveDirectoryW(dir_.c_str());
  }

  std::wstring path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  // The DOS path of a file of the directory, as the user would type it.
  std::string dosPath(const std::wstring& name) const { return dosOf(path(name)); }

  // Makes the file, or empties an old one, and records it for removal. Its directory must exist
  // already.
  std::wstring write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
    std::wstring p = path(name);
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
    files_.push_back(p);
    return p;
  }
  // Not recursive: the parent has to be made by an earlier call, which also gives `TearDown` its
  // order.
  std::wstring mkdir(const std::wstring& name) {
    std::wstring p = path(name);
    CreateDirectoryW(p.c_str(), nullptr);
    dirs_.push_back(p);
    return p;
  }
  static std::vector<std::uint8_t> contents(const std::wstring& p) {
    // Sharing both ways lets a test look at a file while `dos_` has it open for writing.
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // Reads 4096 bytes at most, which is plenty for the few bytes the tests write; `done` then
    // cuts the buffer to the real length.
    std::vector<std::uint8_t> out(4096);
    DWORD done = 0;
    ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
    CloseHandle(h);
    out.resize(done);
    return out;
  }
  static bool exists(const std::wstring& p) {
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring dir_;
  std::vector<std::wstring> files_;
  // In the order of creation, which `TearDown` reverses.
  std::vector<std::wstring> dirs_;
  Win32Dos dos_;
};

const std::vector<std::uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_F(WindowsDir, ReadsAndWritesInPlaceOnly) {
  std::wstring file = write(L"TL.COM", kBytes);
  OpenResult r = dos_.open(dosPath(L"tl.com"), OpenMode::Read);
  ASSERT_EQ(r.error, 0);
  std::vector<std::uint8_t> got(3);
  // Offsets count from 0, so position 2 is the byte 3.
  dos_.seek(r.handle, 2);
  EXPECT_EQ(dos_.read(r.handle, got).count, 3u);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{3, 4, 5}));
  // 6 is the DOS error for an invalid handle, given here for a handle of the wrong mode.
  EXPECT_EQ(dos_.write(r.handle, got).error, 6) << "a read handle does not write";
  EXPECT_EQ(dos_.close(r.handle), 0);

  OpenResult w = dos_.open(dosPath(L"TL.COM"), OpenMode::Write);
  ASSERT_EQ(w.error, 0);
  EXPECT_EQ(contents(file), kBytes) << "opening for writing truncates nothing";
  const std::vector<std::uint8_t> block = {9, 9};
  // 6 + 2 = 8 ends exactly at the end of the file and is written.
  dos_.seek(w.handle, 6);
  EXPECT_EQ(dos_.write(w.handle, block).count, 2u);
  // 7 + 2 = 9 is one too many. Even the byte that would fit stays unwritten, and DOS callers learn
  // of it from the count, not from an error.
  dos_.seek(w.handle, 7);
  TransferResult past = dos_.write(w.handle, block);
  EXPECT_EQ(past.count, 0u) << "a block reaching past the end is not written";
  EXPECT_EQ(past.error, 0);
  EXPECT_EQ(dos_.close(w.handle), 0);
  EXPECT_EQ(contents(file), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 9, 9}));
  EXPECT_EQ(dos_.close(w.handle), 6) << "a closed handle is gone";
}

TEST_F(WindowsDir, FailuresGiveTheDosNumbers) {
  write(L"TL.COM", kBytes);
  mkdir(L"SUB.COM");
  std::wstring locked = write(L"LOCKED.COM", kBytes);
  std::wstring readOnly = write(L"RO.COM", kBytes);
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  // A share mode of 0 makes every other open of the file fail until `holder` is closed.
  HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  // A missing file, directory or drive gives 2 alike; a directory, a device or a file in use gives
  // 13.
  struct Case {
    std::string path;
    OpenMode mode;
    std::uint16_t error;
  } cases[] = {
      {dosPath(L"NONE.COM"), OpenMode::Read, 2},
      {dosPath(L"NONE.COM"), OpenMode::Write, 2},
      {dosPath(L"NODIR\\TL.COM"), OpenMode::Read, 2},
      {dosPath(L"TL.COM\\TL.COM"), OpenMode::Read, 2},
      {"Q:\\TL.COM", OpenMode::Read, 2},
      {dosPath(L"SUB.COM"), OpenMode::Read, 13},
      {dosPath(L"LOCKED.COM"), OpenMode::Read, 13},
      {dosPath(L"LOCKED.COM"), OpenMode::Write, 13},
      {dosPath(L"NUL"), OpenMode::Read, 13},
  };
  // Copied to a vector since the read-only case is added only where the system enforces the
  // attribute.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Wine run by root keeps the attribute but cannot enforce it.
  HANDLE probe =
      CreateFileW(readOnly.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    all.push_back({dosPath(L"RO.COM"), OpenMode::Write, 13});
  } else {
    CloseHandle(probe);
  }
  for (const Case& c : all) {
    OpenResult r = dos_.open(c.path, c.mode);
    EXPECT_EQ(r.error, c.error) << c.path;
    // An open that succeeds against expectation must not keep its file busy for later cases.
    if (r.error == 0) (void)dos_.close(r.handle);
  }
  EXPECT_FALSE(dos_.canOpenForWriting(dosPath(L"LOCKED.COM")));
  EXPECT_FALSE(dos_.canOpenForWriting(dosPath(L"SUB.COM")));
  EXPECT_FALSE(dos_.canOpenForWriting(dosPath(L"NONE.COM")));
  EXPECT_TRUE(dos_.canOpenForWriting(dosPath(L"TL.COM")));
  // Must come after the checks above that need the lock, and before `TearDown` deletes the file.
  CloseHandle(holder);
  EXPECT_FALSE(exists(path(L"NONE.COM"))) << "opening for writing creates nothing";
  OpenResult r = dos_.open(dosPath(L"RO.COM"), OpenMode::Read);
  EXPECT_EQ(r.error, 0) << "a read-only file is still read";
  (void)dos_.close(r.handle);
}

TEST_F(WindowsDir, CurrentDirectoriesOfTheDrivesInDosSpelling) {
  std::wstring games = mkdir(L"My Games");
  std::wstring tlv = mkdir(L"My Games\\tlv");
  write(L"My Games\\tlv\\TL.COM", kBytes);
  wchar_t saved[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  // The current directory belongs to the whole process, so it is changed only for the two queries
  // and put back before any assertion can leave the test. It could not be removed while in use,
  // either.
  ASSERT_TRUE(SetCurrentDirectoryW(tlv.c_str()));
  std::uint8_t drive = dos_.currentDrive();
  auto directory = dos_.currentDirectory(drive);
  SetCurrentDirectoryW(saved);

  // Setting bit 0x20 makes the letter small: for C: this is 'c' - 'a' + 1 = 3, as DOS counts
  // drives from 1.
  EXPECT_EQ(drive, (dir_[0] | 0x20) - L'a' + 1);
  ASSERT_TRUE(directory);
  // A space would mean that the long name came through in place of the short one.
  EXPECT_EQ(directory->find(' '), std::string::npos) << *directory;
  EXPECT_EQ(directory->substr(directory->size() - 4), "\\TLV") << *directory;
  // The spelling names the same directory.
  std::string dosPath = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + *directory +
                        "\\..\\TLV\\.\\TL.COM";
  // The path goes up from TLV and down again, so both dot forms must resolve against the short
  // spelling.
  OpenResult r = dos_.open(dosPath, OpenMode::Read);
  EXPECT_EQ(r.error, 0) << dosPath;
  (void)dos_.close(r.handle);

  EXPECT_EQ(dos_.currentDirectory(0), std::nullopt);
  EXPECT_EQ(dos_.currentDirectory(27), std::nullopt);
  DWORD drives = GetLogicalDrives();
  for (std::uint8_t d = 1; d <= 26; ++d) {
    // Bit 0 is A:, hence d - 1. The first absent drive is enough; with all 26 present nothing is
    // checked.
    if (!(drives & (1u << (d - 1)))) {
      EXPECT_EQ(dos_.currentDirectory(d), std::nullopt) << "drive " << int(d) << " is not there";
      break;
    }
  }
}

TEST_F(WindowsDir, WindowsPathsInTheirDosFormAndFilesByIdentity) {
  mkdir(L"My Games");
  mkdir(L"My Games\\tlv");
  std::wstring file = write(L"My Games\\tlv\\TL.COM", kBytes);
  write(L"My Games\\tlv\\OTHER.COM", kBytes);

  auto directory = dos_.hostPath(dosOf(path(L"My Games\\tlv")));
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory->directory);
  EXPECT_EQ(directory->dosPath.find(' '), std::string::npos) << directory->dosPath;
  EXPECT_EQ(directory->dosPath.substr(directory->dosPath.size() - 4), "\\TLV");
  std::string slashed = dosOf(path(L"My Games/tlv/tl.com"));
  auto target = dos_.hostPath(slashed);
  ASSERT_TRUE(target) << slashed;
  EXPECT_FALSE(target->directory);
  EXPECT_EQ(target->dosPath, directory->dosPath + "\\TL.COM");
  EXPECT_EQ(dos_.hostPath(dosOf(path(L"My Games\\none")))->dosPath,
            directory->dosPath.substr(0, directory->dosPath.size() - 4) + "\\NONE");
  EXPECT_EQ(dos_.hostPath(""), std::nullopt);

  // The long name and the DOS form reach one file; another file is another identity.
  OpenResult byLong = dos_.open(dosOf(file), OpenMode::Read);
  OpenResult byDos = dos_.open(target->dosPath, OpenMode::Write);
  OpenResult other = dos_.open(directory->dosPath + "\\OTHER.COM", OpenMode::Read);
  ASSERT_EQ(byLong.error, 0);
  ASSERT_EQ(byDos.error, 0);
  ASSERT_EQ(other.error, 0);
  EXPECT_EQ(byLong.identity, byDos.identity);
  EXPECT_FALSE(byLong.identity == other.identity);
  EXPECT_EQ(dos_.flush(byDos.handle), 0);
  EXPECT_EQ(dos_.flush(byLong.handle), 0) << "nothing to flush on a read handle";
  EXPECT_EQ(dos_.flush(99), 6);
  for (const OpenResult& r : {byLong, byDos, other}) EXPECT_EQ(dos_.close(r.handle), 0);
}

// With a TL.COM in the directory above, a mistyped path is not found and names what was typed;
// it never reaches that TL.COM as DOS's reading of '/' and blanks as separators would.
TEST_F(WindowsDir, AMistypedPathIsNotFoundAndNeverReachesAnotherFile) {
  std::vector<std::uint8_t> sample = *sample::buildSampleFile("3.00");
  write(L"TL.COM", sample);
  mkdir(L"Games");
  mkdir(L"Games\\TLV");
  write(L"Games\\TLV\\TL.COM", sample);
  mkdir(L"My Games");
  mkdir(L"My Games\\TLV");
  write(L"My Games\\TLV\\TL.COM", sample);
  std::string dir = dosOf(dir_);
  std::string slashed = dir;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // The directory as DOS spells it, which the DOS forms below are typed in.
  std::string base = dos_.hostPath(dir)->dosPath;
  std::string above = base + "\\TL.COM";
  // Its short name, which Windows or the alias rule gives it.
  std::string myGames = dos_.hostPath(dosOf(path(L"My Games")))->dosPath.substr(base.size());
  struct Case {
    std::string typed;
    std::int16_t status;
    std::string tail;  // of the path opened, below the directory
  };
  const std::vector<Case> cases = {
      {slashed + "/Gmaes/TLV", 2, "\\GMAES\\TLV\\TL.COM"},
      {slashed + "/Games/TLVX", 2, "\\GAMES\\TLVX\\TL.COM"},
      {slashed + "/My Gmaes/TLV", 2, "\\MYGMAE~1\\TLV\\TL.COM"},
      {dir + "\\My Gmaes\\TLV", 2, "\\MYGMAE~1\\TLV\\TL.COM"},
      {base + "\\Gmaes\\TLV", 2, "\\GMAES\\TLV\\TL.COM"},
      {slashed + "/Gmaes/TLV/tl.com", 2, "\\GMAES\\TLV\\TL.COM"},
      {slashed + "/Games/TLV", 0, "\\GAMES\\TLV\\TL.COM"},
      {base + "\\GAMES\\TLV /X", 0, "\\GAMES\\TLV\\TL.COM"},
      {dir + "\\My Games\\TLV", 0, myGames + "\\TLV\\TL.COM"},
  };
  for (const Case& c : cases) {
    TargetFile target(dos_);
    EXPECT_EQ(target.locate(c.typed), c.status == 0) << c.typed;
    EXPECT_EQ(target.exitStatus, c.status) << c.typed;
    EXPECT_EQ(target.targetPath, base + c.tail) << c.typed;
    EXPECT_NE(target.targetPath, above) << c.typed;
  }
}

// A settings file is written new, or replaced whole through a file beside it that is gone after.
TEST_F(WindowsDir, SettingsFilesAreWrittenNewOrReplacedWhole) {
  std::wstring old = write(L"old.toml", {'o', 'l', 'd'});
  std::string whyNot;
  EXPECT_FALSE(host::writeTextFile(dosPath(L"old.toml"), "new", false, whyNot));
  EXPECT_EQ(whyNot, "it exists (--force replaces it)");
  EXPECT_EQ(contents(old), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  ASSERT_TRUE(host::writeTextFile(dosPath(L"old.toml"), "new", true, whyNot)) << whyNot;
  EXPECT_EQ(contents(old), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  files_.push_back(path(L"fresh.toml"));
  ASSERT_TRUE(host::writeTextFile(dosPath(L"fresh.toml"), "x", true, whyNot)) << whyNot;
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileW(path(L"*").c_str(), &found);
  int names = 0;
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != L'.') ++names;
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
  }
  EXPECT_EQ(names, 2);
}

// --force through a symbolic link replaces the file it names and keeps the link; a link to a
// missing file is refused, and nothing is made or removed.
TEST_F(WindowsDir, ALinkIsWrittenThroughAndNeverReplaced) {
  std::wstring real = write(L"real.toml", {'o', 'l', 'd'});
  std::wstring link = path(L"link.toml");
  std::wstring dangling = path(L"dangling.toml");
  // Wine answers success and makes no link that its own calls see.
  if (!CreateSymbolicLinkW(link.c_str(), real.c_str(), 0) ||
      !CreateSymbolicLinkW(dangling.c_str(), path(L"missing.toml").c_str(), 0) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  files_.push_back(link);
  files_.push_back(dangling);
  std::string whyNot;
  ASSERT_TRUE(host::writeTextFile(dosOf(link), "new", true, whyNot)) << whyNot;
  EXPECT_EQ(contents(real), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(host::writeTextFile(dosOf(dangling), "new", true, whyNot));
  EXPECT_EQ(whyNot, "it is a symbolic link to a file that does not exist; name that file instead");
  EXPECT_TRUE(GetFileAttributesW(dangling.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(exists(path(L"missing.toml")));
}

// A floppy image on a Windows drive: its TL.COM read and written in place through the image
// drive, and no byte of the image changed but that file's.
TEST_F(WindowsDir, AFloppyImageIsADriveWrittenOnlyInItsFile) {
  const std::vector<std::uint8_t> program = *sample::buildSampleFile("3.00");
  test::BuiltVolume floppy = test::buildVolume(test::Fat::Fat12, {{"TOLVANE\\TL.COM", program}});
  std::wstring image = write(L"DOS.IMG", floppy.bytes);
  std::string why;
  int status = 0;
  auto images =
      image::ImageDos::mount(dos_, {{dosPath(L"DOS.IMG"), std::nullopt}}, false, why, status);
  ASSERT_TRUE(images) << why;
  OpenResult file = images->open("A:\\TOLVANE\\TL.COM", OpenMode::ReadWrite);
  ASSERT_EQ(file.error, 0);
  std::vector<std::uint8_t> header(7);
  images->seek(file.handle, 0);
  EXPECT_EQ(images->read(file.handle, header).count, 7u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), program.begin()));
  const std::vector<std::uint8_t> block = {0x1B, 0x21};
  images->seek(file.handle, 0x6285);
  EXPECT_EQ(images->write(file.handle, block).count, 2u);
  EXPECT_EQ(images->close(file.handle), 0);

  HANDLE h = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  std::vector<std::uint8_t> after(floppy.bytes.size() + 1);
  DWORD done = 0;
  ReadFile(h, after.data(), static_cast<DWORD>(after.size()), &done, nullptr);
  CloseHandle(h);
  after.resize(done);
  std::vector<std::uint8_t> expected = floppy.bytes;
  std::uint64_t at = floppy.clusterStart(floppy.placed.at("TOLVANE\\TL.COM").firstCluster);
  expected[at + 0x6285] = 0x1B;
  expected[at + 0x6286] = 0x21;
  EXPECT_EQ(after, expected);
}

// Another program that has the image open for writing, as a running emulator has, keeps it
// from being mounted for writing; read only, it is mounted, and a save is refused.
TEST_F(WindowsDir, AnImageAnotherProgramWritesIsOnlyRead) {
  test::BuiltVolume floppy =
      test::buildVolume(test::Fat::Fat12, {{"TOLVANE\\TL.COM", *sample::buildSampleFile("3.00")}});
  std::wstring image = write(L"DOS.IMG", floppy.bytes);
  HANDLE emulator =
      CreateFileW(image.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(emulator, INVALID_HANDLE_VALUE);
  std::string why;
  int status = 0;
  std::vector<image::ImageRequest> requests = {{dosPath(L"DOS.IMG"), std::nullopt}};
  EXPECT_FALSE(image::ImageDos::mount(dos_, requests, false, why, status));
  EXPECT_EQ(status, 13);
  EXPECT_NE(why.find("is in use by another program"), std::string::npos) << why;
  auto readOnly = image::ImageDos::mount(dos_, requests, true, why, status);
  ASSERT_TRUE(readOnly) << why;
  EXPECT_EQ(readOnly->open("A:\\TOLVANE\\TL.COM", OpenMode::ReadWrite).error, 13);
  CloseHandle(emulator);
  auto writable = image::ImageDos::mount(dos_, requests, false, why, status);
  EXPECT_TRUE(writable) << "with the emulator gone: " << why;
}

}  // namespace
}  // namespace dz::win32
