// What a run that ends on a failure says on standard error: the message with the file, the
// path as typed, the host path, and what to try.
#include "target/closing.h"
#include "target/version.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/keys.h"
#include "shell/program.h"
#include "support/blocks.h"
#include "support/harness.h"
#include "support/keys.h"
#include "support/versions.h"

namespace dz {
namespace {

struct ClosingCase {
  const char* what;
  std::function<void(test::Rig&)> arrange;
  std::optional<std::string_view> argument;
  int exitCode;
  std::vector<std::string> lines;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
  *os << c.what;
}

class ClosingLines : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingLines, NameTheFileAsTypedAndOnTheHostAndSayWhatToTry) {
  const ClosingCase& c = GetParam();
  test::Rig rig("3.00");
  rig.dos().setHostFolder('D', "/home/me/dos");
  c.arrange(rig);
  test::Outcome outcome = rig.run(c.argument);
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  EXPECT_EQ(outcome.closing, c.lines);
}

// A printer code changed and saved, then the editor left without another good save.
void saveOnce(test::Rig& rig) {
  using test::operator+;
  for (std::uint16_t k : test::typed("1\r0\rS S ") + test::Keys{key::kEsc} + test::typed("N")) {
    rig.keys().press(k);
  }
}

std::vector<std::uint8_t> unknownVersion() {
  auto file = test::sampleFile("3.00");
  file[1] = 0x12;
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClosingLines,
    ::testing::Values(
        ClosingCase{
            "not found in the current directory",
            [](test::Rig& r) { r.dos().removeFile(test::kTargetPath); },
            std::nullopt,
            2,
            {"TOLVANE program file not found: D:\\UTIL\\TL.COM",
             "typed: nothing, so the current directory", "host path: /home/me/dos/UTIL/TL.COM",
             "looked in: /home/me/dos/UTIL", "try: give dudazavu the directory that holds TL.COM"}},
        ClosingCase{"a drive that is not there",
                    [](test::Rig&) {},
                    "q:\\tlv",
                    2,
                    {"TOLVANE program file not found: Q:\\TLV\\TL.COM", "typed: q:\\tlv",
                     "try: drive Q: is not there"}},
        ClosingCase{"an unknown version",
                    [](test::Rig& r) { r.dos().addFile(test::kTargetPath, unknownVersion()); },
                    "\\UTIL",
                    100,
                    {"Unknown TOLVANE version: D:\\UTIL\\TL.COM", "typed: \\UTIL",
                     "host path: /home/me/dos/UTIL/TL.COM",
                     "try: this is not TOLVANE " + versionList() +
                         "; give dudazavu the directory of a TL.COM of one of them"}},
        ClosingCase{
            "access denied",
            [](test::Rig& r) { r.dos().failOpen(1, dos_error::kAccessDenied); },
            std::nullopt,
            13,
            {"Write protected file or access denied: D:\\UTIL\\TL.COM",
             "typed: nothing, so the current directory", "host path: /home/me/dos/UTIL/TL.COM",
             "try: check that you may read and write /home/me/dos/UTIL/TL.COM, and that "
             "it is a file"}},
        ClosingCase{
            "too many files",
            [](test::Rig& r) { r.dos().failOpen(1, dos_error::kTooManyOpen); },
            std::nullopt,
            24,
            {"Too many files open: D:\\UTIL\\TL.COM", "typed: nothing, so the current directory",
             "host path: /home/me/dos/UTIL/TL.COM",
             "try: close some other programs, or allow more open files, and start "
             "again"}},
        ClosingCase{
            "a short file",
            [](test::Rig& r) {
              r.dos().addFile(test::kTargetPath, {0xE9, 0x66});
            },
            std::nullopt,
            101,
            {"Unable to read/write to file: D:\\UTIL\\TL.COM",
             "typed: nothing, so the current directory", "host path: /home/me/dos/UTIL/TL.COM",
             "try: the file is shorter than its version's, or the disk failed; "
             "'dudazavu --info' tells what it holds"}},
        ClosingCase{
            "another file in its place at the save",
            [](test::Rig& r) {
              saveOnce(r);
              r.dos().beforeOpen(3, [](MemoryDos& now) {
                now.addFile(test::kTargetPath, test::sampleFile("3.00"));
              });
            },
            std::nullopt,
            kStatusFileReplaced,
            {"TOLVANE program file was replaced or moved while DUDAZAVU ran: "
             "D:\\UTIL\\TL.COM",
             "typed: nothing, so the current directory", "host path: /home/me/dos/UTIL/TL.COM",
             "try: nothing was written to the file that is there now; start dudazavu "
             "again to edit it"}},
        ClosingCase{
            "cut by another program during the save",
            [](test::Rig& r) {
              saveOnce(r);
              const std::size_t cutAt = test::offsetOf("3.00", Block::PrinterCodes) + 1;
              r.dos().duringWrite(1, [cutAt](MemoryDos& d) {
                std::vector<std::uint8_t> cut = d.contents(test::kTargetPath);
                cut.resize(cutAt);
                d.overwriteFile(test::kTargetPath, cut);
              });
            },
            std::nullopt,
            kStatusFileReplaced,
            {"TOLVANE program file was replaced or moved while DUDAZAVU ran: "
             "D:\\UTIL\\TL.COM",
             "typed: nothing, so the current directory", "host path: /home/me/dos/UTIL/TL.COM",
             "try: another program changed the size of TL.COM while dudazavu wrote to "
             "it; see what it holds with 'dudazavu --info' before you start again"}},
        ClosingCase{
            "another error of the host",
            [](test::Rig& r) { r.dos().failOpen(1, 5); },
            std::nullopt,
            5,
            {"Unexpected error: D:\\UTIL\\TL.COM", "typed: nothing, so the current directory",
             "host path: /home/me/dos/UTIL/TL.COM",
             "try: the host failed with error 5; start again, and if it stays, report "
             "it with what 'dudazavu --info' says"}}));

TEST(ClosingLines, GiveTheHostsAdviceForADriveThatIsNotThere) {
  test::Rig rig("3.00");
  Machine machine{rig.video(), rig.keys(), rig.dos()};
  RunEnd end = runDudazavu(machine, "Q:", "give it a folder with --drive ?=DIR");
  EXPECT_EQ(end.closing.back(), "try: drive Q: is not there; give it a folder with --drive Q=DIR");
}

TEST(ClosingLines, AreNoneAfterAGoodRun) {
  test::Rig rig("3.00");
  rig.keys().press(0x2D00);  // Alt-X
  EXPECT_TRUE(rig.run().closing.empty());
}

}  // namespace
}  // namespace dz
