// A DOS whose drives are the FAT volumes of disk images, over the host's own DOS: every other
// drive is the host's. The image files are read and written through the host's file calls,
// so that every machine that has a DOS has images too.
//
// What is written is only ever bytes of an existing file, in place, inside the clusters of
// its chain, after the whole chain has been checked: never the FAT, a directory entry, a new
// cluster or the size.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/fat_image.h"
#include "platform/machine.h"

namespace dz::image {

// One image as the user names it.
struct ImageRequest {
  std::string name;            // as typed: the host's name of the image file
  std::optional<char> letter;  // a drive given for its first volume (imgmount's)
};

// One volume with its letter.
struct Drive {
  char letter = 'C';
  std::size_t image = 0;  // in the order given
  std::uint64_t start = 0;
  std::string where;  // "partition 1, FAT16"
};

// The DOS status for a file that cannot be read whole, which a damaged image is.
inline constexpr std::uint16_t kUnreadable = 101;

class ImageDos final : public Dos {
 public:
  struct Mounted;
  // Reads each image's partition table and boot sectors and gives the volumes their letters;
  // nothing, with `why` and the exit status, when an image is refused. An image another
  // program has locked is refused unless `readOnly`, which writes no file at all. Letters go
  // to the volumes in DOS's order, past the drives the host has already.
  static std::unique_ptr<ImageDos> mount(Dos& host, const std::vector<ImageRequest>& images,
                                         bool readOnly, std::string& why, int& status);
  ~ImageDos() override;

  [[nodiscard]] const std::vector<Drive>& drives() const { return drives_; }
  // Every file of that name on the images' drives, as DOS paths ("C:\TOLVANE\TL.COM").
  [[nodiscard]] std::vector<std::string> findNamed(std::string_view name);
  // The image file (as the user named it) of a path on an image drive; nothing elsewhere.
  [[nodiscard]] std::optional<std::string> imageOf(std::string_view dosPath) const;
  // The image, its format and the volume of a path on an image drive; nothing elsewhere.
  [[nodiscard]] std::optional<std::string> describe(std::string_view dosPath) const;
  // A line for each image drive, as --info tells the drives.
  [[nodiscard]] std::string describeDrives() const;
  // What was refused on the way (a damaged chain, a lock), each once, to be told at the end.
  [[nodiscard]] const std::vector<std::string>& complaints() const { return complaints_; }

  std::uint8_t currentDrive() override;
  std::optional<std::string> currentDirectory(std::uint8_t drive) override;
  std::optional<HostPath> hostPath(std::string_view typed) override {
    return host_.hostPath(typed);
  }
  // A file on an image is known by its DOS path; one on the host's drives by the host's name.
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
  void holdEndingSignals() override { host_.holdEndingSignals(); }

 private:
  struct File;
  ImageDos(Dos& host, bool readOnly);
  [[nodiscard]] const Drive* driveOf(std::string_view path) const;
  OpenResult openInImage(const Drive& drive, std::string_view path, OpenMode mode);
  void complain(std::string text);
  template <typename Move>
  TransferResult inChain(File& file, std::size_t count, Move move);

  Dos& host_;
  bool readOnly_;
  std::vector<Mounted> images_;
  std::vector<Drive> drives_;
  char current_ = 'C';  // the drive of the first image's first volume
  std::vector<std::string> complaints_;
  // What the last open of a file in an image found, for canOpenForWriting.
  struct LastOpened {
    std::string path;
    bool writable;
  };
  std::optional<LastOpened> lastOpened_;
  std::map<int, std::unique_ptr<File>> files_;
  std::map<int, int> hostHandles_;
  int nextHandle_ = 1;
};

}  // namespace dz::image
