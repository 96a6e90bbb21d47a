// The POSIX host: a terminal as screen and keyboard, the host's files as drive Z:.
#include "platform/host.h"

#include "platform/posix/host_dos.h"
#include "platform/posix/host_drives.h"
#include "platform/posix/key_test.h"
#include "platform/posix/posix_machine.h"

namespace dz::host {

std::vector<std::string> arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

DriveSetup driveSetup(const std::vector<std::string>& driveOptions) {
  return posix::hostDriveSetup(driveOptions);
}

std::unique_ptr<RunningMachine> start(std::string& whyNot, const DriveMap& drives) {
  return posix::PosixMachine::start(whyNot, drives);
}

std::unique_ptr<Dos> files(const DriveMap& drives) {
  return std::make_unique<posix::HostDos>(drives);
}

std::optional<std::string> hostPathOf(std::string_view dosPath, const DriveMap& drives) {
  return posix::hostNameOf(dosPath, drives);
}

int runKeyTest() {
  return posix::runKeyTest();
}

HelpText helpText() {
  return {
      .paths =
          "file TL.COM, in place. PATH is the directory that holds TL.COM: a host path such\n"
          "as ~/tolvane or build/demo, or a DOS path such as ..\\TLV or Z:\\HOME\\ALICE\\TLV.\n"
          "Without PATH, TL.COM is looked for in the current directory. Put -- before a\n"
          "PATH that begins with '-'.\n",
      .keyTest =
          "  --keys             show the bytes each key sends and the PC key they become,\n"
          "                     to find out why a key does not work; Ctrl-C leaves\n",
      .host =
          "Keys: in the main menu, Alt-X, F10 or Ctrl-C returns to the shell.\n"
          "\n"
          "The terminal must be able to move the cursor. A window of 80 x 25 or more shows\n"
          "the screen whole; one of 80 x 24 or 80 x 23 (a default xterm, tmux with its\n"
          "status line) shows it with spacer rows left out. A smaller window is asked to\n"
          "resize; until it fits, keys are thrown away, except the quit keys in the main\n"
          "menu.\n"
          "\n"
          "Exit status:\n"
          "  0     ended from the main menu, or the command did its work\n"
          "  1     the command line, the terminal or the settings text was refused, or\n"
          "        the file of --import, -o or --sample could not be read or written\n"
          "  2     TL.COM not found\n"
          "  13    TL.COM is write protected, or access was denied\n"
          "  24    too many files open\n"
          "  100   unknown TOLVANE version\n"
          "  101   TL.COM could not be read or written whole\n"
          "  102   TL.COM was replaced or moved while dudazavu ran, or changed size under\n"
          "        a write. TL.COM is known by its file number and birth time; where the\n"
          "        file system keeps no birth time, by its last change other than through\n"
          "        dudazavu, and a successor made in the same tick of its clock is missed\n"
          "  other a DOS error number, or 128 + N after signal N\n"
          "\n"
          "Environment:\n"
          "  TERM       the terminal's type: \"dumb\" is refused, the vt100 family monochrome\n"
          "  NO_COLOR   when set and not empty, monochrome\n"
          "  COLORTERM  \"truecolor\" or \"24bit\" gives the exact PC palette\n"
          "  DUDAZAVU_DRIVES\n"
          "             drive letters and their folders, as C=~/dos;D=/mnt/cd; set and\n"
          "             empty, none, and no DOSBox configuration is read\n",
      .drives =
          "  --drive D=DIR      give DOS drive D the folder DIR, for each drive; without\n"
          "                     it DUDAZAVU_DRIVES does, or the mount lines of DOSBox's\n"
          "                     configuration\n",
      .missingDrive =
          "give it a folder with --drive ?=DIR, or mount it in the [autoexec] "
          "section of your DOSBox configuration",
  };
}

}  // namespace dz::host
