// The process: host conventions first, then the whole program on the real machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/command_line.h"
#include "settings_text/commands.h"
#include "settings_text/text_forms.h"
#include "shell/program.h"
#ifdef _WIN32
#include <vector>

#include "platform/win32/win32_dos.h"
#include "platform/win32/win32_key_test.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_text_files.h"
#else
#include "platform/posix/host_dos.h"
#include "platform/posix/host_drives.h"
#include "platform/posix/key_test.h"
#include "platform/posix/posix_machine.h"
#include "platform/posix/text_files.h"
#endif

namespace {

// Kept within 80 columns; the parts the systems share, then each system's own.
#define DZ_USAGE_SYNOPSIS                                 \
  "Usage: dudazavu [PATH]\n"                              \
  "       dudazavu --export [-o FILE [--force]] [PATH]\n" \
  "       dudazavu --import FILE [--dry-run] [PATH]\n"    \
  "       dudazavu --info [PATH]\n"                       \
  "       dudazavu --keys\n"                              \
  "       dudazavu --help | --version\n"                  \
  "\n"                                                    \
  "Configures the TOLVANE file manager by editing the settings inside its program\n"
#define DZ_USAGE_OPTIONS                                                            \
  "Options:\n"                                                                      \
  "  --export           write the settings of TL.COM to standard output as TOML\n"  \
  "  -o, --output FILE  with --export: write them to FILE, which must not exist\n"  \
  "  --force            with -o: replace FILE if it exists\n"                       \
  "  --import FILE      set what the settings text FILE names, after checking\n"    \
  "                     all of it: any error writes nothing; - is standard input\n" \
  "  --dry-run          with --import: tell what would change, and write nothing\n" \
  "  --info             tell what TL.COM is: version, size, blocks, writability\n"  \
  "  -h, --help, /?     show this text\n"                                           \
  "  --version          show the version\n"

#ifdef _WIN32
constexpr const char* kUsage = DZ_USAGE_SYNOPSIS
    "file TL.COM, in place. PATH is the directory that holds TL.COM, such as\n"
    "C:\\GAMES\\TLV, \"C:\\My Games\\TLV\", ..\\TLV or D:. Without PATH, TL.COM is looked\n"
    "for in the current directory. Put -- before a PATH that begins with '-'.\n"
    "\n" DZ_USAGE_OPTIONS
    "  --keys             show what the console reports for each key and the PC\n"
    "                     key it becomes, to find out why a key does not work;\n"
    "                     Ctrl-C leaves\n"
    "\n"
    "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the prompt.\n"
    "\n"
    "The console window is made 80 x 25 where it can be; until it is that large, the\n"
    "program waits and keys do nothing but quit.\n"
    "\n"
    "Exit status:\n"
    "  0     ended from the main menu, or the command did its work\n"
    "  1     the command line, the console or the settings text was refused\n"
    "  2     TL.COM not found\n"
    "  13    TL.COM is write protected, in use, or access was denied\n"
    "  24    too many files open\n"
    "  100   unknown TOLVANE version\n"
    "  101   TL.COM could not be read or written whole\n"
    "  other a DOS error number\n";
#else
constexpr const char* kUsage = DZ_USAGE_SYNOPSIS
    "file TL.COM, in place. PATH is the directory that holds TL.COM: a host path such\n"
    "as ~/tolvane or build/demo, or a DOS path such as ..\\TLV or Z:\\HOME\\ALICE\\TLV.\n"
    "Without PATH, TL.COM is looked for in the current directory. Put -- before a\n"
    "PATH that begins with '-'.\n"
    "\n" DZ_USAGE_OPTIONS
    "  --keys             show the bytes each key sends and the PC key they become,\n"
    "                     to find out why a key does not work; Ctrl-C leaves\n"
    "\n"
    "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the shell.\n"
    "\n"
    "The terminal must be able to move the cursor. A window smaller than 80 x 25 is\n"
    "asked to resize; until it fits, keys are thrown away, except the quit keys in\n"
    "the main menu.\n"
    "\n"
    "Exit status:\n"
    "  0     ended from the main menu, or the command did its work\n"
    "  1     the command line, the terminal or the settings text was refused, or\n"
    "        the file of --import or -o could not be read or written\n"
    "  2     TL.COM not found\n"
    "  13    TL.COM is write protected, or access was denied\n"
    "  24    too many files open\n"
    "  100   unknown TOLVANE version\n"
    "  101   TL.COM could not be read or written whole\n"
    "  102   TL.COM was replaced or moved while dudazavu ran\n"
    "  other a DOS error number, or 128 + N after signal N\n"
    "\n"
    "Environment:\n"
    "  TERM       the terminal's type: \"dumb\" is refused, the vt100 family monochrome\n"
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

// What the settings commands say: errors at once on standard error, the text kept for the end
// so that a failed command leaves no half-written output.
class HostConsole final : public dz::settings::Console {
 public:
  explicit HostConsole(const dz::DriveMap& drives) : drives_(drives) {}

