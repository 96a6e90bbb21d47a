#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dz {
namespace {

struct Case {
  std::vector<const char*> args;
  Mode mode;
  std::vector<std::string> operands;
  std::string refusal;
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const char* a : c.args) *os << '[' << a << ']';
}

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, Reads) {
  std::vector<const char*> argv = {"dudazavu"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  StartRequest request = readCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(request.refusal, GetParam().refusal);
  if (!request.refused()) {
    EXPECT_EQ(request.mode, GetParam().mode);
    EXPECT_EQ(request.operands, GetParam().operands);
  }
}

INSTANTIATE_TEST_SUITE_P(Accepted, CommandLine,
                         ::testing::ValuesIn(std::vector<Case>{
                             {{}, Mode::Run, {}, ""},
                             {{"a:"}, Mode::Run, {"a:"}, ""},
                             {{"..\\x"}, Mode::Run, {"..\\x"}, ""},
                             {{"/d:\\x"}, Mode::Run, {"/d:\\x"}, ""},
                             {{"-"}, Mode::Run, {"-"}, ""},
                             {{"-h"}, Mode::Usage, {}, ""},
                             {{"--help"}, Mode::Usage, {}, ""},
                             {{"/?"}, Mode::Usage, {}, ""},
                             {{"--version"}, Mode::Version, {}, ""},
                             {{"--keys"}, Mode::KeyTest, {}, ""},
                             {{"--keys", "--help"}, Mode::Usage, {}, ""},
                             // An option may follow the operand; the first of --help and --version
                             // wins over whatever else is asked.
                             {{"util", "--help"}, Mode::Usage, {"util"}, ""},
                             {{"--version", "--help"}, Mode::Version, {}, ""},
                             {{"--help", "--version"}, Mode::Usage, {}, ""},
                             // After "--" nothing is an option.
                             {{"--", "--help"}, Mode::Run, {"--help"}, ""},
                             {{"--", "-x"}, Mode::Run, {"-x"}, ""},
                             {{"--", "/?"}, Mode::Run, {"/?"}, ""},
                             {{"--"}, Mode::Run, {}, ""},
                         }));

INSTANTIATE_TEST_SUITE_P(
    Refused, CommandLine,
    ::testing::ValuesIn(std::vector<Case>{
        {{"--foo"}, Mode::Run, {}, "unknown option '--foo'"},
        {{"-V"}, Mode::Run, {}, "unknown option '-V'"},
        {{"--verbose", "util"}, Mode::Run, {}, "unknown option '--verbose'"},
        {{"util", "-x"}, Mode::Run, {}, "unknown option '-x'"},
        {{"--helpful"}, Mode::Run, {}, "unknown option '--helpful'"},
        {{"--help=yes"}, Mode::Run, {}, "option '--help' takes no value"},
        // The first fault is the one named.
        {{"--foo", "--help"}, Mode::Run, {}, "unknown option '--foo'"},
        {{"util", "other"}, Mode::Run, {}, "unexpected argument 'other'"},
        {{"a", "b", "c"}, Mode::Run, {}, "unexpected argument 'b'"},
        {{"a", "--", "b"}, Mode::Run, {}, "unexpected argument 'b'"},
        {{"--keys", "util"}, Mode::Run, {}, "unexpected argument 'util'"},
        {{"util", "--keys"}, Mode::Run, {}, "unexpected argument 'util'"},
        // A control byte of an argument never reaches the terminal through the message.
        {{"--\x1b]0;x\x07"}, Mode::Run, {}, "unknown option '--?]0;x?'"},
        // The settings commands: one at a time, each with its own options.
        {{"--export", "--info"}, Mode::Run, {}, "'--info' cannot be used with '--export'"},
        {{"--import"}, Mode::Run, {}, "option '--import' needs a value"},
        {{"--export", "a", "b"}, Mode::Run, {}, "unexpected argument 'b'"},
        {{"--import", "s.toml", "a", "b"}, Mode::Run, {}, "unexpected argument 'b'"},
        {{"-o", "x", "util"}, Mode::Run, {}, "'-o' goes only with '--export'"},
        {{"--import", "s.toml", "--force"},
         Mode::Run,
         {},
         "'--force' goes only with '-o' or '--sample'"},
        {{"--sample"}, Mode::Run, {}, "option '--sample' needs a value"},
        {{"--sample", "3.00"}, Mode::Run, {}, "missing DIR"},
        {{"--sample", "3.00", ""},
         Mode::Run,
         {},
         "an empty DIR names no directory (give . for the current one)"},
        {{"--sample", "3.00", "a", "b"}, Mode::Run, {}, "unexpected argument 'b'"},
        {{"--sample", "3.00", "--export", "a"},
         Mode::Run,
         {},
         "'--export' cannot be used with '--sample'"},
        {{"--export", "--dry-run"}, Mode::Run, {}, "'--dry-run' goes only with '--import'"},
        {{"--info", "--export=x"}, Mode::Run, {}, "option '--export' takes no value"},
        {{"--export", "--force", "a"},
         Mode::Run,
         {},
         "'--force' goes only with '-o' or '--sample'"},
        {{"--import="}, Mode::Run, {}, "option '--import' needs a value"},
        {{"--export", "-o", "", "a"}, Mode::Run, {}, "option '-o' needs a value"},
    }));

TEST(CommandLine, TakesEveryDriveAndTheSamplesVersion) {
  std::vector<const char*> argv = {"dudazavu", "--drive", "C=~/dos", "--drive=d=/mnt/cd",
                                   "C:\\TLV"};
  StartRequest run = readCommandLine(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(run.refusal, "");
  EXPECT_EQ(run.drives, (std::vector<std::string>{"C=~/dos", "d=/mnt/cd"}));
  EXPECT_EQ(run.argument(), "C:\\TLV");
  argv = {"dudazavu", "--sample", "2.51", "--force", "~/try"};
  StartRequest sample = readCommandLine(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(sample.refusal, "");
  EXPECT_EQ(sample.mode, Mode::Sample);
  EXPECT_EQ(sample.sampleVersion, "2.51");
  EXPECT_EQ(sample.operands, std::vector<std::string>{"~/try"});
  EXPECT_TRUE(sample.force);
}

struct SettingsCase {
  std::vector<const char*> args;
  Mode mode;
  std::vector<std::string> operands;
  std::string importFile;
  std::optional<std::string> output;
  bool force;
  bool dryRun;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  for (const char* a : c.args) *os << '[' << a << ']';
}

class SettingsCommandLine : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsCommandLine, Reads) {
  const SettingsCase& c = GetParam();
  std::vector<const char*> argv = {"dudazavu"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  StartRequest request = readCommandLine(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(request.refusal, "");
  EXPECT_EQ(request.mode, c.mode);
  EXPECT_EQ(request.operands, c.operands);
  EXPECT_EQ(request.importFile, c.importFile);
  EXPECT_EQ(request.output, c.output);
  EXPECT_EQ(request.force, c.force);
  EXPECT_EQ(request.dryRun, c.dryRun);
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, SettingsCommandLine,
    ::testing::ValuesIn(std::vector<SettingsCase>{
        {{"--export"}, Mode::Export, {}, "", std::nullopt, false, false},
        {{"--export", "~/tlv"}, Mode::Export, {"~/tlv"}, "", std::nullopt, false, false},
        {{"-o", "s.toml", "--export", "a:"}, Mode::Export, {"a:"}, "", "s.toml", false, false},
        {{"--export", "--output=s.toml", "--force"}, Mode::Export, {}, "", "s.toml", true, false},
        {{"--export", "-os.toml"}, Mode::Export, {}, "", "s.toml", false, false},
        {{"--import", "s.toml"}, Mode::Import, {}, "s.toml", std::nullopt, false, false},
        {{"--import=s.toml", "--dry-run", "tlv"},
         Mode::Import,
         {"tlv"},
         "s.toml",
         std::nullopt,
         false,
         true},
        {{"--import", "-", "--", "-tlv"}, Mode::Import, {"-tlv"}, "-", std::nullopt, false, false},
        {{"--info", "tlv"}, Mode::Info, {"tlv"}, "", std::nullopt, false, false},
        // Help explains a command line rather than running it.
        {{"--import", "s.toml", "--help"}, Mode::Usage, {}, "s.toml", std::nullopt, false, false},
    }));

// Images go with every mode that opens TL.COM, in the order given.
TEST(ImageCommandLine, ImagesAndReadOnlyGoWithEveryMode) {
  struct ImageCase {
    std::vector<const char*> args;
    Mode mode;
    std::vector<std::string> images;
    bool readOnly;
  };
  const std::vector<ImageCase> cases = {
      {{"--image", "dos.img", "C:\\TOLVANE"}, Mode::Run, {"dos.img"}, false},
      {{"--image=a.img", "--image", "b.vhd", "--read-only"}, Mode::Run, {"a.img", "b.vhd"}, true},
      {{"--info", "--image", "dos.img"}, Mode::Info, {"dos.img"}, false},
      {{"--import", "s.toml", "--read-only", "--image", "x.img"}, Mode::Import, {"x.img"}, true},
  };
  for (const ImageCase& c : cases) {
    std::vector<const char*> argv = {"dudazavu"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    StartRequest request = readCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.refusal, "") << c.args[0];
    EXPECT_EQ(request.mode, c.mode) << c.args[0];
    EXPECT_EQ(request.images, c.images) << c.args[0];
    EXPECT_EQ(request.readOnly, c.readOnly) << c.args[0];
  }
  const char* noFile[] = {"dudazavu", "--image"};
  EXPECT_EQ(readCommandLine(2, noFile).refusal, "option '--image' needs a value");
}

}  // namespace
}  // namespace dz
