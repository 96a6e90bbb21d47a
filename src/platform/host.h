// What the program entry needs of the system it runs on. Each host folder beside this file
// (posix/, win32/) implements it once, and the build links the one host it is made for, so
// the entry itself is the same on every system.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/machine.h"

namespace dz::host {

// The screen and keyboard taken over for a session, with the host's files as drives.
class RunningMachine {
 public:
  virtual ~RunningMachine() = default;

  [[nodiscard]] virtual Machine machine() = 0;
  // Shows the last screen and gives the screen and keyboard back, leaving the cursor where
  // the host's prompt belongs below the farewell lines.
  virtual void finish() = 0;
};

// The process's arguments, argv[0] first, in the bytes the program reads: on Windows the
// DOS bytes of what was typed.
[[nodiscard]] std::vector<std::string> arguments(int argc, char** argv);

// The drive letters of this run: the folders of --drive (each "C=DIR"), else those of the
// environment, else the drive mounts of the user's emulator configuration, where the host
// has such drives at all.
[[nodiscard]] DriveSetup driveSetup(const std::vector<std::string>& driveOptions);

// Takes over the screen and keyboard; nothing, with the reason in `whyNot`, when the process
// has none that can show the program. Nothing has been drawn then.
[[nodiscard]] std::unique_ptr<RunningMachine> start(std::string& whyNot, const DriveMap& drives);

// The host's files as DOS drives, without screen or keyboard (--export, --import, --info).
[[nodiscard]] std::unique_ptr<Dos> files(const DriveMap& drives);

// The host path that a canonical DOS path names, for the user's eyes and for telling two
// files apart; for a missing file, its name in the host path of its directory. Nothing when
// not even the directory is there.
[[nodiscard]] std::optional<std::string> hostPathOf(std::string_view dosPath,
                                                    const DriveMap& drives);

// A settings file is a few kilobytes; anything beyond this is not one.
inline constexpr std::size_t kTextFileLimit = 1 << 20;

// The whole file ("-" is standard input); nothing, with the reason, when it cannot be read.
// Paths of text files are host paths as typed.
[[nodiscard]] std::optional<std::string> readTextFile(const std::string& path, std::string& whyNot);

// Writes `text` to a new file, or over an existing one only when `replace`, whole or not at all,
// whatever signal comes meanwhile; false, with the reason, when it could not be written whole. A
// replaced file keeps its owner and group where this process may give them; `whyNot` says so after
// a success when it could not.
[[nodiscard]] bool writeTextFile(const std::string& path, std::string_view text, bool replace,
                                 std::string& whyNot);

// Whether both host paths name one existing file.
[[nodiscard]] bool sameHostFile(const std::string& a, const std::string& b);

// dudazavu --keys: a line for each key with what the host reports and the PC key it
// becomes. Runs until Ctrl-C; the exit code.
[[nodiscard]] int runKeyTest();

// The parts of --help that tell this host's ways: after the synopsis, how PATH is written;
// among the options, what --keys shows; after them, the keys to leave, the screen, the exit
// codes and the environment. Each ends with a newline and stays within 80 columns.
struct HelpText {
  std::string_view paths;
  std::string_view keyTest;
  std::string_view host;
  // Among the options, those that give drive letters, where the host has them to give.
  std::string_view drives;
  // What to do about a drive letter that is not there, '?' standing for the letter: the end
  // of the hint that a run ended on it gives.
  std::string_view missingDrive;
};
[[nodiscard]] HelpText helpText();

}  // namespace dz::host
