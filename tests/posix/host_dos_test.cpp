#include "platform/posix/host_dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

#include "syscall_fault.h"
#include "target/target_file.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

using test::readHostFile;
using test::TempDir;

// Neighbouring bytes differ and values repeat only after 256 bytes (3, 10, 17 and so on), so data
// read from or written to a wrong offset is noticed.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// Every test gets its own directory and its own HostDos. Members are destroyed in reverse order,
// so dos_ goes before the directory that it works in.
class HostFiles : public ::testing::Test {
 protected:
  // The DOS path of a name in the temporary directory.
  std::string dosPath(const std::string& tail) const {
    // Drive Z: is the root of the host's file system. The tail is appended as it stands, so it
    // must already be in DOS form, with backslashes and aliases.
    return "Z:\\" + dosSpellingOf(dir_.path()) + "\\" + tail;
  }
  // Reports just the error of an open. A handle that was obtained is closed at once, so tests can
  // call this repeatedly without using handles up.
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

// A listing kept for a directory that has not changed is the directory's; one that changes
// is listed again, so that a name added after the first listing is found.
TEST_F(HostFiles, KeptListingsNeverMissANewName) {
  DirectoryListings listings;
  // The second round can be answered from the kept listing and must still equal a fresh one.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(listings.list("/usr"), listDirectory("/usr"));
  dir_.write("a.txt", pattern(1));
  // Directory listings come in no fixed order, hence the sorting before they are compared. The
  // optional is used unchecked, so the directory must be one that can be listed.
  auto sorted = [](std::optional<std::vector<std::string>> names) {
    std::sort(names->begin(), names->end());
    return *names;
  };
  EXPECT_EQ(sorted(listings.list(dir_.path())), (std::vector<std::string>{"a.txt"}));
  dir_.write("b.txt", pattern(1));
  EXPECT_EQ(sorted(listings.list(dir_.path())), (std::vector<std::string>{"a.txt", "b.txt"}));
  OpenResult added = dos_.open(dosPath("B.TXT"), OpenMode::Read);
  ASSERT_EQ(added.error, dos_error::kNone);
  EXPECT_EQ(dos_.close(added.handle), dos_error::kNone);
}

TEST_F(HostFiles, LowerCaseNameIsFoundInUpperCase) {
  dir_.write("tl.com", pattern(16));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> header(7);
  // Seven bytes from offset 2 are bytes 2 to 8 of the pattern. Starting away from 0 shows that the
  // seek takes effect.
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
  // The alias is formed from the upper-case name without its blank, cut to six letters and
  // followed by "~1": "My Games" becomes MYGAME~1. The second call shows that letter case in the
  // DOS path does not matter.
  EXPECT_EQ(openError("MYGAME~1\\TL.COM", OpenMode::Read), dos_error::kNone);
  EXPECT_EQ(openError("mygame~1\\tl.com", OpenMode::Read), dos_error::kNone);
}

TEST_F(HostFiles, DotsAreResolvedOnTheDosText) {
  dir_.mkdir("SUB");
  dir_.write("TL.COM", pattern(8));
  EXPECT_EQ(openError("SUB\\..\\.\\TL.COM", OpenMode::Read), dos_error::kNone);
  // Climbing above the root stays at the root, so the surplus ".." steps at the front have no
  // effect.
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
  // A missing directory and a file used as a directory both count as "not found", like a missing
  // file. Reading and writing must agree on the number in every case.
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

// A loop of symbolic links, as a file can provoke it.
TEST_F(HostFiles, ALoopOfSymbolicLinksIsNotFound) {
  std::filesystem::create_symlink("TL.COM", dir_ / "TL.COM");
  EXPECT_EQ(openError("TL.COM", OpenMode::Read), dos_error::kNotFound);
  EXPECT_EQ(openError("TL.COM", OpenMode::ReadWrite), dos_error::kNotFound);
}

// What no file here can provoke (a read-only mount, an immutable file, no descriptor left, a
// failing disk) comes from the open call itself failing. Unexpected numbers
// stay as they are, but never pass for the program's own statuses.
TEST_F(HostFiles, FailedOpensGiveTheNumbersTheProgramKnows) {
  dir_.write("TL.COM", pattern(8));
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
           {ENXIO, dos_error::kAccessDenied},
           {EMFILE, dos_error::kTooManyOpen},
           {ENFILE, dos_error::kTooManyOpen},
           {EIO, EIO},
           {100, 255},
           {101, 255},
           {102, 255},
           {300, 255},
       }) {
    // The open of the file only: the directory listings open without O_NOCTTY.
    std::vector<test::SyscallFault> faults = {
        {SYS_openat, c.hostErrno, 2, O_NOCTTY, O_NOCTTY},
    };
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
      std::optional<int> status = test::withFaults(
          faults, [&] { return static_cast<int>(dos_.open(dosPath("TL.COM"), mode).error); });
      if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
      EXPECT_EQ(*status, c.error) << std::strerror(c.hostErrno);
    }
  }
}

