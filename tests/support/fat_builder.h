// Small FAT volumes and partitioned disks built in memory, for the tests of the image DOS on
// the in-memory machine: every value where a test can find it and spoil it. The tests that
// run the FAT tools themselves are in tests/posix/.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dz::test {

enum class Fat { Fat12, Fat16, Fat32 };

struct VolumeFile {
  std::string path;  // from the root, in DOS spelling: "TOLVANE\TL.COM"
  std::vector<std::uint8_t> bytes;
};

// Where the builder put a file or directory, as byte offsets in the volume.
struct Placed {
  std::uint64_t entry = 0;  // its directory entry
  std::uint32_t firstCluster = 0;
  std::uint32_t clusters = 0;
};

struct BuiltVolume {
  std::vector<std::uint8_t> bytes;
  std::uint64_t fatStart = 0;
  std::uint64_t fatBytes = 0;
  std::uint64_t dataStart = 0;
  std::uint32_t clusterBytes = 0;
  Fat kind = Fat::Fat12;
  std::map<std::string, Placed> placed;

  std::uint64_t clusterStart(std::uint32_t cluster) const {
    return dataStart + std::uint64_t{cluster - 2} * clusterBytes;
  }
  // Sets a cluster's entry in every FAT.
  void setFat(std::uint32_t cluster, std::uint32_t value);
  // The bytes of a file's data clusters, as offsets into `bytes`.
  std::vector<std::uint64_t> dataOffsets(const std::string& path) const;
};

// FAT12: a 1.44 MB floppy; FAT16: 16 MiB; FAT32: 33 MiB, the least FAT32 with 512-byte
// clusters. Files lie in their clusters one after another, directories one cluster each.
BuiltVolume buildVolume(Fat kind, const std::vector<VolumeFile>& files);

// A disk with an MBR: the primaries in slots 1, 2, ..., then an extended partition with one
// logical drive for each of `logicals`. Each volume's offset in the disk is returned.
struct BuiltDisk {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> starts;  // primaries, then logicals
};
BuiltDisk buildDisk(const std::vector<BuiltVolume>& primaries,
                    const std::vector<BuiltVolume>& logicals);

// A fixed VHD: the disk and its 512-byte footer.
std::vector<std::uint8_t> withVhdFooter(std::vector<std::uint8_t> disk, std::uint32_t type = 2);

}  // namespace dz::test
