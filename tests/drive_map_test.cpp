#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include "platform/dosbox_config.h"

namespace dz {
namespace {

struct AssignmentCase {
  const char* text;
  std::optional<char> letter;  // nothing: refused
  const char* folder;
};

void PrintTo(const AssignmentCase& c, std::ostream* os) {
  *os << '[' << c.text << ']';
}

class DriveAssignments : public ::testing::TestWithParam<AssignmentCase> {};

TEST_P(DriveAssignments, ReadAsDriveAndFolder) {
  const AssignmentCase& c = GetParam();
  std::string whyNot;
  auto assignment = readDriveAssignment(c.text, whyNot);
  ASSERT_EQ(assignment.has_value(), c.letter.has_value()) << whyNot;
  if (!assignment) {
    EXPECT_FALSE(whyNot.empty());
    return;
  }
  EXPECT_EQ(driveLetter(assignment->drive), *c.letter);
  EXPECT_EQ(assignment->folder, c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DriveAssignments,
    ::testing::Values(AssignmentCase{"C=~/dos", 'C', "~/dos"},
                      AssignmentCase{"d=/srv/old dos", 'D', "/srv/old dos"},
                      AssignmentCase{"C:=games", 'C', "games"},
                      // Only the first '=' splits: a folder may hold one.
                      AssignmentCase{"E=a=b", 'E', "a=b"}, AssignmentCase{"C", {}, ""},
                      AssignmentCase{"C=", {}, ""}, AssignmentCase{"=/x", {}, ""},
                      AssignmentCase{"CD=/x", {}, ""}, AssignmentCase{"1=/x", {}, ""},
                      AssignmentCase{"@=/x", {}, ""}));

TEST(DriveLists, AreAssignmentsBetweenSemicolonsAndRefusedWholeForOneBadPart) {
  std::string whyNot;
  auto list = readDriveList("C=~/dos;;D=/mnt/cd;", whyNot);
  ASSERT_TRUE(list) << whyNot;
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].folder, "/mnt/cd");
  EXPECT_EQ(readDriveList("", whyNot)->size(), 0u);
  EXPECT_FALSE(readDriveList("C=~/dos;D", whyNot));
}

TEST(DriveMaps, KeepTheFirstBackingOfADriveInLetterOrder) {
  DriveMap map;
  EXPECT_TRUE(map.add({4, HostFolder{"/d"}, "x"}));
  EXPECT_TRUE(map.add({3, HostFolder{"/c"}, "x"}));
  EXPECT_FALSE(map.add({3, HostFolder{"/other"}, "y"}));
  EXPECT_TRUE(map.add({5, DiskImage{{"/e.img"}, "hdd", "fat", ""}, "z"}));
  ASSERT_EQ(map.drives().size(), 3u);
  EXPECT_EQ(map.drives().front().drive, 3);
  EXPECT_EQ(map.folderOf(3)->path, "/c");
  EXPECT_EQ(map.folderOf(5), nullptr);  // an image is no folder
  map.remove(3);
  EXPECT_EQ(map.find(3), nullptr);
}

TEST(DriveMaps, AreToldWithEachFolderAndWhereItCameFrom) {
  DriveMap map;
  (void)map.add({3, HostFolder{"/home/me/dos"}, "/home/me/.dosbox/dosbox-0.74-3.conf:12"});
  (void)map.add({5, DiskImage{{"/home/me/hdd.img"}, "hdd", "fat", ""}, "--drive"});
  EXPECT_EQ(describeDrives(map, "/home/me/.dosbox/dosbox-0.74-3.conf"),
            "  drives    C: /home/me/dos (from /home/me/.dosbox/dosbox-0.74-3.conf:12)\n"
            "            E: disk image /home/me/hdd.img (from --drive)\n");
  EXPECT_EQ(describeDrives({}, ""),
            "  drives    none besides Z: (no --drive, DUDAZAVU_DRIVES or DOSBox configuration)\n");
  EXPECT_EQ(describeDrives({}, "DUDAZAVU_DRIVES"),
            "  drives    none besides Z: (from DUDAZAVU_DRIVES)\n");
}

struct ConfigCase {
  const char* name;
  const char* text;
  std::vector<ConfigMount> mounts;
  bool fails = false;
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

ConfigMount folder(char letter, std::string path, int line, std::string type = "") {
  return {ConfigMount::Kind::Folder,
          *driveNumber(letter),
          {std::move(path)},
          std::move(type),
          "",
          "",
          line};
}

class DosboxConfigs : public ::testing::TestWithParam<ConfigCase> {};

bool sameMount(const ConfigMount& a, const ConfigMount& b) {
  return a.kind == b.kind && a.drive == b.drive && a.paths == b.paths && a.type == b.type &&
         a.fileSystem == b.fileSystem && a.geometry == b.geometry && a.line == b.line;
}

TEST_P(DosboxConfigs, GiveTheMountsOfTheirAutoexecSection) {
  const ConfigCase& c = GetParam();
  ConfigReading reading = readDosboxConfig(c.text);
  EXPECT_EQ(!reading.failure.empty(), c.fails) << reading.failure;
  ASSERT_EQ(reading.mounts.size(), c.mounts.size());
  for (std::size_t i = 0; i < c.mounts.size(); ++i) {
    EXPECT_TRUE(sameMount(reading.mounts[i], c.mounts[i])) << "mount " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DosboxConfigs,
    ::testing::Values(
        ConfigCase{"plain",
                   "[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dos\nc:\n",
                   {folder('C', "~/dos", 4)}},
        ConfigCase{"only_autoexec_counts",
                   "[dosbox]\nmount c /x\n[AutoExec]\r\nMOUNT D /y\r\n",
                   {folder('D', "/y", 4)}},
        ConfigCase{
            "quotes_comments_and_spellings",
            "[autoexec]\n# mount x /no\n  @mount \"E\" \"/My DOS\"\nZ:\\MOUNT.COM f: rel "
            "-label games\nmount g /f -t floppy\n",
            {folder('E', "/My DOS", 3), folder('F', "rel", 4), folder('G', "/f", 5, "floppy")}},
        ConfigCase{"cdrom_overlay_and_listing_left_out",
                   "[autoexec]\nmount d /media/cd -t cdrom\nmount -t overlay c /o\nmount\n",
                   {}},
        ConfigCase{"unmount",
                   "[autoexec]\nmount c /a\nmount -u c\n",
                   {folder('C', "/a", 2), {ConfigMount::Kind::Unmount, 3, {}, "", "", "", 3}}},
        ConfigCase{"images",
                   "[autoexec]\nimgmount c hdd.img -t hdd -fs fat -size 512,63,16,142\n"
                   "imgmount a d1.img d2.img -t floppy\nimgmount 2 boot.img -fs none\n",
                   {{ConfigMount::Kind::Image, 3, {"hdd.img"}, "hdd", "fat", "512,63,16,142", 2},
                    {ConfigMount::Kind::Image, 1, {"d1.img", "d2.img"}, "floppy", "", "", 3}}},
        ConfigCase{"open_quote", "[autoexec]\nmount c /a\nmount d \"/b\n", {}, true},
        ConfigCase{"bad_letter", "[autoexec]\nmount cd /a\n", {}, true},
        ConfigCase{"no_folder", "[autoexec]\nmount c\n", {}, true},
        ConfigCase{"option_without_value", "[autoexec]\nmount c /a -t\n", {}, true},
        ConfigCase{"open_section", "[autoexec\nmount c /a\n", {}, true},
        ConfigCase{"open_section_after_a_mount", "[autoexec]\nmount c /a\n[au\n", {}, true}));

TEST(DosboxConfigs, ThatHoldANulByteAreNotText) {
  EXPECT_FALSE(
      readDosboxConfig(std::string_view("[autoexec]\n\0mount c /a\n", 23)).failure.empty());
}

struct NameCase {
  std::vector<std::string> names;
  const char* pattern;
  std::optional<std::string> picked;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.pattern << " among " << c.names.size();
}

class ConfigNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConfigNames, PickTheNewestVersion) {
  const NameCase& c = GetParam();
  EXPECT_EQ(pickConfigName(c.names, c.pattern), c.picked);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, ConfigNames,
    ::testing::Values(
        NameCase{{"dosbox-0.74.conf", "dosbox-0.74-3.conf", "dosbox-0.74-2.conf"},
                 "dosbox-*.conf",
                 "dosbox-0.74-3.conf"},
        NameCase{{"dosbox-staging.conf", "dosbox-SVN.conf"}, "dosbox-*.conf", std::nullopt},
        NameCase{{"dosbox-x-2024.07.01.conf", "dosbox-x-2023.10.06.conf"},
                 "dosbox-x-*.conf",
                 "dosbox-x-2024.07.01.conf"},
        NameCase{{"DOSBox 0.74-3 Preferences", "DOSBox 0.74 Preferences", "other"},
                 "DOSBox * Preferences",
                 "DOSBox 0.74-3 Preferences"},
        NameCase{{"dosbox-staging.conf"}, "dosbox-staging.conf", "dosbox-staging.conf"},
        NameCase{{"dosbox.conf.bak"}, "dosbox.conf", std::nullopt}));

TEST(DosboxConfigLocations, BeginInTheWorkingDirectoryOnEverySystem) {
  for (HostSystem system : {HostSystem::Linux, HostSystem::MacOs, HostSystem::Windows}) {
    auto locations = dosboxConfigLocations(system);
    ASSERT_GE(locations.size(), 3u);
    EXPECT_EQ(locations[0].directory, ".");
    EXPECT_EQ(locations[1].name, "dosbox.conf");
  }
}

}  // namespace
}  // namespace dz