TEST_F(HostFiles, OtherDrivesDoNotExist) {
  dir_.write("TL.COM", pattern(8));
  std::string onC = dosPath("TL.COM");
  onC[0] = 'C';
  EXPECT_EQ(dos_.open(onC, OpenMode::Read).error, dos_error::kNotFound);
  // Drives are counted from 1 for A:, which makes Z: number 26. The list takes both neighbours of
  // 26, and 0, which is not accepted as a name for the current drive.
  for (std::uint8_t drive : std::initializer_list<std::uint8_t>{0, 1, 3, 25, 27}) {
    EXPECT_EQ(dos_.currentDirectory(drive), std::nullopt) << int(drive);
  }
  EXPECT_NE(dos_.currentDirectory(26), std::nullopt);
  EXPECT_EQ(dos_.currentDrive(), 26);
}

// A plain open of a FIFO waits until somebody opens the other end. Nobody does so here, so without
// the refusal this test would hang.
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
  // Bytes 100 to 109 change and nothing else. Comparing the whole file also shows that it was
  // neither cut off nor lengthened.
  std::fill(expected.begin() + 100, expected.begin() + 110, 0xEE);
  EXPECT_EQ(readHostFile(host), expected);
}

TEST_F(HostFiles, WriteReachingPastTheEndMovesNothing) {
  std::string host = dir_.write("TL.COM", pattern(100));
  OpenResult file = dos_.open(dosPath("TL.COM"), OpenMode::Write);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> block(16, 0xEE);
  // Sixteen bytes from offset 90 would reach 106 in a file of 100. Even the ten that would fit are
  // not written, because half a block would leave the settings mixed.
  dos_.seek(file.handle, 90);
  EXPECT_EQ(dos_.write(file.handle, block).count, 0u);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
  EXPECT_EQ(readHostFile(host), pattern(100));
}

TEST_F(HostFiles, WriteNeverCreates) {
  EXPECT_EQ(openError("TL.COM", OpenMode::Write), dos_error::kNotFound);
  // Both spellings are looked for, as a file created by mistake could carry either one.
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
  // The error must show up in the result of the write, and the file is compared afterwards to
  // prove that nothing got through.
  EXPECT_NE(dos_.write(file.handle, block).error, dos_error::kNone);
  EXPECT_EQ(dos_.close(file.handle), dos_error::kNone);
  // A handle is dead after its first close, and closing it again is an error.
  EXPECT_NE(dos_.close(file.handle), dos_error::kNone);
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), pattern(8));
}

TEST_F(HostFiles, NewFilesAreSeenAtOnce) {
  dir_.write("tl.com", pattern(8));
  // While tl.com is alone it answers to TL.COM itself, so no alias exists yet.
  EXPECT_EQ(openError("TL~1.COM", OpenMode::Read), dos_error::kNotFound);
  // An upper-case TL.COM takes the name over, and the lower-case one moves to an alias.
  dir_.write("TL.COM", std::vector<std::uint8_t>(3, 0x41));
  OpenResult file = dos_.open(dosPath("TL~1.COM"), OpenMode::Read);
  ASSERT_EQ(file.error, dos_error::kNone);
  std::vector<std::uint8_t> bytes(8);
  // The two files differ in length, 8 bytes against 3, so the count already tells which one the
  // alias opened.
  EXPECT_EQ(dos_.read(file.handle, bytes).count, 8u);
  EXPECT_EQ(bytes, pattern(8));
  (void)dos_.close(file.handle);
}

