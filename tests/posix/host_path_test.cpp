#include "platform/posix/host_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/dos_names.h"
#include "platform/posix/host_dos.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

struct Case {
  const char* typed;
  std::optional<std::string> dosTail;  // below the temporary directory; nothing: not a host path
  bool directory;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '[' << c.typed << ']';
}

// A temporary directory as the working directory and as HOME, holding
//   My Games/tlv/TL.COM   a/b   a/c   link -> a/b   sub/tl.com   notes.txt
class HostPaths : public ::testing::TestWithParam<Case> {
 protected:
  HostPaths() : in_(dir_.path(), dir_.path()) {
    dir_.mkdir("My Games/tlv");
    dir_.write("My Games/tlv/TL.COM", {0xE9});
    dir_.mkdir("a/b");
    dir_.mkdir("a/c");
    dir_.mkdir("sub");
    dir_.write("sub/tl.com", {0xE9});
    dir_.write("tl.com", {0xE9});
    dir_.write("notes.txt", {});
    std::filesystem::create_directory_symlink(dir_ / "a/b", dir_ / "link");
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    setenv("HOME", dir_.path().c_str(), 1);
  }
  ~HostPaths() override { setenv("HOME", savedHome_.c_str(), 1); }

  std::string dosOf(const std::string& tail) const {
    return "Z:\\" + dosSpellingOf(dir_.path()) + (tail.empty() ? "" : "\\" + tail);
  }

  test::TempDir dir_;
  test::WorkingDirectory in_;
  std::string savedHome_;
};

TEST_P(HostPaths, SpellTheirDosForm) {
  const Case& c = GetParam();
  std::optional<HostPath> form = dosFormOfHostPath(c.typed);
  ASSERT_EQ(form.has_value(), c.dosTail.has_value()) << (form ? form->dosPath : "");
  if (!form) return;
  EXPECT_EQ(form->dosPath, dosOf(*c.dosTail));
  EXPECT_EQ(form->directory, c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, HostPaths,
    ::testing::ValuesIn(std::vector<Case>{
        // Existing directories, however they are written.
        {"My Games/tlv", "MYGAME~1\\TLV", true},
        {"My Games/tlv/", "MYGAME~1\\TLV", true},
        {"./My Games", "MYGAME~1", true},
        {"My Games/tlv/..", "MYGAME~1", true},
        {"~/My Games", "MYGAME~1", true},
        {"~", "", true},
        {".", "", true},
        {"My Games", "MYGAME~1", true},
        // ".." after a symbolic link is the host's: the link's target's parent.
        {"link/../c", "A\\C", true},
        {"link", "A\\B", true},
        // Files.
        {"My Games/tlv/TL.COM", "MYGAME~1\\TLV\\TL.COM", false},
        {"tl.com", "TL.COM", false},
        // The program file typed in another case than the host's, with no '/' to tell.
        {"TL.COM", "TL.COM", false},
        {"Tl.Com", "TL.COM", false},
        {"sub/tl.com", "SUB\\TL.COM", false},
        // Missing parts are spelled, never resolved to something else.
        {"~/tolvnae", "TOLVNAE", false},
        {"~/tolvnae/TL.COM", "TOLVNAE\\TL.COM", false},
        {"nope/../a", "A", true},
        {"My Gamez/tlv", "MYGAME~2\\TLV", false},
        {"My Gamez", "MYGAME~2", false},
        {"~/My Gamez/TL.COM", "MYGAME~2\\TL.COM", false},
        {"A/b", "A~1\\B", false},
        {"notes.txt/TL.COM", "NOTES.TXT\\TL.COM", false},
        // The program file in another case than the host's is still the program file.
        {"sub/TL.COM", "SUB\\TL.COM", false},
        {"My Games/tlv/tl.com", "MYGAME~1\\TLV\\TL.COM", false},
        {"sub/Tl.Com/x", "SUB\\TL~1.COM\\X", false},
        // Texts that keep their DOS meaning.
        {"..\\TLV", std::nullopt, false},
        {"Z:\\OPT\\TLV", std::nullopt, false},
        {"Z:\\OPT\\TLV /X", std::nullopt, false},
        {"   ..\\src\\tl.com /X", std::nullopt, false},
        {"tolvnae", std::nullopt, false},
        {"notes.txt", std::nullopt, false},
        {"TLV.COM", std::nullopt, false},
        {"", std::nullopt, false},
    }));

TEST(HostPath, AbsolutePathsNeedNoWorkingDirectory) {
  test::TempDir dir;
  dir.mkdir("x");
  auto form = dosFormOfHostPath(dir / "x");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->dosPath, "Z:\\" + dosSpellingOf(dir.path()) + "\\X");
  EXPECT_EQ(dosFormOfHostPath("/")->dosPath, "Z:\\");
}

TEST(DirectorySpelling, ANewNameNeverTakesASpellingOfTheDirectory) {
  DirectorySpelling dir({"My Games", "tlv", "NEW"});
  EXPECT_EQ(dir.newName("tolvane"), "TOLVANE");
  EXPECT_EQ(dir.newName("My Gamea"), "MYGAME~2");
  EXPECT_EQ(dir.newName("TLV"), "TLV~1");
  EXPECT_EQ(dir.newName("new"), "NEW~1");
  EXPECT_EQ(DirectorySpelling({}).newName("My Dir"), "MYDIR~1");
}

}  // namespace
}  // namespace dz::posix
