// The sample builder as a developer runs it: what it writes, says and ends with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "sample_file.h"
#include "temp_dir.h"

namespace dz::test {
namespace {

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

class Tlsample : public ::testing::Test {
 protected:
  Ran run(const std::string& args, const std::string& output = "") {
    std::string command = std::string(DZ_TLSAMPLE) + " " + args + " >" +
                          (output.empty() ? dir_ / "out" : output) + " 2>" + (dir_ / "err");
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text("out"), text("err")};
  }
  std::string text(const std::string& name) const {
    std::vector<std::uint8_t> bytes = readHostFile(dir_ / name);
    return {bytes.begin(), bytes.end()};
  }

  TempDir dir_;
};

TEST_F(Tlsample, WritesTheSampleAndKeepsAnExistingFileUnlessForced) {
  Ran first = run("3.00 " + dir_.path());
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, dir_ / "TL.COM\n");
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), *sample::buildSampleFile("3.00"));

  Ran again = run("2.00 " + dir_.path());
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "tlsample: " + (dir_ / "TL.COM") + " already exists; --force replaces it\n");
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), *sample::buildSampleFile("3.00"));

  Ran forced = run("--force 2.00 " + dir_.path() + "//");
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.out, dir_ / "TL.COM\n");
  EXPECT_EQ(readHostFile(dir_ / "TL.COM"), *sample::buildSampleFile("2.00"));
}

TEST_F(Tlsample, ErrorsNameTheirReasonOnALineOfTheirOwn) {
  Ran missing = run("3.00 " + (dir_ / "nowhere"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "tlsample: cannot write " + (dir_ / "nowhere/TL.COM") +
                             ": No such file or directory\n");

  struct Case {
    std::string args;
    std::string firstLine;
  };
  for (const Case& c : std::vector<Case>{
           {"9.99 " + dir_.path(), "tlsample: unknown version '9.99'\n"},
           {"3.00", "tlsample: VERSION and DIR are needed\n"},
           {"3.00 " + dir_.path() + " again", "tlsample: unexpected argument 'again'\n"},
           {"--fast 3.00 " + dir_.path(), "tlsample: unknown option '--fast'\n"},
       }) {
    Ran refused = run(c.args);
    EXPECT_EQ(refused.code, 2) << c.args;
    EXPECT_EQ(refused.err.substr(0, c.firstLine.size()), c.firstLine) << refused.err;
    EXPECT_NE(refused.err.find("Usage: tlsample [--force] VERSION DIR\n"), std::string::npos);
  }
}

TEST_F(Tlsample, HelpGoesToStandardOutput) {
  Ran help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.substr(0, 38), "Usage: tlsample [--force] VERSION DIR\n");
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(run("--help", "/dev/full").code, 1);
}

// The usage and the man page are made from kVersionTable, so that a new row reaches them with
// no other change; the README is written by hand, so it names --help instead of a list that
// the next row would leave behind.
TEST_F(Tlsample, HelpAndTheManPageListEveryVersionOfTheTableAndTheReadmeNone) {
  const std::string list = versionList();
  std::string help = run("--help").out;
  std::vector<std::uint8_t> page = readHostFile(DZ_MAN_PAGE);
  std::string manPage(page.begin(), page.end());
  std::vector<std::uint8_t> readmeBytes = readHostFile(DZ_README);
  std::string readme(readmeBytes.begin(), readmeBytes.end());
  std::replace(readme.begin(), readme.end(), '\n', ' ');  // the list may wrap
  for (const KnownVersion& version : kVersionTable) {
    EXPECT_NE(list.find(version.map.label), std::string::npos) << version.map.label;
    Ran made = run(std::string(version.map.label) + " --force " + dir_.path());
    EXPECT_EQ(made.code, 0) << version.map.label << made.err;
    EXPECT_EQ(readHostFile(dir_ / "TL.COM"), *sample::buildSampleFile(version.map.label));
  }
  EXPECT_NE(help.find("VERSION is one of " + list + ".\n"), std::string::npos) << help;
  EXPECT_NE(manPage.find("(" + list + ")"), std::string::npos);
  std::smatch listed;
  EXPECT_FALSE(std::regex_search(readme, listed, std::regex(R"(\d\.\d\d(,| or| and) +\d\.\d\d)")))
      << "README.md lists versions by hand: " << listed.str();
}

}  // namespace
}  // namespace dz::test
