/*
 * Feeds argument lists to readCommandLine and compares the request it returns with a table. One
 * parameterized test serves two tables, one of accepted command lines and one of refused ones.
 * Each case gives the arguments without the program name, and the test puts that name in front
 * before the call. The refusal text is compared first, and the mode and operands count only when
 * nothing was refused.
 */
#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dz::posix {
namespace {

// An empty refusal means that the command line is accepted. In a refused case the mode and
// operands are mere fillers, because the test does not look at them.
struct Case {
  std::vector<const char*> args;
  Mode mode;
  std::vector<std::string> operands;
  std::string refusal;
};

// gtest finds this by its name and prints the arguments in brackets, so an empty argument or one
// with blanks can still be told apart in a failure message.
void PrintTo(const Case& c, std::ostream* os) {
  for (const char* a : c.args) *os << '[' << a << ']';
}

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, Reads) {
  std::vector<const char*> argv = {"dudazavu"};
  // The arguments proper begin at index 1, after the program name, as they do in main.
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  StartRequest request = readCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(request.refusal, GetParam().refusal);
  if (!request.refused()) {
    EXPECT_EQ(request.mode, GetParam().mode);
    EXPECT_EQ(request.operands, GetParam().operands);
  }
}

// A slash does not make an option: "/?" asks for the usage, but "/d:\x" is an operand, and so is a
// lone "-". Operands read before "--help" are kept in the request.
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

// Arguments are judged from left to right and the first fault decides, so "--foo --help" is
// refused although "--help" alone would give the usage. At most one operand is allowed, and "--"
// does not lift that limit.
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
        // A control byte of an argument never reaches the terminal through the message.
        {{"--\x1b]0;x\x07"}, Mode::Run, {}, "unknown option '--?]0;x?'"},
    }));

}  // namespace
}  // namespace dz::posix
