// Every message that ends the built program goes to standard error, each line with the
// program's name: the failures of TL.COM after the farewell, and the refusals before anything
// is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

// Each line of the text starts with the prefix; the first holds `first`.
void expectPrefixedLines(const std::string& text, const std::string& first) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  std::istringstream lines(text);
  std::string line;
  bool atFirst = true;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.starts_with("dudazavu: ")) << line;
    if (atFirst) {
      EXPECT_NE(line.find(first), std::string::npos) << line;
    }
    atFirst = false;
  }
}

struct SessionCase {
  const char* what;
  std::vector<std::uint8_t> file;  // TL.COM in the directory; none when empty
  std::string argument;            // below the directory; "" for the directory itself
  int exitCode;
  const char* first;
};

void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.what;
}

class SessionEnds : public ::testing::TestWithParam<SessionCase> {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
  }
  TempDir dir_;
};

TEST_P(SessionEnds, SayOnStandardErrorWhatFailedAfterTheFarewell) {
  const SessionCase& c = GetParam();
  if (!c.file.empty()) dir_.write("TL.COM", c.file);
  std::string errors = dir_ / "errors";
  Launch launch;
  launch.args = {c.argument.empty() ? dir_.path() : c.argument};
  Surroundings around;
  around.errors = errors;
  PtySession session(launch, around);
  EXPECT_EQ(session.finish().code, c.exitCode);
  EXPECT_EQ(session.screen().row(0), "Good-Bye from TOLVANE configuration utility ☻")
      << session.screen().dump();
  EXPECT_EQ(session.output().find("dudazavu:"), std::string::npos) << "not on the screen";
  expectPrefixedLines(textOf(errors), c.first);
  EXPECT_NE(textOf(errors).find("\ndudazavu: try: "), std::string::npos) << textOf(errors);
}

std::vector<std::uint8_t> withFingerprint(std::uint16_t fingerprint) {
  auto file = *sample::buildSampleFile("3.00");
  file[1] = static_cast<std::uint8_t>(fingerprint);
  file[2] = static_cast<std::uint8_t>(fingerprint >> 8);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SessionEnds,
    ::testing::Values(
        SessionCase{"not_found", {}, "", 2, "TOLVANE program file not found: Z:\\"},
        SessionCase{"no_such_drive",
                    {},
                    "Q:\\TOLVANE",
                    2,
                    "TOLVANE program file not found: Q:\\TOLVANE\\TL.COM"},
        SessionCase{"unknown_version", withFingerprint(0x1234), "", 100,
                    "Unknown TOLVANE version: Z:\\"},
        SessionCase{
            "short_file", {0xE9, 0x66, 0x64}, "", 101, "Unable to read/write to file: Z:\\"}));

TEST(SessionEnds, ForADriveThatIsNotThereSayHowToGiveIt) {
  if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
  TempDir dir;
  Surroundings around;
  around.errors = dir / "errors";
  Launch launch;
  launch.args = {"Q:\\TOLVANE"};
  PtySession session(launch, around);
  EXPECT_EQ(session.finish().code, 2);
  EXPECT_NE(textOf(dir / "errors")
                .find("dudazavu: try: drive Q: is not there; give it a folder with --drive "
                      "Q=DIR, or mount it in the [autoexec] section of your DOSBox "
                      "configuration\n"),
            std::string::npos)
      << textOf(dir / "errors");
}

// A folder that is not there is named on the host as the user would find it: the folder of the
// drive, or the typed path, and below it the missing names as typed.
struct MissingFolderCase {
  const char* what;
  std::string typed;  // "@" stands for the test's directory, "@@" for it in DOS spelling
  bool mapsC;         // drive C: is the directory's folder "dos"
  std::string missing;
};

void PrintTo(const MissingFolderCase& c, std::ostream* os) {
  *os << c.what;
}

class MissingFolders : public ::testing::TestWithParam<MissingFolderCase> {
 protected:
  void SetUp() override {
    if (auto why = PtySession::unavailable()) GTEST_SKIP() << *why;
  }
  TempDir dir_;
};

std::string replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), by);
    at += by.size();
  }
  return text;
}

TEST_P(MissingFolders, AreNamedOnTheHostWithTheDirectorySearched) {
  const MissingFolderCase& c = GetParam();
  std::string home = std::filesystem::canonical(dir_.path()).string();
  std::string dos = home + "/dos";
  std::filesystem::create_directories(dos);
  std::string dosSpelled = "Z:" + replaced(home, "/", "\\");
  std::transform(dosSpelled.begin(), dosSpelled.end(), dosSpelled.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  Launch launch;
  launch.env = {{"HOME", home}};
  if (c.mapsC) launch.args = {"--drive", "C=" + dos};
  launch.args.push_back(replaced(replaced(c.typed, "@@", dosSpelled), "@", home));
  Surroundings around;
  around.errors = dir_ / "errors";
  PtySession session(launch, around);
  EXPECT_EQ(session.finish().code, 2);
  std::string errors = textOf(dir_ / "errors");
  std::string looked = dos + "/" + c.missing;
  EXPECT_NE(errors.find("\ndudazavu: host path: " + looked + "/TL.COM\n"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("\ndudazavu: looked in: " + looked + "\n"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MissingFolders,
    ::testing::Values(
        MissingFolderCase{"host_path", "@/dos/TOLVAN", false, "TOLVAN"},
        MissingFolderCase{"host_path_on_a_drive", "~/dos/tolvan/old", true, "tolvan/old"},
        MissingFolderCase{"host_path_with_an_alias", "@/dos/Tolvane Files", true, "Tolvane Files"},
        MissingFolderCase{"dos_path_on_a_drive", "C:\\TOLVAN\\OLD", true, "TOLVAN/OLD"},
        MissingFolderCase{"dos_path_on_z", "@@\\DOS\\TOLVAN", false, "TOLVAN"}));

struct RefusalCase {
  std::vector<std::string> args;
  int exitCode;
  const char* first;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, AreOnStandardErrorWithTheName) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  auto [code, errors] = runWithoutTerminal(c.args, dir / "out");
  EXPECT_EQ(code, c.exitCode);
  EXPECT_EQ(textOf(dir / "out"), "");
  expectPrefixedLines(errors, c.first);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Refusals,
    ::testing::Values(
        RefusalCase{{"--frobnicate"}, 1, "unknown option '--frobnicate'"},
        RefusalCase{{"/"}, 1, "must be a terminal"},
        RefusalCase{{"--drive", "C", "/"}, 1, "--drive C: "},
        RefusalCase{{"--drive", "C=/nonexistent/dos", "/"}, 1, "not a directory"},
        RefusalCase{{"--info", "/nonexistent/tlv"}, 2, "TOLVANE program file not found: Z:\\"},
        RefusalCase{{"--export", "Q:"}, 2, "TOLVANE program file not found: Q:\\"},
        RefusalCase{{"--import", "/nonexistent.toml", "/"}, 1, "cannot read /nonexistent.toml"}));

}  // namespace
}  // namespace dz::test
