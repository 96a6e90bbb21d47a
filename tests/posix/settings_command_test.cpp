// The settings commands of the built program on host files: no terminal, TL.COM in a
// temporary directory, the settings text in another file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_session.h"
#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> sample() {
  return sample::buildSampleFile("3.00").value();
}

TEST(SettingsCommands, ExportEditOneColourImportChangesExactlyThatByte) {
  TempDir dir;
  std::string tl = dir.write("TL.COM", sample());
  auto [exported, exportErrors] = runWithoutTerminal({"--export", dir.path()}, dir / "s.toml");
  ASSERT_EQ(exported, 0) << exportErrors;
  std::string text = textOf(dir / "s.toml");
  const std::string before = "[colors.color.menu]\nbackground = \"BLACK on CYAN\"";
  std::size_t at = text.find(before);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, before.size(), "[colors.color.menu]\nbackground = \"YELLOW on RED blink\"");
  writeText(dir / "s.toml", text);

  auto [imported, importErrors] = runWithoutTerminal({"--import", dir / "s.toml", dir.path()});
  EXPECT_EQ(imported, 0) << importErrors;
  std::vector<std::uint8_t> expected = sample();
  expected[findVersion("3.00")->map.offset(Block::ColorColors) + 3] = 0xCE;
  EXPECT_EQ(readHostFile(tl), expected);
}

// Below the file-size limit of `ulimit -f`, every block is refused before its first byte: the
// report says that none was written, and TL.COM is as it was.
TEST(SettingsCommands, AnImportPastTheFileSizeLimitSaysThatNothingWasWritten) {
  TempDir dir;
  std::string tl = dir.write("TL.COM", sample());
  writeText(dir / "s.toml",
            "[printer_codes]\nreset = \"1B 45\"\n[preferences]\nverify = \"OFF\"\n"
            "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = findVersion("3.00")->map.offset(Block::Preferences);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  auto [code, errors] = runWithoutTerminal({"--import", dir / "s.toml", dir.path()});
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(code, 101) << errors;
  EXPECT_TRUE(errors.ends_with(
      "\ndudazavu: Not written: printer codes, preferences, colours for colour adapters.\n"))
      << errors;
  EXPECT_EQ(readHostFile(tl), sample());
}

// A signal from outside that comes as the second block of an import is written waits for the
// import: every block is in TL.COM and reported, and then the signal ends the program. The
// tracer sends it at the second write into TL.COM.
TEST(SettingsCommands, ASignalFromOutsideBetweenTheBlocksOfAnImportWaitsForAllOfThem) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no strace, or no tracing allowed here";
  }
  const std::string threeBlocks =
      "[printer_codes]\nreset = \"1B 45\"\n[preferences]\nverify = \"OFF\"\n"
      "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n";
  TempDir whole;
  std::string expected = whole.write("TL.COM", sample());
  writeText(whole / "s.toml", threeBlocks);
  ASSERT_EQ(runWithoutTerminal({"--import", whole / "s.toml", whole.path()}).first, 0);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    std::string tl = dir.write("TL.COM", sample());
    writeText(dir / "s.toml", threeBlocks);
    std::string inject = "write:signal=" + std::to_string(sig) + ":when=2";
    auto [code, errors] = runWithoutTerminal({"--import", dir / "s.toml", dir.path()}, dir / "out",
                                             {"strace", "-qq", "-o", "/dev/null", "-P", tl, "-e",
                                              "trace=write", "-e", "inject=" + inject});
    EXPECT_EQ(code, 128 + sig) << sig << ": " << errors;
    EXPECT_TRUE(textOf(dir / "out")
                    .ends_with(": printer codes, preferences, colours for colour adapters.\n"))
        << sig << ": " << textOf(dir / "out");
    EXPECT_EQ(readHostFile(tl), readHostFile(expected)) << sig;
  }
}

