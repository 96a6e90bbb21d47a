// The process: host conventions first, then the whole program on the real machine.
#include <cstdio>
#include <string>

#include "platform/posix/command_line.h"
#include "platform/posix/key_test.h"
#include "platform/posix/posix_machine.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: dudazavu [PATH]\n"
    "       dudazavu --keys\n"
    "\n"
    "Configures the TOLVANE file manager by editing the settings inside its program file\n"
    "TL.COM, in place. PATH is the directory that holds TL.COM: a host directory such as\n"
    "~/tolvane or build/demo, or a DOS path such as Z:\\HOME\\ALICE\\TOLVANE or ..\\TLV.\n"
    "Without PATH, TL.COM is looked for in the current directory.\n"
    "\n"
    "  -h, --help, /?   show this text\n"
    "  --version        show the version\n"
    "  --keys           show what each key sends and the PC key it becomes, to find out\n"
    "                   why a key does not work (Ctrl-C leaves)\n";

}  // namespace

int main(int argc, char** argv) {
  dz::posix::StartRequest request = dz::posix::readCommandLine(argc, argv);
  switch (request.kind) {
    case dz::posix::StartRequest::Kind::Usage:
      std::fputs(kUsage, stdout);
      return 0;
    case dz::posix::StartRequest::Kind::Version:
      std::puts("DUDAZAVU Ver 3.00 - TOLVANE CONFIGURATION UTILITY (dudazavu " DZ_VERSION ")");
      return 0;
    case dz::posix::StartRequest::Kind::KeyTest:
      return dz::posix::runKeyTest();
    case dz::posix::StartRequest::Kind::Run:
      break;
  }
  std::string whyNot;
  auto host = dz::posix::PosixMachine::start(whyNot);
  if (!host) {
    std::fprintf(stderr, "dudazavu: %s\n", whyNot.c_str());
    return 1;
  }
  dz::Machine machine = host->machine();
  int status = dz::runDudazavu(machine, request.argument);
  host->finish();
  return status;
}
