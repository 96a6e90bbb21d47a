// The drive mounts of an emulator's configuration file, read as the emulator reads them: the
// `mount` and `imgmount` commands of its [autoexec] section, in order. Pure text rules; where
// the files lie and how a folder resolves is the host's part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct ConfigMount {
  enum class Kind {
    Folder,   // mount C FOLDER
    Image,    // imgmount C IMAGE...
    Unmount,  // mount -u C: a later mount of C may follow
  };
  Kind kind = Kind::Folder;
  std::uint8_t drive = 0;          // counted from 1 for A
  std::vector<std::string> paths;  // as written, quotes removed: one folder, or the images
  std::string type;                // -t, lower case; empty when not given
  std::string fileSystem;          // -fs of an imgmount, lower case
  std::string geometry;            // -size of an imgmount, as written
  int line = 0;                    // counted from 1
};

struct ConfigReading {
  std::vector<ConfigMount> mounts;
  // Why the text is not a configuration that can be trusted, with the line; empty when it is.
  std::string failure;
};

// A mount of a CD-ROM or of anything but a folder, and an imgmount to a drive number (the
// emulator's BIOS disks 0-3, no DOS drive), are left out: they give no drive whose files the
// program could reach as a folder.
[[nodiscard]] ConfigReading readDosboxConfig(std::string_view text);

// Where the emulator and its common forks look for their configuration without being told: a
// directory and a file name. A name with '*' stands for the newest version of a versioned
// name ("dosbox-*.conf": dosbox-0.74-3.conf before dosbox-0.74.conf). Directories here are
// still to be resolved: "~" is the home directory, "$XDG_CONFIG_HOME" and "%LOCALAPPDATA%"
// the environment variables, "." the working directory.
struct ConfigLocation {
  std::string directory;
  std::string name;
};
enum class HostSystem { Linux, MacOs, Windows };
[[nodiscard]] std::vector<ConfigLocation> dosboxConfigLocations(HostSystem system);

// Of the names in a directory, the one that `pattern` names; for a versioned pattern the
// newest version by its numbers.
[[nodiscard]] std::optional<std::string> pickConfigName(const std::vector<std::string>& names,
                                                        std::string_view pattern);

}  // namespace dz