// Permission bits do not stop root, so the check runs in a child that has given root up.
std::uint16_t openAsNobody(HostDos& dos, const std::string& path, OpenMode mode) {
  // An ordinary user is bound by the permission bits, so no child is needed.
  if (geteuid() != 0) return dos.open(path, mode).error;
  pid_t child = fork();
  if (child == 0) {
    // The group is given up first, because a process that is no longer root may not change it.
    // _exit leaves without running the exit handlers or flushing the buffers that the child copied
    // from the test program.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(dos.open(path, mode).error);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The DOS error travels in the child's exit status, which holds eight bits. 255 means that root
  // could not be given up and 254 that the child did not exit normally, so neither passes for an
  // expected result.
  return static_cast<std::uint16_t>(WIFEXITED(status) ? WEXITSTATUS(status) : 254);
}

// A directory and a missing file must both answer no, just as opening them for writing would fail.
TEST_F(HostFiles, WhetherAFileCouldBeOpenedForWritingIsAskedWithoutOpeningIt) {
  std::string host = dir_.write("TL.COM", pattern(8));
  dir_.mkdir("DIR.COM");
  EXPECT_TRUE(dos_.canOpenForWriting(dosPath("TL.COM")));
  EXPECT_FALSE(dos_.canOpenForWriting(dosPath("DIR.COM")));
  EXPECT_FALSE(dos_.canOpenForWriting(dosPath("NONE.COM")));
  chmod(host.c_str(), 0444);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    // The answer is turned round: 0 means that the read-only file was correctly found not
    // writable, and a failure to give root up gives 255 and so cannot pass.
    _exit(dos_.canOpenForWriting(dosPath("TL.COM")) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readHostFile(host), pattern(8));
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
    // The first argument is the directory to change to and the second the value for PWD. Here they
    // agree, so the name of the link is kept and its DOS form is LINK.
    test::WorkingDirectory in(dir / "link", dir / "link");
    EXPECT_EQ(hostWorkingDirectory(), dir / "link");
    EXPECT_EQ(HostDos().currentDirectory(26), dosSpellingOf(dir.path()) + "\\LINK");
  }
  {
    // A PWD that names some other directory is not believed.
    test::WorkingDirectory in(dir / "link", dir.path());
    // The real path takes the place of the rejected PWD, and "Real Place" gives the alias
    // REALPL~1.
    EXPECT_EQ(HostDos().currentDirectory(26), dosSpellingOf(dir.path()) + "\\REALPL~1");
  }
}

// The spelling has neither a drive nor a leading backslash, so the root is an empty string and
// callers put "Z:\" in front. hostPathOf turns the result back into the host's own names.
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

