// DOS file services over the host's files. Drive Z: is the host's root directory, as the
// best-known compatibility layer for DOS programs maps it, and the only drive there is.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace dz::posix {

inline constexpr std::uint8_t kHostDrive = 26;  // Z:

// The DOS error number for a failed host call: 2, 13 and 24 where the program names the
// failure; any other errno stays as it is.
[[nodiscard]] std::uint16_t dosErrorOf(int hostErrno);

// The host directory the process runs in, as the user sees it: PWD when it names the same
// directory as getcwd, so that a symbolic link in the user's path stays.
[[nodiscard]] std::optional<std::string> hostWorkingDirectory();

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

// The DOS spelling of an absolute host path, without drive and leading backslash
// ("HOME\ALICE\MYGAME~1"), empty for the root.
[[nodiscard]] std::string dosSpellingOf(std::string_view absoluteHostPath,
                                        DirectoryListings* listings = nullptr);

// The host path that a canonical DOS path names; nothing for a missing path or another drive.
[[nodiscard]] std::optional<std::string> hostPathOf(std::string_view dosPath,
                                                    DirectoryListings* listings = nullptr);

class HostDos final : public Dos {
 public:
  HostDos() = default;
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;
  ~HostDos() override;

  std::uint8_t currentDrive() override { return kHostDrive; }
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  std::optional<HostPath> hostPath(std::string_view typed) override;
  bool canOpenForWriting(std::string_view path) override;
  OpenResult open(std::string_view path, OpenMode mode) override;
  void seek(int handle, std::uint32_t offset) override;
  TransferResult read(int handle, std::span<std::uint8_t> into) override;
  TransferResult write(int handle, std::span<const std::uint8_t> from) override;
  std::uint16_t flush(int handle) override;
  std::uint16_t close(int handle) override;
  void holdEndingSignals() override;

 private:
  struct Handle {
    OpenMode mode;
    int seekErrno = 0;  // of the last seek, which then failed
  };
  std::map<int, Handle> handles_;
  DirectoryListings listings_;
  bool holding_ = false;
  sigset_t unheld_{};  // the mask before the signals were held
};

}  // namespace dz::posix
