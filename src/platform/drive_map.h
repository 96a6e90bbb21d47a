// Which DOS drive letters the user's own setup gives the program, and what backs each: a host
// folder (as an emulator's `mount` gives one) or a disk image (as its `imgmount` does). The
// map is the one answer to "what is drive C:" for every machine that reaches host files;
// the drives it does not name keep the machine's own meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dz {

// A host directory, by its absolute host path.
struct HostFolder {
  std::string path;
  friend bool operator==(const HostFolder&, const HostFolder&) = default;
};

// Disk image files behind one drive, as an imgmount line names them: the images by absolute
// host path (more than one for a set of floppies or CDs to swap), and its type, file system
// and geometry as written there, folded to lower case ("hdd", "fat", "512,63,16,142").
struct DiskImage {
  std::vector<std::string> images;
  std::string type;
  std::string fileSystem;
  std::string geometry;
  friend bool operator==(const DiskImage&, const DiskImage&) = default;
};

using DriveBacking = std::variant<HostFolder, DiskImage>;

struct MappedDrive {
  std::uint8_t drive = 0;  // counted from 1 for A, as DOS counts drives
  DriveBacking backing;
  // Where the mapping came from, for --info and for messages: "--drive",
  // "DUDAZAVU_DRIVES", or a configuration file and its line.
  std::string origin;
  friend bool operator==(const MappedDrive&, const MappedDrive&) = default;
};

constexpr char driveLetter(std::uint8_t drive) {
  return static_cast<char>('@' + drive);
}

// The drive number of a letter in either case; nothing for any other character.
constexpr std::optional<std::uint8_t> driveNumber(char letter) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 0x20) : letter;
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  return static_cast<std::uint8_t>(upper - '@');
}

class DriveMap {
 public:
  // Maps the drive; a drive already mapped keeps its first backing, as a second mount of
  // one letter fails in an emulator. False when it was already mapped.
  bool add(MappedDrive drive);
  void remove(std::uint8_t drive);

  [[nodiscard]] const MappedDrive* find(std::uint8_t drive) const;
  // The host folder behind the drive, if a host folder is what backs it.
  [[nodiscard]] const HostFolder* folderOf(std::uint8_t drive) const;
  // In order of drive letter.
  [[nodiscard]] const std::vector<MappedDrive>& drives() const { return drives_; }
  [[nodiscard]] bool empty() const { return drives_.empty(); }

 private:
  std::vector<MappedDrive> drives_;
};

// The drive map of one run and how it was found.
struct DriveSetup {
  DriveMap drives;
  // What gave the map, for --info: "--drive", "DUDAZAVU_DRIVES", the configuration files
  // read, or empty when nothing did.
  std::string source;
  // One line each for standard error: a setting or configuration that could not be used.
  std::vector<std::string> notes;
  // Why a --drive cannot be used, which ends the run; empty when all could.
  std::string refusal;
};

// The map as --info tells it: a line for each drive, with where it came from, or one that says
// there is none; `source` names what gave the map.
[[nodiscard]] std::string describeDrives(const DriveMap& drives, std::string_view source);

// One "C=DIR" of --drive or of DUDAZAVU_DRIVES: the drive and the folder as written; nothing,
// with `whyNot` set, for a text that is not one.
struct DriveAssignment {
  std::uint8_t drive = 0;
  std::string folder;
};
[[nodiscard]] std::optional<DriveAssignment> readDriveAssignment(std::string_view text,
                                                                 std::string& whyNot);

// DUDAZAVU_DRIVES: assignments separated by ';' (empty parts are skipped). Nothing, with
// `whyNot` set, when any part is not one.
[[nodiscard]] std::optional<std::vector<DriveAssignment>> readDriveList(std::string_view text,
                                                                        std::string& whyNot);

}  // namespace dz