namespace dz::posix {
namespace {

using test::readHostFile;
using test::SyscallFault;
using test::TempDir;

// A seek that fails must not leave the block to be moved at the previous position.
TEST_F(HostFiles, FailedSeekMovesNothing) {
  std::string host = dir_.write("TL.COM", pattern(1000));
  // Only absolute seeks fail; the write's own look at its position still works.
  std::vector<SyscallFault> faults = {{SYS_lseek, EINVAL, 2, 0xFFFFFFFF, SEEK_SET}};
  for (bool writing : {true, false}) {
    std::optional<int> status = test::withFaults(faults, [&] {
      TargetFile target(dos_);
      target.targetPath = dosPath("TL.COM");
      std::vector<std::uint8_t> block(10, 0xEE);
      if (writing) {
        target.writeBlock(block, 100);
      } else {
        target.readBlock(block, 100);
        if (block != std::vector<std::uint8_t>(10, 0xEE)) return 1;
      }
      return static_cast<int>(target.exitStatus);
    });
    if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(*status, kStatusShortTransfer) << (writing ? "write" : "read");
    EXPECT_EQ(readHostFile(host), pattern(1000));
  }
}

// Closing a handle opened for writing waits for the disk only when something was written
// through it: with every fsync failing, a close after reads alone still succeeds, and a close
// after a write reports the failure.
TEST_F(HostFiles, ACloseWaitsForTheDiskOnlyAfterAWrite) {
  dir_.write("TL.COM", pattern(100));
  std::vector<SyscallFault> faults = {{SYS_fsync, EIO}, {SYS_fdatasync, EIO}};
  for (bool writing : {false, true}) {
    std::optional<int> status = test::withFaults(faults, [&] {
      OpenResult opened = dos_.open(dosPath("TL.COM"), OpenMode::ReadWrite);
      if (opened.error != dos_error::kNone) return 100;
      std::vector<std::uint8_t> bytes(10);
      if (dos_.read(opened.handle, bytes).count != bytes.size()) return 101;
      if (writing) {
        dos_.seek(opened.handle, 0);
        if (dos_.write(opened.handle, bytes).count != bytes.size()) return 102;
      }
      return static_cast<int>(dos_.close(opened.handle));
    });
    if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(*status != dos_error::kNone, writing) << *status;
  }
}

#if defined(__linux__)
// An fstat that fails is no "access denied". The directory is spelled in lower case, since
// a directory cannot be listed either while fstat fails.
TEST(HostFstat, FailureIsReportedAsItself) {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string lower = base;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != base) GTEST_SKIP() << "the temporary directory's path is not in lower case";
  std::string dir = base + "/dzfs" + std::to_string(getpid());
  std::filesystem::create_directory(dir);
  { std::ofstream(dir + "/tl.com") << "12345678"; }
  std::vector<SyscallFault> faults = {
      {SYS_fstat, EIO},
      {SYS_newfstatat, EIO, 3, AT_EMPTY_PATH, AT_EMPTY_PATH},
      {SYS_statx, EIO, 2, AT_EMPTY_PATH, AT_EMPTY_PATH},
  };
  std::string path = "Z:\\" + dosSpellingOf(dir) + "\\TL.COM";
  std::optional<int> status = test::withFaults(faults, [&] {
    HostDos dos;
    return static_cast<int>(dos.open(path, OpenMode::Read).error);
  });
  std::filesystem::remove_all(dir);
  if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
  EXPECT_EQ(*status, EIO);
}
#endif

// Another process changes what TL.COM's path names between start-up's header read and the
// save: the save writes nothing anywhere and says so.
TEST(HostFileIdentity, TheSaveGoesOnlyIntoTheFileIdentified) {
  // what names the case in messages, dosTail is the path that the program uses throughout, and
  // change plays the other process.
  struct Case {
    std::string what;
    std::string identified;  // the host file that the DOS path names at start
    std::string dosTail;
    std::function<void(const TempDir&)> change;
  };
  const std::vector<Case> cases = {
      {"a new directory takes over the alias", "My Games/TL.COM", "MYGAME~1\\TL.COM",
       [](const TempDir& d) {
         // "My Gamea" and "My Games" both shorten to MYGAME, so they compete for MYGAME~1. The
         // case counts on the new directory getting it.
         d.mkdir("My Gamea");
         d.write("My Gamea/TL.COM", pattern(64));
       }},
      {"an upper-case twin takes over the name", "tl.com", "TL.COM",
       [](const TempDir& d) { d.write("TL.COM", pattern(64)); }},
      {"a symbolic link is swapped in", "TL.COM", "TL.COM",
       [](const TempDir& d) {
         d.write("victim", pattern(64));
         std::filesystem::create_symlink(d / "victim", d / "new");
         // Renaming puts the link in place of TL.COM in one step. A save that followed it would
         // write into the victim.
         std::filesystem::rename(d / "new", d / "TL.COM");
       }},
      // The new file may get the inode number that the removed one had.
      {"it is removed and another made under its name", "TL.COM", "TL.COM",
       [](const TempDir& d) {
         std::filesystem::remove(d / "TL.COM");
         // Size and contents equal those of the removed file, so neither can reveal the exchange.
         d.write("TL.COM", pattern(1000));
       }},
      {"a large data file replaces it", "TL.COM", "TL.COM",
       [](const TempDir& d) {
         d.write("data", pattern(1 << 20));
         std::filesystem::rename(d / "data", d / "TL.COM");
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.mkdir("My Games");
    dir.write(c.identified, pattern(1000));
    HostDos dos;
    TargetFile target(dos);
    target.targetPath = "Z:\\" + dosSpellingOf(dir.path()) + "\\" + c.dosTail;
    // Reading the header is what fixes the identity of the file; the later save is held to it.
    target.readBlock(target.blockSpan(kHeaderSize), 0);
    ASSERT_EQ(target.exitStatus, 0) << c.what;

    c.change(dir);
    // The snapshot is taken after the change and before the save, so any difference found later is
    // the save's doing. It covers the whole directory, since a stray write could land in either
    // file.
    std::map<std::string, std::vector<std::uint8_t>> before;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) before[entry.path()] = readHostFile(entry.path());
    }
    std::vector<std::uint8_t> block(10, 0xEE);
    target.writeBlock(block, 100);
    // Unchanged bytes alone are not enough: the refused save must also be reported with its own
    // status.
    EXPECT_EQ(target.exitStatus, kStatusFileReplaced) << c.what;
    for (const auto& [path, bytes] : before) {
      EXPECT_EQ(readHostFile(path), bytes) << c.what << ": " << path;
    }
  }
}

// Where the file system keeps no birth time (here statx is made to give none), the change
// time at open tells a successor that took over the inode number; the program's own saves
// change it too and are no replacement. What it cannot tell: a successor made within the
// same tick of the file system's clock.
TEST(HostFileIdentity, WithoutBirthTimesTheChangeTimeTellsASuccessor) {
  std::vector<SyscallFault> noBirthTime = {{SYS_statx, ENOSYS, 3, 0xFFFFFFFF, STATX_BTIME}};
  std::optional<int> status = test::withFaults(noBirthTime, [] {
    TempDir dir;
    dir.write("TL.COM", pattern(1000));
    HostDos dos;
    TargetFile target(dos);
    target.targetPath = "Z:\\" + dosSpellingOf(dir.path()) + "\\TL.COM";
    target.readBlock(target.blockSpan(kHeaderSize), 0);
    std::vector<std::uint8_t> block(10, 0xEE);
    for (int save = 1; save <= 3; ++save) {
      target.writeBlock(block, 100);
      if (target.exitStatus != 0) return save;
    }
    struct stat before {};
    stat((dir / "TL.COM").c_str(), &before);
    std::filesystem::remove(dir / "TL.COM");
    dir.write("TL.COM", pattern(1000));
    struct stat after {};
    stat((dir / "TL.COM").c_str(), &after);
    target.writeBlock(block, 100);
    if (target.exitStatus != kStatusFileReplaced) return after.st_ino == before.st_ino ? 20 : 21;
    return readHostFile(dir / "TL.COM") == pattern(1000) ? 0 : 30;
  });
  if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
  EXPECT_EQ(*status, 0);
}

// The counterpart to the cases above: new contents and a new modification time must not make the
// program take the file for another one.
TEST(HostFileIdentity, AFileChangedInPlaceIsStillTheSameFile) {
  TempDir dir;
  std::string host = dir.write("TL.COM", pattern(1000));
  HostDos dos;
  TargetFile target(dos);
  target.targetPath = "Z:\\" + dosSpellingOf(dir.path()) + "\\TL.COM";
  target.readBlock(target.blockSpan(kHeaderSize), 0);
  // Rewritten through its own name, without a new file: what an editor saving in place does.
  { std::ofstream(host, std::ios::in | std::ios::out | std::ios::binary).write("xyz", 3); }
  std::vector<std::uint8_t> block(10, 0xEE);
  target.writeBlock(block, 100);
  EXPECT_EQ(target.exitStatus, 0);
  // Both changes must survive, the three foreign bytes at the start and the saved block at 100 to
  // 109. The save therefore writes its own block and does not put back anything read earlier.
  std::vector<std::uint8_t> expected = pattern(1000);
  std::copy_n("xyz", 3, expected.begin());
  std::fill_n(expected.begin() + 100, 10, 0xEE);
  EXPECT_EQ(readHostFile(host), expected);
}

}  // namespace
}  // namespace dz::posix
