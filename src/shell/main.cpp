// The process: host conventions first, then the whole program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/command_line.h"
#include "platform/posix/host_path.h"
#include "platform/posix/posix_machine.h"
#include "shell/program.h"

namespace {

// Kept within 80 columns.
constexpr const char* kUsage =
    "Usage: dudazavu [PATH]\n"
    "       dudazavu --help | --version\n"
    "\n"
    "Configures the TOLVANE file manager by editing the settings inside its program\n"
    "file TL.COM, in place. PATH is the directory that holds TL.COM: a host path such\n"
    "as ~/tolvane or build/demo, or a DOS path such as ..\\TLV or Z:\\HOME\\ALICE\\TLV.\n"
    "Without PATH, TL.COM is looked for in the current directory. Put -- before a\n"
    "PATH that begins with '-'.\n"
    "\n"
    "Options:\n"
    "  -h, --help, /?   show this text\n"
    "  --version        show the version\n"
    "\n"
    "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the shell. The terminal\n"
    "must be at least 80 columns by 25 rows and able to move the cursor.\n"
    "\n"
    "Exit status:\n"
    "  0     ended from the main menu\n"
    "  1     the command line or the terminal was refused\n"
    "  2     TL.COM not found\n"
    "  13    TL.COM is write protected, or access was denied\n"
    "  24    too many files open\n"
    "  100   unknown TOLVANE version\n"
    "  101   TL.COM could not be read or written whole\n"
    "  other a DOS error number, or 128 + N after signal N\n"
    "\n"
    "Environment:\n"
    "  TERM       the terminal's type; \"dumb\" and the vt100 family get monochrome\n"
    "  NO_COLOR   when set and not empty, monochrome\n"
    "  COLORTERM  \"truecolor\" or \"24bit\" gives the exact PC palette\n";

constexpr const char* kVersion =
    "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY (dudazavu " DZ_VERSION ")\n";

// A text that cannot be written (a closed pipe, a full disk) is a failure, not a success.
int print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "dudazavu: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  dz::posix::StartRequest request = dz::posix::readCommandLine(argc, argv);
  if (request.refused()) {
    std::fprintf(stderr, "dudazavu: %s. Try 'dudazavu --help'.\n", request.refusal.c_str());
    return 1;
  }
  switch (request.mode) {
    case dz::posix::Mode::Usage:
      return print(kUsage);
    case dz::posix::Mode::Version:
      return print(kVersion);
    case dz::posix::Mode::Run:
      break;
  }
  std::optional<std::string> argument = request.argument();
  if (argument) {
    if (auto bridged = dz::posix::bridgeHostDirectory(*argument)) argument = bridged;
  }
  std::string whyNot;
  auto host = dz::posix::PosixMachine::start(whyNot);
  if (!host) {
    std::fprintf(stderr, "dudazavu: %s\n", whyNot.c_str());
    return 1;
  }
  dz::Machine machine = host->machine();
  int status = dz::runDudazavu(machine, argument);
  host->finish();
  return status;
}
