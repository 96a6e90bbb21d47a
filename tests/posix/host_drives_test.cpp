#include "platform/posix/host_drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/posix/host_dos.h"
#include "platform/posix/host_path.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

using test::TempDir;

// An environment variable set for one test and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A home directory with a folder mounted as C: and TL.COM in it, the working directory in
// `cwd`, and no other drive setting.
class HostDrives : public ::testing::Test {
 protected:
  HostDrives()
      : home_("HOME", dir_.path()),
        config_("XDG_CONFIG_HOME", std::nullopt),
        drives_("DUDAZAVU_DRIVES", std::nullopt),
        in_(dir_.mkdir("cwd"), dir_ / "cwd") {
    dir_.mkdir("dos/TOLVANE");
    dir_.mkdir("cwd/games");
    dir_.write("dos/TOLVANE/TL.COM", {0xE9});
    root_ = *hostFolderOf(dir_.path());
  }

  void writeConfig(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / path).parent_path());
    std::ofstream(dir_ / path) << text;
  }

  TempDir dir_;
  ScopedVariable home_, config_, drives_;
  test::WorkingDirectory in_;
  std::string root_;
};

TEST_F(HostDrives, ComeFromTheMountsOfTheConfigurationWithHomeAndWorkingDirectoryResolved) {
  writeConfig(".dosbox/dosbox-0.74-3.conf",
              "[autoexec]\nmount c ~/dos\nmount d games\nimgmount e disk.img -t hdd\nmount z ~\n");
  writeConfig(".dosbox/dosbox-0.74.conf", "[autoexec]\nmount c /nothing\n");
  DriveSetup setup = hostDriveSetup({});
  EXPECT_TRUE(setup.notes.empty());
  EXPECT_EQ(setup.source, dir_ / ".dosbox/dosbox-0.74-3.conf");
  ASSERT_NE(setup.drives.folderOf(3), nullptr);
  EXPECT_EQ(setup.drives.folderOf(3)->path, root_ + "/dos");
  EXPECT_EQ(setup.drives.folderOf(4)->path, root_ + "/cwd/games");
  const MappedDrive* e = setup.drives.find(5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::get<DiskImage>(e->backing).images,
            std::vector<std::string>{root_ + "/cwd/disk.img"});
  EXPECT_EQ(e->origin, dir_ / ".dosbox/dosbox-0.74-3.conf:4");
  EXPECT_EQ(setup.drives.find(26), nullptr);  // Z: stays the host's root
}

TEST_F(HostDrives, TakeTheWorkingDirectorysFileFirstAndTheXdgDirectoryOfTheNewerEmulator) {
  writeConfig(".config/dosbox/dosbox-staging.conf", "[autoexec]\nmount c ~/dos\nmount e ~\n");
  writeConfig("cwd/dosbox.conf", "[autoexec]\nmount e games\n");
  DriveSetup setup = hostDriveSetup({});
  EXPECT_EQ(setup.drives.folderOf(3)->path, root_ + "/dos");
  EXPECT_EQ(setup.drives.folderOf(5)->path, root_ + "/cwd/games");
}

TEST_F(HostDrives, FromABrokenConfigurationAreNoneWithANote) {
  writeConfig(".dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount c \"~/dos\n");
  DriveSetup setup = hostDriveSetup({});
  EXPECT_TRUE(setup.drives.empty());
  ASSERT_EQ(setup.notes.size(), 1u);
  EXPECT_NE(setup.notes[0].find("line 2"), std::string::npos) << setup.notes[0];
}

TEST_F(HostDrives, OfTheCommandLineOrTheEnvironmentReplaceTheConfiguration) {
  writeConfig(".dosbox/dosbox-0.74-3.conf", "[autoexec]\nmount c ~/dos\nmount d ~\n");
  {
    DriveSetup setup = hostDriveSetup({"C=~/dos/TOLVANE"});
    EXPECT_EQ(setup.source, "--drive");
    EXPECT_EQ(setup.drives.folderOf(3)->path, root_ + "/dos/TOLVANE");
    EXPECT_EQ(setup.drives.find(4), nullptr);
  }
  {
    ScopedVariable variable("DUDAZAVU_DRIVES", "D=" + dir_ / "dos");
    DriveSetup setup = hostDriveSetup({});
    EXPECT_EQ(setup.drives.find(3), nullptr);
    EXPECT_EQ(setup.drives.folderOf(4)->path, root_ + "/dos");
  }
  {
    // Set to nothing, it turns the configuration off.
    ScopedVariable variable("DUDAZAVU_DRIVES", "");
    EXPECT_TRUE(hostDriveSetup({}).drives.empty());
  }
  {
    // A variable that cannot be used is a note, and no drive.
    ScopedVariable variable("DUDAZAVU_DRIVES", "C=~/dos;D");
    DriveSetup setup = hostDriveSetup({});
    EXPECT_TRUE(setup.drives.empty());
    ASSERT_EQ(setup.notes.size(), 1u);
    EXPECT_TRUE(setup.notes[0].starts_with("DUDAZAVU_DRIVES not used: ")) << setup.notes[0];
  }
  EXPECT_FALSE(hostDriveSetup({"C=~/missing"}).refusal.empty());
  EXPECT_FALSE(hostDriveSetup({"Z=~/dos"}).refusal.empty());
  EXPECT_FALSE(hostDriveSetup({"C"}).refusal.empty());
}

TEST_F(HostDrives, GiveDosPathsTheirFolderAndHostPathsTheirLetter) {
  DriveMap map;
  (void)map.add({3, HostFolder{root_ + "/dos"}, "--drive"});
  (void)map.add({5, DiskImage{{root_ + "/e.img"}, "", "", ""}, "--drive"});
  HostDos dos(map);
  EXPECT_EQ(hostPathOf("C:\\TOLVANE\\TL.COM", nullptr, map), root_ + "/dos/TOLVANE/TL.COM");
  // The root of the drive is as far up as ".." goes.
  EXPECT_EQ(hostPathOf("C:\\..\\..\\TOLVANE", nullptr, map), root_ + "/dos/TOLVANE");
  EXPECT_EQ(hostPathOf("E:\\TL.COM", nullptr, map), std::nullopt);
  EXPECT_EQ(hostPathOf("D:\\", nullptr, map), std::nullopt);
  EXPECT_EQ(dos.hostPath(dir_ / "dos/TOLVANE")->dosPath, "C:\\TOLVANE");
  EXPECT_EQ(dos.hostPath(dir_ / "dos/TOLVANE/tl.com")->dosPath, "C:\\TOLVANE\\TL.COM");
  EXPECT_EQ(dos.hostPath(dir_ / "dos")->dosPath, "C:\\");
  // Outside every folder, the path keeps its place on Z:.
  EXPECT_EQ(dos.hostPath(dir_ / "cwd")->dosPath, "Z:\\" + dosSpellingOf(root_) + "\\CWD");
  EXPECT_EQ(dos.currentDrive(), 26);
  {
    test::WorkingDirectory in(dir_ / "dos/TOLVANE", dir_ / "dos/TOLVANE");
    EXPECT_EQ(dos.currentDrive(), 3);
    EXPECT_EQ(dos.currentDirectory(3), "TOLVANE");
  }
  EXPECT_EQ(dos.currentDirectory(3), "");
  EXPECT_EQ(dos.currentDirectory(4), std::nullopt);
  EXPECT_EQ(dos.currentDirectory(5), std::nullopt);
}

}  // namespace
}  // namespace dz::posix
