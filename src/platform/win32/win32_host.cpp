// The Windows host: the console as screen and keyboard, the drives as they are.
#include "platform/host.h"

#include "platform/win32/win32_dos.h"
#include "platform/win32/win32_key_test.h"
#include "platform/win32/win32_machine.h"

namespace dz::host {

std::vector<std::string> arguments(int, char**) {
  return win32::commandLineArguments();
}

// The drive letters are Windows's own: a letter given to a folder would hide a real drive.
DriveSetup driveSetup(const std::vector<std::string>& driveOptions) {
  DriveSetup setup;
  if (!driveOptions.empty()) {
    setup.refusal = "--drive is for Linux and macOS; on Windows the drive letters are Windows's";
  }
  return setup;
}

std::unique_ptr<RunningMachine> start(std::string& whyNot, const DriveMap&) {
  return win32::Win32Machine::start(whyNot);
}

std::unique_ptr<Dos> files(const DriveMap&) {
  return std::make_unique<win32::Win32Dos>();
}

// A DOS path is already a Windows path, and names the same file.
std::optional<std::string> hostPathOf(std::string_view dosPath, const DriveMap&) {
  return std::string(dosPath);
}

int runKeyTest() {
  return win32::runKeyTest();
}

HelpText helpText() {
  return {
      .paths =
          "file TL.COM, in place. PATH is the directory that holds TL.COM, such as\n"
          "C:\\GAMES\\TLV, \"C:\\My Games\\TLV\", ..\\TLV or D:. Without PATH, TL.COM is looked\n"
          "for in the current directory. Put -- before a PATH that begins with '-'.\n",
      .keyTest =
          "  --keys             show what the console reports for each key and the PC\n"
          "                     key it becomes, to find out why a key does not work;\n"
          "                     Ctrl-C leaves\n",
      .host =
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
          "  102   TL.COM was replaced or moved while the program ran, or changed size\n"
          "        under a write: it is known by its volume and file number\n"
          "  other a DOS error number\n",
      .drives = "",
      .missingDrive = "name a drive that Windows has",
  };
}

}  // namespace dz::host
