// Disk images of PC emulators as DOS sees them: the raw disk (or a fixed VHD's disk before its
// footer), its partition table or a volume without one, and the FAT12, FAT16 and FAT32
// volumes on it with their 8.3 directories. Everything here only reads; every value of the
// image is checked before it is used, so that a damaged or hostile image is refused with a
// reason and never read outside itself or walked without end.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz::image {

// The bytes of an image file, however the host reaches them.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // The whole span from `offset`, or false.
  [[nodiscard]] virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// An image held in memory: the fuzz target's and the tests' bytes.
class SpanBytes final : public ImageBytes {
 public:
  explicit SpanBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

enum class FatKind { Fat12, Fat16, Fat32 };

// One FAT volume of a disk, as its boot sector describes it; offsets are bytes of the image.
struct Volume {
  std::uint64_t start = 0;  // the boot sector
  std::string where;        // "partition 1", "logical drive 2", "the whole disk"
  bool primary = false;     // a primary partition, or the disk's only volume
  bool floppy = false;      // a volume of a floppy's size without partition table
  FatKind kind = FatKind::Fat12;
  std::uint32_t bytesPerSector = 512;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t clusterCount = 0;  // data clusters, numbered 2 to clusterCount + 1
  std::uint64_t fatStart = 0;      // the first FAT
  std::uint64_t fatBytes = 0;      // of one FAT
  std::uint64_t rootStart = 0;     // the fixed root directory of FAT12 and FAT16
  std::uint32_t rootEntries = 0;
  std::uint32_t rootCluster = 0;  // FAT32's root directory
  std::uint64_t dataStart = 0;    // cluster 2
  std::uint64_t end = 0;          // just past the volume

  [[nodiscard]] std::uint32_t clusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  [[nodiscard]] std::uint64_t clusterStart(std::uint32_t cluster) const {
    return dataStart + std::uint64_t{cluster - 2} * clusterBytes();
  }
  [[nodiscard]] bool inRange(std::uint32_t cluster) const {
    return cluster >= 2 && cluster - 2 < clusterCount;
  }
  [[nodiscard]] std::string_view kindName() const;
};

// A disk as DOS sees it: its volumes in the order of the partition table, primary partitions
// first, then the logical drives of the extended partition in the order of their chain.
struct Disk {
  std::string format;           // "raw disk image", "fixed VHD"
  std::uint64_t bytes = 0;      // of the disk, without a VHD's footer
  bool partitioned = false;     // it has a partition table
  std::vector<Volume> volumes;  // FAT volumes only; other partitions get no letter
};

// Reads what the image holds; nothing, with `why` set, for an image that cannot be read as a
// disk of FAT volumes: another format (named, with the command that converts it), a
// partition table or boot sector out of range, a truncated image.
[[nodiscard]] std::optional<Disk> readDisk(ImageBytes& bytes, std::string& why);

// Checks a boot sector's values against the space the volume may take; nothing, with `why`.
[[nodiscard]] std::optional<Volume> readBootSector(std::span<const std::uint8_t> sector,
                                                   std::uint64_t start, std::uint64_t room,
                                                   std::string& why);

// A directory entry as DOS lists it: the 8.3 name with its dot ("TL.COM"), its attribute byte,
// the first cluster and the size, and where in the image the entry lies.
struct Entry {
  std::string name;
  std::uint8_t attributes = 0;
  std::uint32_t firstCluster = 0;
  std::uint32_t size = 0;
  std::uint64_t at = 0;

  [[nodiscard]] bool directory() const { return (attributes & 0x10) != 0; }
  [[nodiscard]] bool readOnly() const { return (attributes & 0x01) != 0; }
};

// The decoded 32 bytes of a directory entry; nothing for a free, deleted, long-name or
// volume-label entry.
[[nodiscard]] std::optional<Entry> decodeEntry(std::span<const std::uint8_t, 32> raw,
                                               std::uint64_t at);

// One volume, read through a cache of the sectors it has read, so that a file is found by
// reading only the directory and FAT sectors on its way. Made afresh for each operation, so
// that what another program writes to the image meanwhile is seen.
class FatReader {
 public:
  FatReader(ImageBytes& bytes, const Volume& volume) : bytes_(bytes), volume_(volume) {}

  [[nodiscard]] const Volume& volume() const { return volume_; }

  // The FAT's entry for a cluster; nothing when it cannot be read.
  [[nodiscard]] std::optional<std::uint32_t> next(std::uint32_t cluster);
  [[nodiscard]] bool endOfChain(std::uint32_t value) const;

  // The clusters of a file of `size` bytes from `first`: in range, without a loop, and exactly
  // as many as the size needs. Nothing, with `why`, otherwise.
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> fileChain(std::uint32_t first,
                                                                    std::uint32_t size,
                                                                    std::string& why);
  // The entries of a directory (cluster 0: the root), "." and ".." left out. Nothing, with
  // `why`, for a chain that loops or leaves the volume.
  [[nodiscard]] std::optional<std::vector<Entry>> list(std::uint32_t directoryCluster,
                                                       std::string& why);
  // Resolves the names of a path from the root, matched as DOS matches them; nothing for a
  // missing path, with `why` empty, or for a damaged directory, with `why` set.
  [[nodiscard]] std::optional<Entry> find(const std::vector<std::string>& names, std::string& why);
  // Whether any FAT entry outside the chain leads into it: another file's clusters run on
  // into this file's, and a write would change both.
  [[nodiscard]] std::optional<bool> crossLinked(const std::vector<std::uint32_t>& chain,
                                                std::string& why);
  // Whether another file or directory of the volume begins in the chain, or runs into it:
  // a write would change both. Nothing, with `why`, for a directory tree that cannot be
  // walked whole.
  [[nodiscard]] std::optional<bool> shared(const std::vector<std::uint32_t>& chain,
                                           std::uint64_t ownEntry, std::string& why);
  // Every file of that name in the volume's directory tree, as paths from the root
  // ("TOLVANE\TL.COM"); a damaged directory is passed over.
  [[nodiscard]] std::vector<std::string> findNamed(std::string_view name);

  // Bytes of the volume, read once per sector.
  [[nodiscard]] bool read(std::uint64_t offset, std::span<std::uint8_t> into);

 private:
  [[nodiscard]] const std::vector<std::uint8_t>* sector(std::uint64_t index);
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> directoryChain(std::uint32_t first,
                                                                         std::string& why);
  void collect(std::uint32_t directoryCluster, const std::string& prefix, std::string_view name,
               std::set<std::uint32_t>& seen, int depth, std::vector<std::string>& found);

  ImageBytes& bytes_;
  Volume volume_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> sectors_;
  // Directory bytes this reader may still read: a million entries.
  std::uint64_t directoryBudget_ = std::uint64_t{32} << 20;
};

}  // namespace dz::image
