#include "target/target_file.h"

#include <algorithm>

#include "platform/dos_text.h"
#include "platform/typed_path.h"

namespace dz {

namespace {

// DOS keeps at most an eight-character name, the dot and a three-character extension, so a
// component is cut after its twelfth character.
constexpr int kComponentLimit = 12;

constexpr std::string_view kTargetFileName = "TL.COM";

}  // namespace

std::optional<std::size_t> canonicalizePath(Dos& dos, std::string& destination,
                                            std::string_view source) {
  std::size_t stop = std::min(source.find('\0'), source.find('\r'));
  std::string_view input = source.substr(0, stop);

  std::size_t i = 0;
  while (i < input.size() &&
         ((static_cast<unsigned char>(input[i]) <= 0x20) || isDosSeparator(input[i]))) {
    ++i;
  }

  std::uint8_t drive = dos.currentDrive();
  if (i + 1 < input.size() && input[i + 1] == ':') {
    drive = static_cast<std::uint8_t>(input[i] & 0x1F);
    i += 2;
  }

  destination.clear();
  destination += static_cast<char>(0x40 + drive);
  destination += ':';
  destination += '\\';
  if (i < input.size() && input[i] == '\\') {
    ++i;
  } else {
    std::optional<std::string> current = dos.currentDirectory(drive);
    if (!current) return std::nullopt;
    if (!current->empty()) {
      destination += *current;
      destination += '\\';
    }
  }

  std::size_t fileNamePos = destination.size();
  int count = 0;
  for (; i < input.size(); ++i) {
    char c = input[i];
    if (c == '\\') {
      destination += '\\';
      fileNamePos = destination.size();
      count = 0;
    } else if (isDosSeparator(c) || c == ':') {
      break;
    } else if (++count <= kComponentLimit) {
      destination += dosUpper(c);
    }
  }
  return fileNamePos;
}

bool lookUpVersion(VersionMap& map, std::uint16_t fingerprint) {
  map = VersionMap{};
  const KnownVersion* known = findVersion(fingerprint);
  if (!known) return false;
  map = known->map;
  return true;
}

std::int16_t writeStatusOf(const TransferResult& moved, std::size_t expected) {
  if (moved.error == dos_error::kSizeChanged) return kStatusFileReplaced;
  return moved.error == dos_error::kNone && moved.count == expected ? 0 : kStatusShortTransfer;
}

std::string_view statusMessage(std::int16_t status) {
  switch (status) {
    case dos_error::kNotFound:
      return "TOLVANE program file not found";
    case dos_error::kAccessDenied:
      return "Write protected file or access denied";
    case dos_error::kTooManyOpen:
      return "Too many files open";
    case kStatusUnknownVersion:
      return "Unknown TOLVANE version";
    case kStatusShortTransfer:
      return "Unable to read/write to file";
    case kStatusFileReplaced:
      return "TOLVANE program file was replaced or moved while DUDAZAVU ran";
    default:
      return "Unexpected error";
  }
}

void TargetFile::identifyVersion(VersionMap& map, std::uint16_t fingerprint) {
  if (!lookUpVersion(map, fingerprint)) exitStatus = kStatusUnknownVersion;
}

namespace {

// The directory of TL.COM as a DOS text, from the argument: a host path in its DOS form (a path
// to TL.COM itself meaning its directory), anything else in its DOS meaning.
std::string directoryOf(Dos& dos, std::optional<std::string_view> argument) {
  std::string directory(argument.value_or(""));
  if (auto host = dos.hostPath(directory)) {
    directory = host->dosPath;
    std::size_t name = directory.rfind('\\') + 1;
    if (!host->directory && dosUpper(std::string_view(directory).substr(name)) == kTargetFileName) {
      directory.resize(name);
    }
  } else if (auto dosPart = wholeDosPath(directory)) {
    // Without its switches: TL.COM goes below the directory, not in place of its last name.
    directory = std::string(*dosPart);
  }
  if (!directory.empty() && directory.back() != '\\' && directory.back() != ':') {
    directory += '\\';
  }
  return directory;
}

}  // namespace

bool TargetFile::locate(std::optional<std::string_view> argument, bool forWriting) {
  std::optional<std::size_t> fileNamePos =
      canonicalizePath(dos_, targetPath, directoryOf(dos_, argument));
  if (!fileNamePos) {
    exitStatus = dos_error::kNotFound;
    return false;
  }
  targetPath.resize(*fileNamePos);
  targetPath += kTargetFileName;

  // The question moves no call; the header's open is then the one the saves will repeat.
  writeProtected = forWriting && !dos_.canOpenForWriting(targetPath);
  auto header = blockSpan(kHeaderSize);
  readBlock(header, 0, forWriting && !writeProtected ? OpenMode::ReadWrite : OpenMode::Read);
  if (exitStatus != 0) return false;
  identifyVersion(targetMap, fingerprintOf(header));
  return exitStatus == 0;
}

std::optional<int> TargetFile::openTarget(OpenMode mode) {
  if (replaced) {
    exitStatus = kStatusFileReplaced;
    return std::nullopt;
  }
  OpenResult file = dos_.open(targetPath, mode);
  if (file.error != dos_error::kNone) {
    exitStatus = static_cast<std::int16_t>(file.error);
    return std::nullopt;
  }
  if (!targetIdentity) {
    targetIdentity = file.identity;
  } else if (file.identity != *targetIdentity) {
    // Another file under the same name (a new one, a link, a name taken over by another
    // directory): the settings must not land in it.
    (void)dos_.close(file.handle);
    exitStatus = kStatusFileReplaced;
    replaced = true;
    return std::nullopt;
  }
  return file.handle;
}

void TargetFile::readBlock(std::span<std::uint8_t> buffer, std::uint32_t offset, OpenMode mode) {
  std::optional<int> handle = openTarget(mode);
  if (!handle) return;
  dos_.seek(*handle, offset);
  TransferResult moved = dos_.read(*handle, buffer);
  if (moved.error != dos_error::kNone || moved.count != buffer.size()) {
    exitStatus = kStatusShortTransfer;
  }
  (void)dos_.close(*handle);
}

bool TargetFile::holdsIdentifiedVersion(int handle) {
  if (targetMap.label.empty()) return true;
  std::array<std::uint8_t, kHeaderSize> header{};
  dos_.seek(handle, 0);
  TransferResult moved = dos_.read(handle, header);
  if (moved.error != dos_error::kNone || moved.count != header.size()) {
    exitStatus = kStatusShortTransfer;
    return false;
  }
  VersionMap now;
  if (!lookUpVersion(now, fingerprintOf(header)) || now.label != targetMap.label) {
    exitStatus = kStatusFileReplaced;
    replaced = true;
    return false;
  }
  return true;
}

void TargetFile::writeBlock(std::span<const std::uint8_t> buffer, std::uint32_t offset) {
  std::optional<int> handle = openTarget(OpenMode::ReadWrite);
  if (!handle) return;
  if (!holdsIdentifiedVersion(*handle)) {
    (void)dos_.close(*handle);
    return;
  }
  dos_.seek(*handle, offset);
  TransferResult moved = dos_.write(*handle, buffer);
  if (moved.error == dos_error::kSizeChanged) resized = true;
  std::int16_t status = writeStatusOf(moved, buffer.size());
  // A written file that cannot be flushed to stable storage may not hold the settings.
  if (dos_.close(*handle) != dos_error::kNone && status == 0) status = kStatusShortTransfer;
  if (status != 0) exitStatus = status;
  if (status == kStatusFileReplaced) replaced = true;
}

}  // namespace dz
