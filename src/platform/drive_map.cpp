#include "platform/drive_map.h"

#include <algorithm>

namespace dz {

bool DriveMap::add(MappedDrive drive) {
  if (find(drive.drive)) return false;
  auto at = std::find_if(drives_.begin(), drives_.end(),
                         [&](const MappedDrive& d) { return d.drive > drive.drive; });
  drives_.insert(at, std::move(drive));
  return true;
}

void DriveMap::remove(std::uint8_t drive) {
  std::erase_if(drives_, [drive](const MappedDrive& d) { return d.drive == drive; });
}

const MappedDrive* DriveMap::find(std::uint8_t drive) const {
  auto it = std::find_if(drives_.begin(), drives_.end(),
                         [drive](const MappedDrive& d) { return d.drive == drive; });
  return it == drives_.end() ? nullptr : &*it;
}

const HostFolder* DriveMap::folderOf(std::uint8_t drive) const {
  const MappedDrive* mapped = find(drive);
  return mapped ? std::get_if<HostFolder>(&mapped->backing) : nullptr;
}

std::string describeDrives(const DriveMap& drives, std::string_view source) {
  constexpr std::string_view kLabel = "  drives    ";
  if (drives.empty()) {
    return std::string(kLabel) + "none besides Z:" +
           (source.empty() ? std::string(" (no --drive, DUDAZAVU_DRIVES or DOSBox configuration)")
                           : " (from " + std::string(source) + ")") +
           "\n";
  }
  std::string text;
  for (const MappedDrive& d : drives.drives()) {
    text += text.empty() ? kLabel : std::string(kLabel.size(), ' ');
    text += std::string(1, driveLetter(d.drive)) + ": ";
    if (const auto* folder = std::get_if<HostFolder>(&d.backing)) {
      text += folder->path;
    } else {
      const auto& image = std::get<DiskImage>(d.backing);
      text += "disk image";
      for (const std::string& file : image.images) text += " " + file;
    }
    text += " (from " + d.origin + ")\n";
  }
  return text;
}

std::optional<DriveAssignment> readDriveAssignment(std::string_view text, std::string& whyNot) {
  // "C=DIR", and "C:=DIR" as a DOS user may write the drive.
  std::size_t equals = text.find('=');
  std::string_view letter = text.substr(0, std::min(equals, text.size()));
  if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
  std::optional<std::uint8_t> drive =
      letter.size() == 1 ? driveNumber(letter[0]) : std::optional<std::uint8_t>{};
  if (equals == std::string_view::npos || !drive) {
    whyNot = "'" + std::string(text) + "' is not DRIVE=FOLDER, such as C=~/dos";
    return std::nullopt;
  }
  if (equals + 1 == text.size()) {
    whyNot = "drive " + std::string(1, driveLetter(*drive)) + ": is given no folder";
    return std::nullopt;
  }
  return DriveAssignment{*drive, std::string(text.substr(equals + 1))};
}

std::optional<std::vector<DriveAssignment>> readDriveList(std::string_view text,
                                                          std::string& whyNot) {
  std::vector<DriveAssignment> list;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(';', start), text.size());
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    auto assignment = readDriveAssignment(part, whyNot);
    if (!assignment) return std::nullopt;
    list.push_back(std::move(*assignment));
  }
  return list;
}

}  // namespace dz
