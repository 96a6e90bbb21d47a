#include "platform/posix/host_dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <numeric>

#include "temp_dir.h"

namespace dz::posix {
namespace {

using test::readHostFile;
using test::TempDir;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

class HostFiles : public ::testing::Test {
 protected:
  // The DOS path of a name in the temporary directory.
  std::string dosPath(const std::string& tail) const {
    return "Z:\\" + dosSpellingOf(dir_.path()) + "\\" + tail;
  }
  std::uint16_t openError(const std::string& tail, OpenMode mode) {
    OpenResult r = dos_.open(dosPath(tail), mode);
    if (r.error == dos_error::kNone) {
      EXPECT_EQ(dos_.close(r.handle), dos_error::kNone);
    }
    return r.error;
  }

  TempDir dir_;
  HostDos dos_;
};

TEST_F(HostFiles, LowerCaseNameIsFoundInUpperCase) {
  dir_.write("tl.com", pattern(16));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> header(7);
  dos_.seek(file.handle, 2);
  TransferResult moved = dos_.read(file.handle, header);
  EXPECT_EQ(moved.count, 7u);
  std::vector<std::uint8_t> whole = pattern(16);
  EXPECT_EQ(header, std::vector<std::uint8_t>(whole.begin() + 2, whole.begin() + 9));
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
}

TEST_F(HostFiles, DirectoryWithABlankIsReachedByItsAlias) {
  dir_.mkdir("My Games");
  dir_.write("My Games/TL.COM", pattern(8));
  EXPECT_EQ(openError("MYGAME~1\\TL.COM", OpenMode::Read), dos_error::kNone);
  EXPECT_EQ(openError("mygame~1\\tl.com", OpenMode::Read), dos_error::kNone);
}

TEST_F(HostFiles, DotsAreResolvedOnTheDosText) {
  dir_.mkdir("SUB");
  dir_.write("TL.COM", pattern(8));
  EXPECT_EQ(openError("SUB\\..\\.\\TL.COM", OpenMode::Read), dos_error::kNone);
  std::string climbing = "Z:\\..\\..\\" + dosSpellingOf(dir_.path()) + "\\TL.COM";
  OpenResult r = dos_.open(climbing, OpenMode::Read);
  EXPECT_EQ(r.error, dos_error::kNone);
  (void)dos_.close(r.handle);
}

TEST_F(HostFiles, ErrorNumbers) {
  dir_.mkdir("TL.COM");
  dir_.write("FILE", pattern(8));
  struct Case {
    std::string path;
    std::uint16_t error;
  };
  for (const Case& c : std::vector<Case>{
           {"TL.COM", dos_error::kAccessDenied},  // a directory is not a file
           {"MISSING.COM", dos_error::kNotFound},
           {"NODIR\\TL.COM", dos_error::kNotFound},
           {"FILE\\TL.COM", dos_error::kNotFound},  // a file in the middle of the path
       }) {
    EXPECT_EQ(openError(c.path, OpenMode::Read), c.error) << c.path;
    EXPECT_EQ(openError(c.path, OpenMode::Write), c.error) << c.path;
  }
}

TEST(HostErrors, NamedFailuresGetTheNumbersTheProgramKnows) {
  struct Case {
    int hostErrno;
    std::uint16_t error;
  };
  for (const Case& c : std::vector<Case>{
           {ENOENT, dos_error::kNotFound},
           {ENOTDIR, dos_error::kNotFound},
           {ENAMETOOLONG, dos_error::kNotFound},
           {ELOOP, dos_error::kNotFound},
           {EACCES, dos_error::kAccessDenied},
           {EPERM, dos_error::kAccessDenied},
           {EROFS, dos_error::kAccessDenied},
           {EISDIR, dos_error::kAccessDenied},
           {ETXTBSY, dos_error::kAccessDenied},
           {EBUSY, dos_error::kAccessDenied},
           {EMFILE, dos_error::kTooManyOpen},
           {ENFILE, dos_error::kTooManyOpen},
       }) {
    EXPECT_EQ(dosErrorOf(c.hostErrno), c.error) << std::strerror(c.hostErrno);
  }
}

TEST(HostErrors, UnexpectedNumbersNeverPassForTheProgramsOwnStatuses) {
  EXPECT_EQ(dosErrorOf(EIO), EIO);
  EXPECT_EQ(dosErrorOf(100), 255);
  EXPECT_EQ(dosErrorOf(101), 255);
  EXPECT_EQ(dosErrorOf(300), 255);
}

TEST_F(HostFiles, OtherDrivesDoNotExist) {
  dir_.write("TL.COM", pattern(8));
  std::string onC = dosPath("TL.COM");
  onC[0] = 'C';
  EXPECT_EQ(dos_.open(onC, OpenMode::Read).error, dos_error::kNotFound);
  for (std::uint8_t drive : std::initializer_list<std::uint8_t>{0, 1, 3, 25, 27}) {
    EXPECT_EQ(dos_.currentDirectory(drive), std::nullopt) << int(drive);
  }
  EXPECT_NE(dos_.currentDirectory(26), std::nullopt);
  EXPECT_EQ(dos_.currentDrive(), 26);
}

TEST_F(HostFiles, FifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((dir_ / "TL.COM").c_str(), 0644), 0);
  EXPECT_EQ(openError("TL.COM", OpenMode::Read), dos_error::kAccessDenied);
  EXPECT_EQ(openError("TL.COM", OpenMode::Write), dos_error::kAccessDenied);
}

TEST_F(HostFiles, WriteChangesExactlyTheBytesOfTheBlock) {
  std::string host = dir_.write("TL.COM", pattern(1000));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Write);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> block(10, 0xEE);
  dos_.seek(file.handle, 100);
  EXPECT_EQ(dos_.write(file.handle, block).count, 10u);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);

  std::vector<std::uint8_t> expected = pattern(1000);
  std::fill(expected.begin() + 100, expected.begin() + 110, 0xEE);
  EXPECT_EQ(readHostFile(host), expected);
}

