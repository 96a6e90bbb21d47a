#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/host_dos.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

using Kind = StartRequest::Kind;

struct Case {
  std::vector<const char*> args;
  Kind kind;
  std::optional<std::string> argument;
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const char* a : c.args) *os << '[' << a << ']';
}

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, OnlyTheFirstArgumentCounts) {
  std::vector<const char*> argv = {"dudazavu"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  StartRequest request = readCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(request.kind, GetParam().kind);
  EXPECT_EQ(request.argument, GetParam().argument);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::ValuesIn(std::vector<Case>{
                             {{}, Kind::Run, std::nullopt},
                             {{"-h"}, Kind::Usage, std::nullopt},
                             {{"--help"}, Kind::Usage, std::nullopt},
                             {{"/?"}, Kind::Usage, std::nullopt},
                             {{"--version"}, Kind::Version, std::nullopt},
                             {{"--keys"}, Kind::KeyTest, std::nullopt},
                             {{"--verbose"}, Kind::Run, "--verbose"},
                             {{"a:"}, Kind::Run, "a:"},
                             {{"..\\x"}, Kind::Run, "..\\x"},
                             {{"/d:\\x"}, Kind::Run, "/d:\\x"},
                             {{"util", "-h"}, Kind::Run, "util"},
                             {{"/"}, Kind::Run, "Z:\\"},
                         }));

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
