#include "platform/posix/text_files.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>

#include "syscall_fault.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

// A settings text cut short would still import what it holds: the file it was to become must
// not stay behind. A file that --force replaces is the user's to lose.
TEST(TextFiles, AWriteThatFailsLeavesNoNewFileBehind) {
  test::TempDir dir;
  for (bool replace : {false, true}) {
    std::string path = dir / (replace ? "old.toml" : "new.toml");
    if (replace) dir.write("old.toml", {'o', 'l', 'd'});
    std::optional<int> status = test::withFaults({{SYS_write, ENOSPC}}, [&] {
      std::string whyNot;
      bool written = writeTextFile(path, "[macros]\nCtrl-F1 = \"x\"\n", replace, whyNot);
      return written ? 1 : whyNot == "No space left on device" ? 0 : 2;
    });
    if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(*status, 0) << path;
    EXPECT_EQ(std::filesystem::exists(path), replace) << path;
  }
}

}  // namespace
}  // namespace dz::posix