TEST_F(HostFiles, WriteReachingPastTheEndMovesNothing) {
  std::string host = dir_.write("TL.COM", pattern(100));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Write);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> block(16, 0xEE);
  dos_.seek(file.handle, 90);
  EXPECT_EQ(dos_.write(file.handle, block).count, 0u);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
  EXPECT_EQ(readHostFile(host), pattern(100));
}

TEST_F(HostFiles, WriteNeverCreates) {
  EXPECT_EQ(openError("TL.COM", OpenMode::Write), dos_error::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TL.COM"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tl.com"));
}

TEST_F(HostFiles, ReadPastTheEndIsShort) {
  dir_.write("TL.COM", pattern(5));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> header(7);
  EXPECT_EQ(dos_.read(file.handle, header).count, 5u);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
}

TEST_F(HostFiles, HandlesOnlyDoWhatTheyWereOpenedFor) {
  dir_.write("TL.COM", pattern(8));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> block(4, 0);
  EXPECT_NE(dos_.write(file.handle, block).error, dos_error::kNone);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
  EXPECT_NE(dos_.close(file.handle), dos_error::kNone);
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), pattern(8));
}

TEST_F(HostFiles, NewFilesAreSeenAtOnce) {
  dir_.write("tl.com", pattern(8));
  EXPECT_EQ(openError("TL~1.COM", OpenMode::Read), dos_error::kNotFound);
  // An upper-case TL.COM takes the name over, and the lower-case one moves to an alias.
  dir_.write("TL.COM", std::vector<std::uint8_t>(3, 0x41));
  OpenResult file = dos_.open(dosPath("TL~1.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> bytes(8);
  EXPECT_EQ(dos_.read(file.handle, bytes).count, 8u);
  EXPECT_EQ(bytes, pattern(8));
  (void)dos_.close(file.handle);
}

// Permission bits do not stop root, so the check runs in a child that has given root up.
std::uint16_t openAsNobody(HostDos& dos, const std::string& path, OpenMode mode) {
  if (geteuid() != 0) return dos.open(path, mode).error;
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(dos.open(path, mode).error);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<std::uint16_t>(WIFEXITED(status) ? WEXITSTATUS(status) : 254);
}

TEST_F(HostFiles, ReadOnlyFileReadsButRefusesWriting) {
  std::string host = dir_.write("TL.COM", pattern(8));
  chmod(host.c_str(), 0444);
  EXPECT_EQ(openAsNobody(dos_, dosPath("TL.COM"), OpenMode::Read), dos_error::kNone);
  EXPECT_EQ(openAsNobody(dos_, dosPath("TL.COM"), OpenMode::Write), dos_error::kAccessDenied);
}

TEST(HostWorkingDirectory, KeepsTheSymbolicLinkThatPwdNames) {
  TempDir dir;
  dir.mkdir("Real Place");
  std::filesystem::create_directory_symlink(dir / "Real Place", dir / "link");
  {
    test::WorkingDirectory in(dir / "link", dir / "link");
    EXPECT_EQ(hostWorkingDirectory(), dir / "link");
    EXPECT_EQ(HostDos().currentDirectory(26), dosSpellingOf(dir.path()) + "\\LINK");
  }
  {
    // A PWD that names some other directory is not believed.
    test::WorkingDirectory in(dir / "link", dir.path());
    EXPECT_EQ(HostDos().currentDirectory(26), dosSpellingOf(dir.path()) + "\\REALPL~1");
  }
}

TEST(DosSpelling, OfHostPaths) {
  EXPECT_EQ(dosSpellingOf("/"), "");
  TempDir dir;
  dir.mkdir("My Games/tlv");
  EXPECT_EQ(dosSpellingOf(dir / "My Games/tlv"), dosSpellingOf(dir.path()) + "\\MYGAME~1\\TLV");
  EXPECT_EQ(hostPathOf("Z:\\" + dosSpellingOf(dir.path()) + "\\MYGAME~1\\TLV"),
            dir / "My Games/tlv");
  EXPECT_EQ(hostPathOf("Z:\\"), "/");
}

}  // namespace
}  // namespace dz::posix