TEST(SettingsCommands, OutputToDashIsStandardOutput) {
  TempDir dir;
  dir.write("TL.COM", sample());
  WorkingDirectory in(dir.path(), dir.path());
  auto [code, errors] = runWithoutTerminal({"--export", "-o", "-", dir.path()}, dir / "out.toml");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_NE(textOf(dir / "out.toml").find("\n[preferences]\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

TEST(SettingsCommands, ARefusedTextSaysWhereAndLeavesTLCOMAsItWas) {
  TempDir dir;
  std::string tl = dir.write("TL.COM", sample());
  writeText(dir / "s.toml", "[preferences]\nverify = \"ON\"\n\n[macros]\nCtrl-F1 = 7\n");
  auto [code, errors] = runWithoutTerminal({"--import", dir / "s.toml", dir.path()});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(errors, "dudazavu: " + dir / "s.toml" +
                        ":5:11: macros.Ctrl-F1 takes a text in quotes, not a number\n");
  EXPECT_EQ(readHostFile(tl), sample());
}

TEST(SettingsCommands, DashReadsTheSettingsTextFromStandardInput) {
  TempDir dir;
  std::string tl = dir.write("TL.COM", sample());
  // Standard input is /dev/null: an empty text, which names nothing.
  auto [code, errors] = runWithoutTerminal({"--import", "-", dir.path()}, dir / "out");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_TRUE(textOf(dir / "out").starts_with("Nothing to change in Z:\\")) << textOf(dir / "out");
  EXPECT_EQ(readHostFile(tl), sample());
}

TEST(SettingsCommands, OutputIsNeverWrittenOverAFileWithoutForce) {
  TempDir dir;
  dir.write("TL.COM", sample());
  writeText(dir / "old.toml", "kept");
  auto [refused, why] = runWithoutTerminal({"--export", "-o", dir / "old.toml", dir.path()});
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(why,
            "dudazavu: cannot write " + dir / "old.toml" + ": it exists (--force replaces it)\n");
  EXPECT_EQ(textOf(dir / "old.toml"), "kept");

  auto [forced, none] =
      runWithoutTerminal({"--export", "-o", dir / "old.toml", "--force", dir.path()});
  EXPECT_EQ(forced, 0) << none;
  EXPECT_TRUE(textOf(dir / "old.toml").starts_with("# TOLVANE settings of Z:\\"));
}

TEST(SettingsCommands, AMissingTLCOMIsNamedInBothSpellingsWithTheProgramsExitCode) {
  TempDir dir;
  std::string sub = dir.mkdir("empty");
  auto [code, errors] = runWithoutTerminal({"--info", sub});
  EXPECT_EQ(code, 2);
  EXPECT_NE(errors.find("TOLVANE program file not found: Z:\\"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\\EMPTY\\TL.COM\ndudazavu: typed: " + sub +
                        "\ndudazavu: host path: " + sub + "/TL.COM\n"),
            std::string::npos)
      << errors;
}

TEST(SettingsCommands, NamesThatAreNotTextNeitherBreakTheExportNorReachTheTerminal) {
  TempDir dir;
  // Not UTF-8, and an escape sequence: both are valid host names.
  const std::string name =
      "caf\xE9 \x1B[2J\x9B"
      "1m";
  std::string odd = dir.mkdir(name);
  std::string tl = dir.write(name + "/TL.COM", sample());

  auto [exported, exportErrors] = runWithoutTerminal({"--export", odd}, dir / "s.toml");
  ASSERT_EQ(exported, 0) << exportErrors;
  auto [imported, importErrors] = runWithoutTerminal({"--import", dir / "s.toml", odd});
  EXPECT_EQ(imported, 0) << importErrors;
  EXPECT_EQ(readHostFile(tl), sample());

  auto [reported, reportErrors] = runWithoutTerminal({"--info", odd}, dir / "info");
  EXPECT_EQ(reported, 0) << reportErrors;
  writeText(dir / "bad.toml", "[colors.color.main]\nbackground = \"\\u001B]0;x\\u0007 on BLUE\"\n");
  auto [refused, refusal] = runWithoutTerminal({"--import", dir / "bad.toml", odd});
  EXPECT_EQ(refused, 1);
  EXPECT_NE(refusal.find("no foreground colour is called \"?]0;x?\""), std::string::npos)
      << refusal;
  for (const std::string& shown : {textOf(dir / "info"), refusal, textOf(dir / "s.toml")}) {
    EXPECT_EQ(shown.find_first_of("\x1B\x07\x9B\xE9"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace dz::test
