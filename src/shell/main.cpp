// The process: host conventions first, then the whole program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/command_line.h"
#include "shell/program.h"
#ifdef _WIN32
#include <vector>

#include "platform/win32/win32_key_test.h"
#include "platform/win32/win32_machine.h"
#else
#include "platform/posix/key_test.h"
#include "platform/posix/posix_machine.h"
#endif

namespace {

// Kept within 80 columns.
#ifdef _WIN32
constexpr const char* kUsage =
    "Usage: dudazavu [PATH]\n"
    "       dudazavu --help | --version\n"
    "\n"
    "Configures the TOLVANE file manager by editing the settings inside its program\n"
    "file TL.COM, in place. PATH is the directory that holds TL.COM, such as\n"
    "C:\\GAMES\\TLV, ..\\TLV or D:. Without PATH, TL.COM is looked for in the current\n"
    "directory. Put -- before a PATH that begins with '-'.\n"
    "\n"
    "Options:\n"
    "  -h, --help, /?   show this text\n"
    "  --version        show the version\n"
    "\n"
    "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the prompt. The console\n"
    "window must be at least 80 columns by 25 rows.\n"
    "\n"
    "Exit status:\n"
    "  0     ended from the main menu\n"
    "  1     the command line or the console was refused\n"
    "  2     TL.COM not found\n"
    "  13    TL.COM is write protected, in use, or access was denied\n"
    "  24    too many files open\n"
    "  100   unknown TOLVANE version\n"
    "  101   TL.COM could not be read or written whole\n"
    "  other a DOS error number\n";
#else
constexpr const char* kUsage =
    "Usage: dudazavu [PATH]\n"
    "       dudazavu --keys\n"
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
    "  --keys           show the bytes each key sends and the PC key they become,\n"
    "                   to find out why a key does not work; Ctrl-C leaves\n"
    "\n"
    "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the shell.\n"
    "\n"
    "The terminal must be able to move the cursor. A window smaller than 80 x 25 is\n"
    "asked to resize; until it fits, the program waits and keys do nothing but quit.\n"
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
#endif

constexpr const char* kVersion =
    "DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY (dudazavu " DZ_VERSION ")\n";

// A text that cannot be written (a closed pipe, a full disk) is a failure, not a success.
int print(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "dudazavu: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

#ifdef _WIN32
int main() {
  std::vector<std::string> arguments = dz::win32::commandLineArguments();
  std::vector<const char*> pointers;
  for (const std::string& a : arguments) pointers.push_back(a.c_str());
  pointers.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  const char* const* argv = pointers.data();
#else
int main(int argc, char** argv) {
#endif
  dz::StartRequest request = dz::readCommandLine(argc, argv);
  if (request.refused()) {
    std::fprintf(stderr, "dudazavu: %s. Try 'dudazavu --help'.\n", request.refusal.c_str());
    return 1;
  }
  switch (request.mode) {
    case dz::Mode::Usage:
      return print(kUsage);
    case dz::Mode::Version:
      return print(kVersion);
    case dz::Mode::KeyTest:
#ifdef _WIN32
      return dz::win32::runKeyTest();
#else
      return dz::posix::runKeyTest();
#endif
    case dz::Mode::Run:
      break;
  }
  std::optional<std::string> argument = request.argument();
  std::string whyNot;
#ifdef _WIN32
  auto host = dz::win32::Win32Machine::start(whyNot);
#else
  auto host = dz::posix::PosixMachine::start(whyNot);
#endif
  if (!host) {
    std::fprintf(stderr, "dudazavu: %s\n", whyNot.c_str());
    return 1;
  }
  dz::Machine machine = host->machine();
  int status = dz::runDudazavu(machine, argument);
  host->finish();
  return status;
}
