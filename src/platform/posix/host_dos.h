// DOS file services over the host's files. The drives of the drive map are its host folders;
// drive Z:, unless the map names it, is the host's root directory, as the best-known
// compatibility layer for DOS programs maps it.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drive_map.h"
#include "platform/machine.h"
#include "platform/posix/host_path.h"

namespace dz::posix {

inline constexpr std::uint8_t kHostDrive = 26;  // Z:

// The DOS error number for a failed host call: 2, 13 and 24 where the program names the
// failure; any other errno stays as it is.
[[nodiscard]] std::uint16_t dosErrorOf(int hostErrno);

// The host directory the process runs in, as the user sees it: PWD when it names the same
// directory as getcwd, so that a symbolic link in the user's path stays.
[[nodiscard]] std::optional<std::string> hostWorkingDirectory();
// The same as the host names it, every symbolic link resolved.
[[nodiscard]] std::optional<std::string> physicalWorkingDirectory();

// The names in a host directory, without "." and ".."; nothing when it cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> listDirectory(const std::string& path);

// Listings of host directories, each kept while its directory stays as it was listed (the same
// inode, change and modification times), so that spelling a path and then opening a file in
// it lists each directory once. A directory changed in the last moment is not kept, as a
// second change within one tick of the file system's clock would leave its times as they were.
class DirectoryListings {
 public:
  [[nodiscard]] std::optional<std::vector<std::string>> list(const std::string& path);

 private:
  struct Listing {
    dev_t device;
    ino_t inode;
    timespec modified;
    timespec changed;
    std::vector<std::string> names;
  };
  std::map<std::string, Listing> kept_;
};

// The DOS spelling of an absolute host path below `root` (the host folder of its drive),
// without drive and leading backslash ("HOME\ALICE\MYGAME~1"), empty for the root itself.
[[nodiscard]] std::string dosSpellingOf(std::string_view absoluteHostPath,
                                        DirectoryListings* listings = nullptr,
                                        std::string_view root = "/");

// The host folder that is the root of a drive: the map's folder, the host's root for an
// unmapped Z:; nothing for a drive that has no folder.
[[nodiscard]] std::optional<std::string> driveRootOf(const DriveMap& drives, std::uint8_t drive);

// The drive whose folder holds an absolute physical host path, the deepest where folders
// nest; Z: for a path outside every folder while Z: is the host's root; nothing otherwise.
[[nodiscard]] std::optional<std::uint8_t> driveHolding(const DriveMap& drives,
                                                       std::string_view absoluteHostPath);

// The host path that a canonical DOS path names; nothing for a missing path or a drive
// without a folder.
[[nodiscard]] std::optional<std::string> hostPathOf(std::string_view dosPath,
                                                    DirectoryListings* listings = nullptr,
                                                    const DriveMap& drives = {});

// The host path of a DOS path for messages: the part that exists as the host spells it, below
// it the missing names as they were typed, or as the DOS path spells them; nothing for a
// drive without a folder.
[[nodiscard]] std::optional<std::string> hostNameOf(std::string_view dosPath,
                                                    const DriveMap& drives,
                                                    const TypedNames& typed = {});

// An absolute physical host path in DOS form on its drive ("C:\TOLVANE"); nothing for one
// that no drive holds.
[[nodiscard]] std::optional<std::string> dosPathOf(std::string_view absoluteHostPath,
                                                   const DriveMap& drives,
                                                   DirectoryListings* listings = nullptr);

class HostDos final : public Dos {
 public:
  // The drives of the map, whose host folders are absolute physical paths.
  explicit HostDos(DriveMap drives = {}) : drives_(std::move(drives)) {}
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;
  ~HostDos() override;

  // The drive that holds the working directory.
  std::uint8_t currentDrive() override;
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  std::optional<HostPath> hostPath(std::string_view typed) override;
  std::string hostName(std::string_view dosPath) override;
  bool canOpenForWriting(std::string_view path) override;
  OpenResult open(std::string_view path, OpenMode mode) override;
  void seek(int handle, std::uint32_t offset) override;
  TransferResult read(int handle, std::span<std::uint8_t> into) override;
  TransferResult write(int handle, std::span<const std::uint8_t> from) override;
  std::uint16_t flush(int handle) override;
  std::uint16_t close(int handle) override;
  std::optional<std::uint64_t> fileSize(int handle) override;
  bool seekFar(int handle, std::uint64_t offset) override;
  std::optional<std::string> lockHolder(int handle) override;
  void holdEndingSignals() override;

 private:
  struct Handle {
    OpenMode mode;
    int seekErrno = 0;  // of the last seek, which then failed
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t made = 0;     // the identity's stamp
    bool madeByChange = false;  // taken from the change time: no birth time here
    bool written = false;       // a write was tried, so the close must reach the disk
  };
  // Where the file system keeps no birth time, a file is told from a successor that got its
  // inode number by the change time at open; the program's own writes change it too, so the
  // change time each one left is kept with the stamp that the file had before it.
  struct OwnWrite {
    timespec changed;
    std::uint64_t stamp;
  };
  std::map<std::pair<dev_t, ino_t>, OwnWrite> ownWrites_;
  std::map<int, Handle> handles_;
  DirectoryListings listings_;
  DriveMap drives_;
  TypedNames typedNames_;
  bool holding_ = false;
  sigset_t unheld_{};  // the mask before the signals were held
};

}  // namespace dz::posix
