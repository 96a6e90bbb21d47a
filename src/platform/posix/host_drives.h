// The drive map of one run on a POSIX host: the folders of --drive, else of DUDAZAVU_DRIVES,
// else the drive mounts of the user's emulator configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"

namespace dz::posix {

// Reads the environment (HOME, XDG_CONFIG_HOME, DUDAZAVU_DRIVES) and the files it names.
// DUDAZAVU_DRIVES set, even to nothing, is the whole map, so that it can also turn the
// configuration off.
[[nodiscard]] DriveSetup hostDriveSetup(const std::vector<std::string>& driveOptions);

// The configuration files that would be read, in order, each that exists.
[[nodiscard]] std::vector<std::string> dosboxConfigFiles();

}  // namespace dz::posix
