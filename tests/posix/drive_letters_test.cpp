// Drive letters in the built program: the user's DOSBox configuration, --drive over it, and a
// configuration that cannot be read, in a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

constexpr const char* kAltX = "\x1bx";

// A home directory whose DOSBox mounts ~/dos as C:, with TOLVANE 3.00 in C:\TOLVANE and
// another TL.COM, of 2.51, in ~/old.
class DriveLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
    dir_.mkdir("dos/TOLVANE");
    dir_.write("dos/TOLVANE/TL.COM", *sample::buildSampleFile("3.00"));
    dir_.mkdir("old");
    dir_.write("old/TL.COM", *sample::buildSampleFile("2.51"));
    config("[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dos\nc:\n");
  }
  void config(const std::string& text) const {
    std::filesystem::create_directories(dir_ / ".dosbox");
    std::ofstream(dir_ / ".dosbox/dosbox-0.74-3.conf") << text;
  }
  Launch launch(std::vector<std::string> args) const {
    Launch l{std::move(args), {{"HOME", dir_.path()}, {"XDG_CONFIG_HOME", dir_ / ".config"}}};
    l.cwd = dir_.path();
    l.findsDrives = true;
    return l;
  }
  static std::string configuring(VtScreen& s) { return s.text(13, 2, 31); }

  TempDir dir_;
};

TEST_F(DriveLetters, OfTheDosboxConfigurationOpenTheFileThatTheUserKnowsByItsLetter) {
  PtySession session(launch({"C:\\TOLVANE"}));
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  VtScreen& s = session.screen();
  EXPECT_EQ(configuring(s), "Configuring: C:\\TOLVANE\\TL.COM ") << s.dump();
  EXPECT_EQ(s.text(4, 18, 14), "4 - Set colors");  // 3.00, the file of ~/dos
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

TEST_F(DriveLetters, ShowAHostPathInsideAMountedFolderByItsLetter) {
  PtySession session(launch({dir_ / "dos/TOLVANE"}));
  ASSERT_TRUE(session.settle());
  EXPECT_EQ(configuring(session.screen()), "Configuring: C:\\TOLVANE\\TL.COM ")
      << session.screen().dump();
}

TEST_F(DriveLetters, OfTheCommandLineWinOverTheConfiguration) {
  PtySession session(launch({"--drive", "C=~/old", "C:\\"}));
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(13, 2, 22), "Configuring: C:\\TL.COM") << s.dump();
  // 2.51 has no colours: the file of ~/old, not of the configuration's ~/dos.
  EXPECT_EQ(s.row(4).find("Set colors"), std::string::npos) << s.dump();
}

TEST_F(DriveLetters, OfABrokenConfigurationAreNoneAndANoteSaysWhy) {
  config("[autoexec]\nmount c \"~/dos\n");
  PtySession session(launch({dir_ / "dos/TOLVANE"}));
  ASSERT_TRUE(session.settle()) << session.screen().dump();
  EXPECT_NE(session.output().find("dudazavu: note: DOSBox configuration " +
                                  (dir_ / ".dosbox/dosbox-0.74-3.conf") + " not used: line 2: "),
            std::string::npos)
      << session.output();
  EXPECT_EQ(session.screen().text(13, 2, 15), "Configuring: Z:") << session.screen().dump();
  session.send(kAltX);
  EXPECT_EQ(session.finish().code, 0);
}

TEST_F(DriveLetters, FindTheTransfersSourceTypedOnAMappedDrive) {
  PtySession session(launch({"--drive", "C=dos", "--drive", "D=.", "C:\\TOLVANE"}));
  ASSERT_TRUE(session.settle());
  session.send("c");
  ASSERT_TRUE(session.settle());
  session.send("D:\\OLD\\TL.COM\r");
  ASSERT_TRUE(session.settle());
  VtScreen& s = session.screen();
  EXPECT_EQ(s.text(11, 7, 37), "     Source: D:\\OLD\\TL.COM  Ver: 2.51") << s.dump();
}

}  // namespace
}  // namespace dz::test
