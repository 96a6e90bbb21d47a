#include "platform/posix/host_drives.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dosbox_config.h"
#include "platform/host.h"
#include "platform/posix/host_dos.h"
#include "platform/posix/host_path.h"

namespace dz::posix {

namespace {

constexpr std::string_view kEnvironmentName = "DUDAZAVU_DRIVES";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// "~", "$XDG_CONFIG_HOME" (~/.config when unset or not absolute) and "." in a directory of
// the location table.
std::string expandedDirectory(std::string_view directory) {
  std::string home = environment("HOME").value_or("");
  std::string config = environment("XDG_CONFIG_HOME").value_or("");
  if (!config.starts_with('/')) config = home + "/.config";
  auto replaced = [&](std::string_view prefix,
                      const std::string& by) -> std::optional<std::string> {
    if (!directory.starts_with(prefix)) return std::nullopt;
    return by + std::string(directory.substr(prefix.size()));
  };
  if (auto d = replaced("$XDG_CONFIG_HOME", config)) return *d;
  if (auto d = replaced("~", home)) return *d;
  return std::string(directory);
}

HostSystem thisSystem() {
#ifdef __APPLE__
  return HostSystem::MacOs;
#else
  return HostSystem::Linux;
#endif
}

// An image file as a configuration names it: absolute, whether or not it is there now.
std::string imageFileOf(std::string_view typed) {
  std::string text = typed.find('/') == std::string_view::npos && !typed.starts_with('~')
                         ? "./" + std::string(typed)
                         : std::string(typed);
  auto resolved = resolveHostPath(text);
  if (!resolved) return std::string(typed);
  std::string path = resolved->existing;
  for (const std::string& name : resolved->missing) path += (path == "/" ? "" : "/") + name;
  return path;
}

bool addAssignments(const std::vector<DriveAssignment>& list, const std::string& origin,
                    DriveSetup& setup, std::string& whyNot) {
  for (const DriveAssignment& a : list) {
    // Z: stays the host's root, so that every host path has a drive and none falls back to
    // another file; DOSBox keeps Z: for itself too.
    if (a.drive == kHostDrive) {
      whyNot = "drive Z: is the host's root here; give the folder another letter";
      return false;
    }
    std::optional<std::string> folder = hostFolderOf(a.folder);
    if (!folder) {
      whyNot = "the folder of drive " + std::string(1, driveLetter(a.drive)) + ": (" + a.folder +
               ") is not a directory";
      return false;
    }
    // Given twice, the later one wins, as a later option does.
    setup.drives.remove(a.drive);
    (void)setup.drives.add({a.drive, HostFolder{*folder}, origin});
  }
  return true;
}

void addMounts(const ConfigReading& reading, const std::string& file, DriveSetup& setup) {
  for (const ConfigMount& mount : reading.mounts) {
    if (mount.drive == kHostDrive) continue;  // DOSBox's own drive, which it never mounts
    std::string origin = file + ":" + std::to_string(mount.line);
    switch (mount.kind) {
      case ConfigMount::Kind::Unmount:
        setup.drives.remove(mount.drive);
        break;
      case ConfigMount::Kind::Folder: {
        // A folder that is not there fails to mount in the emulator too.
        std::optional<std::string> folder = hostFolderOf(mount.paths.front());
        if (folder) (void)setup.drives.add({mount.drive, HostFolder{*folder}, origin});
        break;
      }
      case ConfigMount::Kind::Image: {
        DiskImage image{{}, mount.type, mount.fileSystem, mount.geometry};
        for (const std::string& path : mount.paths) image.images.push_back(imageFileOf(path));
        (void)setup.drives.add({mount.drive, image, origin});
        break;
      }
    }
  }
}

}  // namespace

std::vector<std::string> dosboxConfigFiles() {
  std::vector<std::string> files;
  for (const ConfigLocation& location : dosboxConfigLocations(thisSystem())) {
    std::string directory = expandedDirectory(location.directory);
    auto names = listDirectory(directory);
    if (!names) continue;
    if (auto name = pickConfigName(*names, location.name)) {
      std::string file = directory == "." ? *name : directory + "/" + *name;
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
  }
  return files;
}

DriveSetup hostDriveSetup(const std::vector<std::string>& driveOptions) {
  DriveSetup setup;
  std::string whyNot;
  if (!driveOptions.empty()) {
    setup.source = "--drive";
    for (const std::string& option : driveOptions) {
      auto assignment = readDriveAssignment(option, whyNot);
      if (!assignment || !addAssignments({*assignment}, "--drive", setup, whyNot)) {
        setup.refusal = "--drive " + option + ": " + whyNot;
        return setup;
      }
    }
    return setup;
  }
  if (auto variable = environment(kEnvironmentName.data())) {
    setup.source = std::string(kEnvironmentName);
    auto list = readDriveList(*variable, whyNot);
    if (!list || !addAssignments(*list, setup.source, setup, whyNot)) {
      setup.notes.push_back(setup.source + " not used: " + whyNot);
      setup.drives = {};
    }
    return setup;
  }
  for (const std::string& file : dosboxConfigFiles()) {
    std::string failure;
    std::optional<std::string> text = host::readTextFile(file, failure);
    ConfigReading reading = text ? readDosboxConfig(*text) : ConfigReading{{}, failure};
    if (!reading.failure.empty()) {
      setup.notes.push_back("DOSBox configuration " + file + " not used: " + reading.failure);
      continue;
    }
    addMounts(reading, file, setup);
    setup.source += (setup.source.empty() ? "" : ", ") + file;
  }
  return setup;
}

}  // namespace dz::posix
