// The settings commands on the host's own files, in a child process where the test makes
// system calls fail or signals arrive: what the process leaves in TL.COM and says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/host_dos.h"
#include "sample_file.h"
#include "settings_text/commands.h"
#include "syscall_fault.h"
#include "temp_dir.h"

namespace dz::posix {
namespace {

class TextConsole final : public settings::Console {
 public:
  void out(std::string_view text) override { output += text; }
  void error(std::string_view line) override { (output += line) += '\n'; }
  std::string output;
};

// The host's files, with a signal raised just before the nth write.
class SignalAtWrite final : public Dos {
 public:
  SignalAtWrite(Dos& dos, int nth, int sig) : dos_(dos), nth_(nth), sig_(sig) {}
  std::uint8_t currentDrive() override { return dos_.currentDrive(); }
  std::optional<std::string> currentDirectory(std::uint8_t d) override {
    return dos_.currentDirectory(d);
  }
  std::optional<HostPath> hostPath(std::string_view typed) override { return dos_.hostPath(typed); }
  bool canOpenForWriting(std::string_view path) override { return dos_.canOpenForWriting(path); }
  OpenResult open(std::string_view path, OpenMode mode) override { return dos_.open(path, mode); }
  void seek(int handle, std::uint32_t offset) override { dos_.seek(handle, offset); }
  TransferResult read(int handle, std::span<std::uint8_t> into) override {
    return dos_.read(handle, into);
  }
  TransferResult write(int handle, std::span<const std::uint8_t> from) override {
    if (++writes_ == nth_) raise(sig_);
    return dos_.write(handle, from);
  }
  std::uint16_t flush(int handle) override { return dos_.flush(handle); }
  std::uint16_t close(int handle) override { return dos_.close(handle); }
  void holdEndingSignals() override { dos_.holdEndingSignals(); }

 private:
  Dos& dos_;
  int nth_;
  int sig_;
  int writes_ = 0;
};

constexpr std::string_view kThreeBlocks =
    "[printer_codes]\nreset = \"1B 45\"\n"
    "[preferences]\nverify = \"OFF\"\n"
    "[colors.color.menu]\nbackground = \"BLACK on GREEN\"\n";

std::vector<std::uint8_t> sample() {
  return sample::buildSampleFile("3.00").value();
}

// A signal between two blocks of an import waits: every block is written and the import
// reports it, and then the signal ends the process.
TEST(SettingsOnHost, ASignalBetweenTheBlocksOfAnImportWaitsForAllOfThem) {
  test::TempDir whole;
  std::string expected = whole.write("TL.COM", sample());
  {
    HostDos dos;
    TextConsole console;
    ASSERT_EQ(settings::importSettings(dos, console, whole.path(), "s.toml", kThreeBlocks, false),
              0)
        << console.output;
  }
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    std::string tl = dir.write("TL.COM", sample());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
      int code = 0;
      {
        HostDos host;
        SignalAtWrite dos(host, 2, sig);
        TextConsole console;
        code = settings::importSettings(dos, console, dir.path(), "s.toml", kThreeBlocks, false);
        (void)!::write(report[1], console.output.data(), console.output.size());
      }
      _exit(100 + code);
    }
    ::close(report[1]);
    std::string said;
    char chunk[512];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) {
      said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << status;
    EXPECT_TRUE(said.starts_with("Written to ")) << said;
    EXPECT_TRUE(said.ends_with(": printer codes, preferences, colours for colour adapters.\n"))
        << said;
    EXPECT_EQ(test::readHostFile(tl), test::readHostFile(expected)) << sig;
  }
}

// The report asks whether TL.COM could be written without opening it for writing, which
// would copy a file of an overlay's lower layer up: here every such open would fail.
TEST(SettingsOnHost, TheReportNeverOpensTlComForWriting) {
  test::TempDir dir;
  dir.write("TL.COM", sample());
  std::vector<test::SyscallFault> faults = {
      {SYS_openat, EPERM, 2, O_ACCMODE, O_WRONLY},
      {SYS_openat, EPERM, 2, O_ACCMODE, O_RDWR},
  };
  std::optional<int> status = test::withFaults(faults, [&] {
    HostDos dos;
    TextConsole console;
    if (settings::reportFile(dos, console, dir.path()) != 0) return 1;
    return console.output.find(
               "\n  writable  yes (asked of the host without writing anything)\n") !=
                   std::string::npos
               ? 0
               : 2;
  });
  if (!status) GTEST_SKIP() << "system calls cannot be filtered here";
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace dz::posix
