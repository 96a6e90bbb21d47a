#include "platform/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "syscall_fault.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

// A settings text cut short would still import what it holds: the file it was to become must
// not stay behind, and a file that --force replaces stays as it was.
TEST(TextFiles, AWriteThatFailsLeavesNoNewFileBehindAndTheOldOneWhole) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool exists;
    bool replace;
  };
  for (Case c : {Case{"new.toml", false, false}, Case{"forced.toml", false, true},
                 Case{"old.toml", true, true}}) {
    std::string path = dir / c.name;
    if (c.exists) dir.write(c.name, {'o', 'l', 'd'});
    std::optional<int> status = test::withFaults({{SYS_write, ENOSPC}}, [&] {
      std::string whyNot;
      bool written = host::writeTextFile(path, "[macros]\nCtrl-F1 = \"x\"\n", c.replace, whyNot);
      return written ? 1 : whyNot == "No space left on device" ? 0 : 2;
    });
    if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(*status, 0) << path;
    EXPECT_EQ(std::filesystem::exists(path), c.exists) << path;
    if (c.exists) {
      EXPECT_EQ(test::readHostFile(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.exists ? 1 : 0)
        << "a file left beside " << path;
  }
}

// Replaced, a file keeps its permissions, and a symbolic link keeps naming it.
TEST(TextFiles, AReplacedFileKeepsItsModeAndItsLinks) {
  test::TempDir dir;
  dir.write("settings.toml", {'o', 'l', 'd'});
  std::filesystem::permissions(dir / "settings.toml", std::filesystem::perms(0600));
  std::filesystem::create_symlink(dir / "settings.toml", dir / "link.toml");
  std::string whyNot;
  ASSERT_TRUE(host::writeTextFile(dir / "link.toml", "new", true, whyNot)) << whyNot;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.toml"));
  EXPECT_EQ(test::readHostFile(dir / "settings.toml"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(std::filesystem::status(dir / "settings.toml").permissions(),
            std::filesystem::perms(0600));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Replaced by root, a file stays its owner's; replaced by a user who may not give it back, it
// is written and the message says what could not be kept.
TEST(TextFiles, AReplacedFileKeepsItsOwnerOrSaysItCannot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  test::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::string theirs = dir.write("theirs.toml", {'o', 'l', 'd'});
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  std::string whyNot;
  ASSERT_TRUE(host::writeTextFile(theirs, "new", true, whyNot)) << whyNot;
  EXPECT_EQ(whyNot, "");
  struct stat st {};
  ASSERT_EQ(stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);

  std::string roots = dir.write("roots.toml", {'o', 'l', 'd'});
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string note;
    bool written = host::writeTextFile(roots, "new", true, note);
    _exit(!written ? 1 : note == "written, but its owner and group could not be kept" ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::readHostFile(roots), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

// A link is never replaced nor removed: one to a missing file is refused, and nothing is made
// where it points.
TEST(TextFiles, ADanglingLinkIsRefusedAndStays) {
  test::TempDir dir;
  std::filesystem::create_symlink(dir / "missing.toml", dir / "link.toml");
  for (bool replace : {false, true}) {
    std::string whyNot;
    EXPECT_FALSE(host::writeTextFile(dir / "link.toml", "new", replace, whyNot));
    EXPECT_EQ(whyNot, "it is a symbolic link to a file that does not exist; name that file instead")
        << replace;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.toml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.toml"));
  }
}

// Without --force a file that is there is refused with what --force would do with it.
TEST(TextFiles, TheRefusalWithoutForceSaysWhatForceWouldDo) {
  test::TempDir dir;
  dir.write("old.toml", {'o', 'l', 'd'});
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string whyNot;
  };
  for (const Case& c : {Case{dir / "old.toml", "it exists (--force replaces it)"},
                        Case{dir / "folder", std::strerror(EISDIR)},
                        Case{dir / "fifo", "it exists (--force writes into it)"},
                        Case{"/dev/null", "it exists (--force writes into it)"}}) {
    std::string whyNot;
    EXPECT_FALSE(host::writeTextFile(c.path, "new", false, whyNot)) << c.path;
    EXPECT_EQ(whyNot, c.whyNot) << c.path;
  }
  EXPECT_EQ(test::readHostFile(dir / "old.toml"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// A FIFO is written as it is; without a reader it is refused at once, not waited on.
TEST(TextFiles, AFifoWithoutAReaderIsRefusedAtOnce) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string whyNot;
  EXPECT_FALSE(host::writeTextFile(dir / "fifo", "new", true, whyNot));
  EXPECT_EQ(whyNot, "nothing reads from it");
}

// Beyond the file-size limit the write fails and is reported; the process is not ended by
// SIGXFSZ, and no cut text or temporary file is left.
TEST(TextFiles, TheFileSizeLimitIsAFailureThatLeavesNothing) {
  test::TempDir dir;
  dir.write("old.toml", {'o', 'l', 'd'});
  for (const char* name : {"new.toml", "old.toml"}) {
    pid_t child = fork();
    if (child == 0) {
      rlimit small{16, 16};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
      std::string whyNot;
      bool written = host::writeTextFile(dir / name, std::string(100, 'x'), true, whyNot);
      _exit(written ? 1 : whyNot == std::strerror(EFBIG) ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << status;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "new.toml"));
  EXPECT_EQ(test::readHostFile(dir / "old.toml"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A SIGTERM that comes while the text is being written waits until it is written whole, and
// ends the process then. The reader lets the pipe fill, so that the writer is seen to be in
// the middle of its text when the signal is sent.
TEST(TextFiles, ASignalDuringTheWriteWaitsUntilTheTextIsWhole) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  const std::string text(static_cast<std::size_t>(capacity) * 4, 't');
  pid_t child = fork();
  if (child == 0) {
    std::string whyNot;
    bool written = host::writeTextFile(dir / "fifo", text, true, whyNot);
    _exit(written ? 0 : 1);
  }
  int queued = 0;
  while (queued < capacity && waitpid(child, nullptr, WNOHANG) == 0) {
    ioctl(reader, FIONREAD, &queued);
    sched_yield();
  }
  ASSERT_EQ(queued, capacity) << "the writer ended before the pipe was full";
  kill(child, SIGTERM);
  fcntl(reader, F_SETFL, 0);
  std::string read;
  char chunk[4096];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
    read.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(reader);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(read.size(), text.size());
}

}  // namespace
}  // namespace dz::posix
