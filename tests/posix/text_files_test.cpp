#include "platform/host.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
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

}  // namespace
}  // namespace dz::posix
