// The drive map of one run on a POSIX host: the folders of --drive, else of DUDAZAVU_DRIVES,
// else the drive mounts of the user's emulator configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"

namespace dz::posix {

struct DriveSetup {
  DriveMap drives;
  // Where the map came from, for --info: "--drive", "DUDAZAVU_DRIVES", the configuration
  // files read, or empty when nothing gave a drive.
  std::string source;
  // One line each for standard error: a configuration that could not be read or used.
  std::vector<std::string> notes;
  // Why a --drive cannot be used, which ends the run; empty when all could.
  std::string refusal;
};

// Reads the environment (HOME, XDG_CONFIG_HOME, DUDAZAVU_DRIVES) and the files it names.
// DUDAZAVU_DRIVES set, even to nothing, is the whole map, so that it can also turn the
// configuration off.
[[nodiscard]] DriveSetup hostDriveSetup(const std::vector<std::string>& driveOptions);

// The configuration files that would be read, in order, each that exists.
[[nodiscard]] std::vector<std::string> dosboxConfigFiles();

}  // namespace dz::posix
