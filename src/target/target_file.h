// The target program file TL.COM as a file: its canonical path, its version, and the block
// reads and writes that open it, move one block in place and close it again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "target/version.h"

namespace dz {

// Status values besides the DOS error numbers of a failed open.
inline constexpr std::int16_t kStatusUnknownVersion = 100;
inline constexpr std::int16_t kStatusShortTransfer = 101;
// TL.COM's path reached another file than the one identified at start.
inline constexpr std::int16_t kStatusFileReplaced = 102;

// Writes the canonical full path of `source` (a text that ends at NUL, carriage return or the
// end of the view) into `destination` and returns the file-name position: just past the last
// backslash written. Nothing when the current directory of the drive cannot be read; the
// destination then holds the drive letter, the colon and the backslash.
[[nodiscard]] std::optional<std::size_t> canonicalizePath(Dos& dos, std::string& destination,
                                                          std::string_view source);

// Fills the map from the fingerprint; an unknown one leaves it empty and returns false.
[[nodiscard]] bool lookUpVersion(VersionMap& map, std::uint16_t fingerprint);

// The status of a write that was to move `expected` bytes in place: 0, 101 for a short or
// failed write, kStatusFileReplaced when another writer changed the file's size meanwhile.
[[nodiscard]] std::int16_t writeStatusOf(const TransferResult& moved, std::size_t expected);

// The message for a status value.
[[nodiscard]] std::string_view statusMessage(std::int16_t status);

// The shared state of one run that concerns the target file. Failures travel only through
// exitStatus: every operation that can fail sets it, and callers test it right after.
class TargetFile {
 public:
  explicit TargetFile(Dos& dos) : dos_(dos) {}

  std::int16_t exitStatus = 0;
  std::array<std::uint8_t, kBlockBufferSize> blockBuffer{};
  std::string targetPath;
  VersionMap targetMap;
  // The file that the first open of targetPath reached, which start-up identifies; every
  // later open must reach it again.
  std::optional<FileIdentity> targetIdentity;
  // Found at start-up: a save could not open the file for writing, which the main menu says
  // before any edit is typed in. The editors still run, and a save still fails as it would.
  bool writeProtected = false;
  // The status of the last save when it failed, 0 again once a later one succeeded. The
  // editor stays open after a failed save; leaving it with this set ends the program with it.
  std::int16_t failedSave = 0;
  // Once the path reached another file (kStatusFileReplaced), nothing opens it again in this
  // run: whatever is there now is not the TL.COM that the settings came from.
  bool replaced = false;
  // A write through which another program changed the file's size: the bytes went into the
  // file identified, which that program changed too.
  bool resized = false;

  // Opens targetPath. A failed open leaves its error number in exitStatus, a file other than
  // the identified one (now or at an earlier open) kStatusFileReplaced, and no handle open.
  [[nodiscard]] std::optional<int> openTarget(OpenMode mode);

  // Reads buffer.size() bytes from the file offset of targetPath through a handle opened in
  // `mode`; a short read gives 101, a failed open its error number.
  void readBlock(std::span<std::uint8_t> buffer, std::uint32_t offset,
                 OpenMode mode = OpenMode::Read);
  // Writes buffer in place, never creating or truncating the file, and only while the file
  // is still of the version identified.
  void writeBlock(std::span<const std::uint8_t> buffer, std::uint32_t offset);
  // Whether the file open as `handle` (for reading and writing) still holds the version
  // identified, where one is: another version copied over TL.COM in place is still the file
  // identified, with its blocks at other offsets. Otherwise kStatusFileReplaced, or 101 for a
  // short read.
  [[nodiscard]] bool holdsIdentifiedVersion(int handle);
  // The start of blockBuffer, sized for one block.
  std::span<std::uint8_t> blockSpan(std::uint16_t count) {
    return std::span(blockBuffer).first(count);
  }
  // Sets exitStatus to 100 for an unknown fingerprint.
  void identifyVersion(VersionMap& map, std::uint16_t fingerprint);
  std::string_view statusMessage() const { return dz::statusMessage(exitStatus); }
  // Builds targetPath for TL.COM from the program's argument as typed (a host path or a DOS
  // directory; the current directory when there is none), reads the header and identifies
  // the version; false when a step failed, with exitStatus set. A run that may write reads
  // the header `forWriting`: through a handle that could write, so that the identity is that
  // of the file the saves will reach (an overlay copies a file of its lower layer up at the
  // first open for writing, as a new file); writeProtected tells when only reading was allowed.
  bool locate(std::optional<std::string_view> argument, bool forWriting = false);

  Dos& dos() { return dos_; }

 private:
  Dos& dos_;
};

}  // namespace dz