  void out(std::string_view text) override { output_ += text; }
  // A settings text may hold escapes that would reach the terminal.
  void error(std::string_view line) override {
    std::string shown = dz::settings::printable(line);
    std::fprintf(stderr, "%s\n", shown.c_str());
  }
  std::string pathName(std::string_view dosPath) override {
    std::optional<std::string> host = hostPathOf(dosPath);
    if (host) targetHostPath_ = *host;
    return host && *host != dosPath
               ? std::string(dosPath) + " (" + dz::settings::printable(*host) + ")"
               : std::string(dosPath);
  }

  const std::string& output() const { return output_; }
  const std::optional<std::string>& targetHostPath() const { return targetHostPath_; }

 private:
  // A missing file has no host path; its directory may.
  std::optional<std::string> hostPathOf(std::string_view dosPath) const {
#ifdef _WIN32
    // A DOS path is already a Windows path, and names the same file.
    return std::string(dosPath);
#else
    if (auto host = dz::posix::hostPathOf(dosPath, nullptr, drives_)) return host;
    std::size_t slash = dosPath.rfind('\\');
    if (slash == std::string_view::npos) return std::nullopt;
    auto directory = dz::posix::hostPathOf(dosPath.substr(0, slash + 1), nullptr, drives_);
    if (!directory) return std::nullopt;
    return (directory->ends_with('/') ? *directory : *directory + "/") +
           std::string(dosPath.substr(slash + 1));
#endif
  }

  const dz::DriveMap& drives_;
  std::string output_;
  std::optional<std::string> targetHostPath_;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "dudazavu: %s\n", dz::settings::printable(message).c_str());
  return 1;
}

#ifdef _WIN32
namespace platform = dz::win32;
using HostDos = dz::win32::Win32Dos;
#else
namespace platform = dz::posix;
using HostDos = dz::posix::HostDos;
#endif

// --export, --import and --info: no terminal, the host's files as DOS drives.
int runSettingsCommand(const dz::StartRequest& request, std::optional<std::string> argument,
                       const dz::DriveMap& drives, std::string_view driveSource) {
#ifdef _WIN32
  HostDos dos;
#else
  HostDos dos(drives);
#endif
  HostConsole console(drives);
  int status = 0;
  switch (request.mode) {
    case dz::Mode::Export:
      status = dz::settings::exportSettings(dos, console, argument);
      break;
    case dz::Mode::Import: {
      std::string whyNot;
      std::optional<std::string> text = platform::readTextFile(request.importFile, whyNot);
      if (!text) return fail("cannot read " + request.importFile + ": " + whyNot);
      status = dz::settings::importSettings(dos, console, argument, request.importFile, *text,
                                            request.dryRun);
      break;
    }
    default:
      status = dz::settings::reportFile(dos, console, argument);
      console.out(dz::describeDrives(drives, driveSource));
      break;
  }
  if (status != 0) return status;
  if (!request.output) return print(console.output().c_str());
  const std::string& file = *request.output;
  if (console.targetHostPath() && platform::sameHostFile(file, *console.targetHostPath())) {
    return fail("refusing to write the settings text over TL.COM itself: " + file);
  }
  std::string whyNot;
  if (!platform::writeTextFile(file, console.output(), request.force, whyNot)) {
    return fail("cannot write " + file + ": " + whyNot);
  }
  return 0;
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
      return platform::runKeyTest();
    case dz::Mode::Run:
    case dz::Mode::Export:
    case dz::Mode::Import:
    case dz::Mode::Info:
      break;
  }
  std::optional<std::string> argument = request.argument();
#ifdef _WIN32
  // The drives of Windows are its own.
  if (!request.drives.empty())
    return fail("--drive is for Linux and macOS; Windows has its drives");
  dz::DriveMap drives;
  std::string driveSource;
#else
  dz::posix::DriveSetup setup = dz::posix::hostDriveSetup(request.drives);
  if (!setup.refusal.empty()) return fail(setup.refusal);
  for (const std::string& note : setup.notes) {
    std::fprintf(stderr, "dudazavu: note: %s\n", dz::settings::printable(note).c_str());
  }
  dz::DriveMap drives = setup.drives;
  std::string driveSource = setup.source;
#endif
  if (request.mode != dz::Mode::Run) {
    return runSettingsCommand(request, argument, drives, driveSource);
  }
  std::string whyNot;
#ifdef _WIN32
  auto machine = dz::win32::Win32Machine::start(whyNot);
#else
  auto machine = dz::posix::PosixMachine::start(whyNot, drives);
#endif
  if (!machine) {
    std::fprintf(stderr, "dudazavu: %s\n", whyNot.c_str());
    return 1;
  }
  dz::Machine services = machine->machine();
  int status = dz::runDudazavu(services, argument);
  machine->finish();
  return status;
}
