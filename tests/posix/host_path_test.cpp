#include "platform/posix/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/host_dos.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

class Bridge : public ::testing::Test {
 protected:
  Bridge() { dir_.mkdir("My Games/tlv"); }
  std::string dosOf(const std::string& tail) const {
    return "Z:\\" + dosSpellingOf(dir_.path()) + "\\" + tail;
  }
  test::TempDir dir_;
};

TEST_F(Bridge, AbsoluteHostDirectory) {
  EXPECT_EQ(bridgeHostDirectory(dir_ / "My Games/tlv"), dosOf("MYGAME~1\\TLV\\"));
  EXPECT_EQ(bridgeHostDirectory(dir_ / "My Games/tlv/"), dosOf("MYGAME~1\\TLV\\"));
}

TEST_F(Bridge, RelativeHostDirectory) {
  test::WorkingDirectory in(dir_.path(), dir_.path());
  EXPECT_EQ(bridgeHostDirectory("My Games/tlv"), dosOf("MYGAME~1\\TLV\\"));
  EXPECT_EQ(bridgeHostDirectory("./My Games"), dosOf("MYGAME~1\\"));
  EXPECT_EQ(bridgeHostDirectory("My Games/tlv/.."), dosOf("MYGAME~1\\"));
  // Without a '/', a name keeps its DOS meaning.
  EXPECT_EQ(bridgeHostDirectory("My Games"), std::nullopt);
}

TEST_F(Bridge, OnlyExistingDirectories) {
  dir_.write("My Games/TL.COM", {0xE9});
  EXPECT_EQ(bridgeHostDirectory(dir_ / "My Games/TL.COM"), std::nullopt);
  EXPECT_EQ(bridgeHostDirectory(dir_ / "nowhere"), std::nullopt);
}

TEST_F(Bridge, DotDotAfterASymbolicLinkIsTakenPhysically) {
  dir_.mkdir("a/b");
  dir_.mkdir("a/c");
  std::filesystem::create_directory_symlink(dir_ / "a/b", dir_ / "link");
  // The text would say DIR/c, which does not exist; the directory meant is DIR/a/c.
  EXPECT_EQ(bridgeHostDirectory(dir_ / "link/../c"), dosOf("A\\C\\"));
}

}  // namespace
}  // namespace dz::posix
