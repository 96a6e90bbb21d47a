#include "platform/image/fat_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos_text.h"

namespace dz::image {

namespace {

constexpr std::size_t kSector = 512;
// A VHD's footer, and the largest floppy format (2.88 MB).
constexpr std::size_t kVhdFooter = 512;
constexpr std::uint64_t kLargestFloppy = 2'949'120;
// Far more than any DOS had letters for; only a chain that loops would reach it.
constexpr int kMostLogicalDrives = 64;
// A FAT directory holds at most 65536 entries.
constexpr std::uint64_t kLongestDirectory = 65536 * 32;
constexpr int kDeepestSearch = 32;
constexpr std::size_t kMostDirectoriesSearched = 10000;
// More than anyone chooses from.
constexpr std::size_t kMostFound = 64;

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 |
         static_cast<std::uint32_t>(b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}
bool startsWith(std::span<const std::uint8_t> b, std::string_view text, std::size_t at = 0) {
  return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

std::string refusedFormat(std::string_view name) {
  return "a " + std::string(name) +
         " image, which is not read: make a raw image of it with "
         "`qemu-img convert -O raw IMAGE NEW.img` and give that";
}

// Formats of other emulators, told by their signatures.
std::optional<std::string> foreignFormat(std::span<const std::uint8_t> head,
                                         std::span<const std::uint8_t> tail) {
  if (startsWith(head, "QFI\xFB")) return "qcow2";
  if (startsWith(head, "KDMV") || startsWith(head, "# Disk DescriptorFile")) return "VMDK";
  if (head.size() >= 0x44 && le32(head, 0x40) == 0xBEDA107F) return "VDI";
  if (startsWith(head, "vhdxfile")) return "VHDX";
  // A dynamic or differencing VHD keeps a copy of its footer at the start.
  auto vhdKind = [](std::span<const std::uint8_t> footer) -> std::optional<std::string> {
    if (!startsWith(footer, "conectix") || footer.size() < 64) return std::nullopt;
    std::uint32_t type = be32(footer, 60);
    if (type == 2) return std::nullopt;
    return type == 4 ? "differencing VHD" : "dynamic VHD";
  };
  if (auto kind = vhdKind(head)) return kind;
  return vhdKind(tail);
}

bool fixedVhd(std::span<const std::uint8_t> tail) {
  return startsWith(tail, "conectix") && be32(tail, 60) == 2;
}

bool powerOfTwo(std::uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool fatType(std::uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C ||
         type == 0x0E;
}
bool extendedType(std::uint8_t type) {
  return type == 0x05 || type == 0x0F;
}

// A first sector that starts with a jump and a plausible BPB is a boot sector, not a partition
// table; its values are checked later.
bool looksLikeBootSector(std::span<const std::uint8_t> s) {
  bool jump = (s[0] == 0xEB && s[2] == 0x90) || s[0] == 0xE9;
  std::uint16_t bps = le16(s, 11);
  return jump && (bps == 512 || bps == 1024 || bps == 2048 || bps == 4096) && s[16] != 0 &&
         powerOfTwo(s[13]);
}

struct TableEntry {
  std::uint8_t status;
  std::uint8_t type;
  std::uint64_t start;
  std::uint64_t length;
};

TableEntry tableEntry(std::span<const std::uint8_t> s, int index, std::uint64_t base) {
  std::size_t at = 0x1BE + 16 * static_cast<std::size_t>(index);
  return {s[at], s[at + 4], base + std::uint64_t{le32(s, at + 8)} * kSector,
          std::uint64_t{le32(s, at + 12)} * kSector};
}

bool signed55AA(std::span<const std::uint8_t> s) {
  return s[510] == 0x55 && s[511] == 0xAA;
}

std::string number(std::uint64_t v) {
  return std::to_string(v);
}

}  // namespace

bool SpanBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset > bytes_.size() || into.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  return true;
}

std::string_view Volume::kindName() const {
  return kind == FatKind::Fat12 ? "FAT12" : kind == FatKind::Fat16 ? "FAT16" : "FAT32";
}

std::optional<Volume> readBootSector(std::span<const std::uint8_t> s, std::uint64_t start,
                                     std::uint64_t room, std::string& why) {
  if (s.size() < kSector) {
    why = "its boot sector is cut short";
    return std::nullopt;
  }
  Volume v;
  v.start = start;
  v.bytesPerSector = le16(s, 11);
  v.sectorsPerCluster = s[13];
  std::uint64_t reserved = le16(s, 14);
  std::uint64_t fats = s[16];
  v.rootEntries = le16(s, 17);
  std::uint64_t total = le16(s, 19) ? le16(s, 19) : le32(s, 32);
  std::uint64_t fatSectors16 = le16(s, 22);
  std::uint64_t fatSectors = fatSectors16 ? fatSectors16 : le32(s, 36);
  std::uint32_t bps = v.bytesPerSector;
  auto refuse = [&](std::string reason) -> std::optional<Volume> {
    why = "its boot sector " + reason;
    return std::nullopt;
  };
  if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096) {
    return refuse("gives " + number(bps) + " bytes per sector");
  }
  if (!powerOfTwo(v.sectorsPerCluster) || v.clusterBytes() > 65536) {
    return refuse("gives " + number(v.sectorsPerCluster) + " sectors per cluster");
  }
  if (reserved == 0) return refuse("reserves no sector for itself");
  if (fats == 0 || fats > 4) return refuse("gives " + number(fats) + " FATs");
  if (total == 0) return refuse("gives the volume no sectors");
  if (fatSectors == 0) return refuse("gives the FAT no sectors");
  if (total * bps > room) {
    return refuse("gives the volume " + number(total * bps) + " bytes, where there are " +
                  number(room) + ": the image may be truncated");
  }
  std::uint64_t rootSectors = (std::uint64_t{v.rootEntries} * 32 + bps - 1) / bps;
  std::uint64_t dataSector = reserved + fats * fatSectors + rootSectors;
  if (dataSector >= total) return refuse("leaves no room for data");
  std::uint64_t clusters = (total - dataSector) / v.sectorsPerCluster;
  if (clusters == 0) return refuse("leaves no room for a cluster");
  int bits;
  if (fatSectors16 == 0) {
    if (v.rootEntries != 0) return refuse("gives FAT32 a fixed root directory");
    v.kind = FatKind::Fat32;
    bits = 32;
    if (clusters > 0x0FFFFFF5) return refuse("gives FAT32 too many clusters");
  } else {
    if (v.rootEntries == 0) return refuse("gives no root directory");
    v.kind = clusters < 4085 ? FatKind::Fat12 : FatKind::Fat16;
    bits = v.kind == FatKind::Fat12 ? 12 : 16;
    if (clusters >= 65525) return refuse("gives FAT16 too many clusters");
  }
  if ((clusters + 2) * static_cast<std::uint64_t>(bits) > fatSectors * bps * 8) {
    return refuse("gives a FAT too small for the volume's clusters");
  }
  v.clusterCount = static_cast<std::uint32_t>(clusters);
  v.fatStart = start + reserved * bps;
  v.fatBytes = fatSectors * bps;
  v.rootStart = v.fatStart + fats * v.fatBytes;
  v.dataStart = start + dataSector * bps;
  v.end = start + total * bps;
  if (v.kind == FatKind::Fat32) {
    v.rootCluster = le32(s, 44);
    if (!v.inRange(v.rootCluster)) {
      return refuse("puts the root directory at cluster " + number(v.rootCluster) +
                    ", outside the volume");
    }
  }
  return v;
}

std::optional<Disk> readDisk(ImageBytes& bytes, std::string& why) {
  std::uint64_t size = bytes.size();
  if (size < kSector) {
    why = "too short to hold a disk (" + number(size) + " bytes)";
    return std::nullopt;
  }
  std::array<std::uint8_t, kSector> head{};
  std::array<std::uint8_t, kVhdFooter> tail{};
  if (!bytes.read(0, head) || !bytes.read(size - kVhdFooter, tail)) {
    why = "cannot be read";
    return std::nullopt;
  }
  if (auto format = foreignFormat(head, tail)) {
    why = refusedFormat(*format);
    return std::nullopt;
  }
  Disk disk;
  disk.format = "raw disk image";
  disk.bytes = size;
  if (fixedVhd(tail)) {
    disk.format = "fixed VHD";
    disk.bytes = size - kVhdFooter;
    if (disk.bytes < kSector) {
      why = "a fixed VHD without a disk";
      return std::nullopt;
    }
  }

  // A boot sector's code may fill the place of a partition table, but not with four
  // entries that all look like one.
  bool table = signed55AA(head);
  bool anyPartition = false;
  for (int i = 0; i < 4; ++i) {
    TableEntry e = tableEntry(head, i, 0);
    if (e.status != 0x00 && e.status != 0x80) table = false;
    anyPartition = anyPartition || e.type != 0;
  }
  bool jump = (head[0] == 0xEB && head[2] == 0x90) || head[0] == 0xE9;
  if (jump && (!table || !anyPartition || looksLikeBootSector(head))) {
    auto volume = readBootSector(head, 0, disk.bytes, why);
    if (!volume) return std::nullopt;
    volume->where = "the whole disk";
    volume->primary = true;
    volume->floppy = disk.bytes <= kLargestFloppy;
    disk.volumes.push_back(*volume);
    return disk;
  }
  if (!signed55AA(head)) {
    why = "neither a partition table nor a FAT boot sector in its first sector";
    return std::nullopt;
  }
  disk.partitioned = true;

  // A volume of the table, whose boot sector must describe a FAT volume within its room.
  auto addVolume = [&](const TableEntry& e, std::string where, bool primary) {
    std::array<std::uint8_t, kSector> sector{};
    if (!bytes.read(e.start, sector)) {
      why = where + " cannot be read";
      return false;
    }
    auto volume = readBootSector(sector, e.start, e.length, why);
    if (!volume) {
      why = where + ": " + why;
      return false;
    }
    volume->where = std::move(where);
    volume->primary = primary;
    disk.volumes.push_back(*volume);
    return true;
  };
  auto inDisk = [&](const TableEntry& e, std::uint64_t from, std::uint64_t to) {
    return e.length != 0 && e.start >= from && e.start <= to && e.length <= to - e.start;
  };

  std::optional<TableEntry> extended;
  std::vector<TableEntry> primaries;
  for (int i = 0; i < 4; ++i) {
    TableEntry e = tableEntry(head, i, 0);
    if (e.type == 0) continue;
    std::string where = "partition " + number(i + 1);
    if (e.status != 0x00 && e.status != 0x80) {
      why = where + " of the partition table is damaged";
      return std::nullopt;
    }
    if (e.type == 0xEE) {
      why = "a GUID partition table, which DOS does not read";
      return std::nullopt;
    }
    if (!fatType(e.type) && !extendedType(e.type)) continue;
    if (!inDisk(e, kSector, disk.bytes)) {
      why = where + " lies outside the disk: the image may be truncated";
      return std::nullopt;
    }
    for (const TableEntry& other : primaries) {
      if (e.start < other.start + other.length && other.start < e.start + e.length) {
        why = where + " overlaps another partition";
        return std::nullopt;
      }
    }
    primaries.push_back(e);
    if (extendedType(e.type)) {
      if (!extended) extended = e;
      continue;
    }
    if (!addVolume(e, where, true)) return std::nullopt;
  }

  if (extended) {
    std::uint64_t base = extended->start;
    std::uint64_t limit = extended->start + extended->length;
    std::set<std::uint64_t> visited;
    std::uint64_t at = base;
    for (int logical = 1;; ++logical) {
      if (logical > kMostLogicalDrives || !visited.insert(at).second) {
        why = "the chain of logical drives loops";
        return std::nullopt;
      }
      std::array<std::uint8_t, kSector> ebr{};
      if (!bytes.read(at, ebr) || !signed55AA(ebr)) {
        why = "logical drive " + number(logical) + "'s table is damaged or cut off";
        return std::nullopt;
      }
      TableEntry drive = tableEntry(ebr, 0, at);
      TableEntry next = tableEntry(ebr, 1, base);
      std::string where = "logical drive " + number(logical);
      if (drive.type != 0 && fatType(drive.type)) {
        if (!inDisk(drive, at + kSector, limit)) {
          why = where + " lies outside its extended partition";
          return std::nullopt;
        }
        if (!addVolume(drive, where, false)) return std::nullopt;
      }
      if (!extendedType(next.type)) break;
      if (next.start >= limit) {
        why = where + "'s link to the next lies outside the extended partition";
        return std::nullopt;
      }
      at = next.start;
    }
  }
  if (disk.volumes.empty()) {
    why = "no FAT volume in its partition table";
    return std::nullopt;
  }
  return disk;
}

std::optional<Entry> decodeEntry(std::span<const std::uint8_t, 32> raw, std::uint64_t at) {
  if (raw[0] == 0x00 || raw[0] == 0xE5) return std::nullopt;
  std::uint8_t attributes = raw[11];
  if ((attributes & 0x0F) == 0x0F || (attributes & 0x08) != 0) return std::nullopt;
  auto trimmed = [&](std::size_t from, std::size_t count) {
    std::string part(reinterpret_cast<const char*>(raw.data() + from), count);
    part.erase(part.find_last_not_of(' ') + 1);
    return part;
  };
  Entry e;
  e.name = trimmed(0, 8);
  // 0x05 stands for a first byte of 0xE5, which marks a deleted entry.
  if (!e.name.empty() && raw[0] == 0x05) e.name[0] = static_cast<char>(0xE5);
  std::string extension = trimmed(8, 3);
  if (!extension.empty()) e.name += "." + extension;
  e.attributes = attributes;
  e.firstCluster = static_cast<std::uint32_t>(le16(raw, 20)) << 16 | le16(raw, 26);
  e.size = le32(raw, 28);
  e.at = at;
  return e;
}

const std::vector<std::uint8_t>* FatReader::sector(std::uint64_t index) {
  if (auto it = sectors_.find(index); it != sectors_.end()) return &it->second;
  std::uint64_t offset = volume_.start + index * volume_.bytesPerSector;
  if (offset >= volume_.end) return nullptr;
  std::vector<std::uint8_t> bytes(volume_.bytesPerSector);
  if (!bytes_.read(offset, bytes)) return nullptr;
  return &(sectors_[index] = std::move(bytes));
}

bool FatReader::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset < volume_.start || offset > volume_.end || into.size() > volume_.end - offset) {
    return false;
  }
  std::size_t done = 0;
  while (done < into.size()) {
    std::uint64_t at = offset + done - volume_.start;
    const std::vector<std::uint8_t>* s = sector(at / volume_.bytesPerSector);
    if (!s) return false;
    std::size_t within = static_cast<std::size_t>(at % volume_.bytesPerSector);
    std::size_t count = std::min(into.size() - done, s->size() - within);
    std::copy_n(s->begin() + static_cast<std::ptrdiff_t>(within), count, into.begin() + done);
    done += count;
  }
  return true;
}

std::optional<std::uint32_t> FatReader::next(std::uint32_t cluster) {
  if (!volume_.inRange(cluster)) return std::nullopt;
  std::array<std::uint8_t, 4> b{};
  switch (volume_.kind) {
    case FatKind::Fat12: {
      if (!read(volume_.fatStart + cluster + cluster / 2, std::span(b).first(2))) break;
      std::uint16_t pair = le16(b, 0);
      return (cluster & 1) ? pair >> 4 : pair & 0x0FFFu;
    }
    case FatKind::Fat16:
      if (!read(volume_.fatStart + std::uint64_t{cluster} * 2, std::span(b).first(2))) break;
      return le16(b, 0);
    case FatKind::Fat32:
      if (!read(volume_.fatStart + std::uint64_t{cluster} * 4, b)) break;
      return le32(b, 0) & 0x0FFFFFFFu;
  }
  return std::nullopt;
}

bool FatReader::endOfChain(std::uint32_t value) const {
  switch (volume_.kind) {
    case FatKind::Fat12:
      return value >= 0xFF8;
    case FatKind::Fat16:
      return value >= 0xFFF8;
    case FatKind::Fat32:
      break;
  }
  return value >= 0x0FFFFFF8;
}

std::optional<std::vector<std::uint32_t>> FatReader::fileChain(std::uint32_t first,
                                                               std::uint32_t size,
                                                               std::string& why) {
  std::uint64_t need = (std::uint64_t{size} + volume_.clusterBytes() - 1) / volume_.clusterBytes();
  std::vector<std::uint32_t> chain;
  if (need == 0) {
    if (first == 0) return chain;
    why = "an empty file that holds clusters";
    return std::nullopt;
  }
  if (need > volume_.clusterCount) {
    why = "a size of " + number(size) + " bytes, more than its volume holds";
    return std::nullopt;
  }
  if (!volume_.inRange(first)) {
    why = "a first cluster " + number(first) + " outside the volume";
    return std::nullopt;
  }
  std::set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  while (true) {
    chain.push_back(cluster);
    seen.insert(cluster);
    std::optional<std::uint32_t> value = next(cluster);
    if (!value) {
      why = "a FAT that cannot be read";
      return std::nullopt;
    }
    if (chain.size() == need) {
      if (endOfChain(*value)) return chain;
      why = "a cluster chain longer than its size of " + number(size) + " bytes";
      return std::nullopt;
    }
    if (endOfChain(*value)) {
      why = "a cluster chain of " + number(chain.size()) + " clusters, where its size needs " +
            number(need);
      return std::nullopt;
    }
    if (!volume_.inRange(*value)) {
      why = "a cluster chain that leads to cluster " + number(*value) + ", outside the volume";
      return std::nullopt;
    }
    if (seen.count(*value)) {
      why = "a cluster chain that loops back to cluster " + number(*value);
      return std::nullopt;
    }
    cluster = *value;
  }
}

std::optional<std::vector<std::uint32_t>> FatReader::directoryChain(std::uint32_t first,
                                                                    std::string& why) {
  std::uint64_t most = std::max<std::uint64_t>(1, kLongestDirectory / volume_.clusterBytes());
  std::vector<std::uint32_t> chain;
  std::set<std::uint32_t> seen;
  std::uint32_t cluster = first;
  while (true) {
    if (!volume_.inRange(cluster)) {
      why = "a directory reaches cluster " + number(cluster) + ", outside the volume";
      return std::nullopt;
    }
    if (!seen.insert(cluster).second || chain.size() >= most) {
      why = "a directory's cluster chain loops";
      return std::nullopt;
    }
    chain.push_back(cluster);
    std::optional<std::uint32_t> value = next(cluster);
    if (!value) {
      why = "the FAT cannot be read";
      return std::nullopt;
    }
    if (endOfChain(*value)) return chain;
    cluster = *value;
  }
}

std::optional<std::vector<Entry>> FatReader::list(std::uint32_t directoryCluster,
                                                  std::string& why) {
  struct Region {
    std::uint64_t start;
    std::uint64_t bytes;
  };
  std::vector<Region> regions;
  if (directoryCluster == 0 && volume_.kind != FatKind::Fat32) {
    regions.push_back({volume_.rootStart, std::uint64_t{volume_.rootEntries} * 32});
  } else {
    auto chain =
        directoryChain(directoryCluster == 0 ? volume_.rootCluster : directoryCluster, why);
    if (!chain) return std::nullopt;
    for (std::uint32_t c : *chain)
      regions.push_back({volume_.clusterStart(c), volume_.clusterBytes()});
  }
  std::vector<Entry> entries;
  std::array<std::uint8_t, 32> raw{};
  for (const Region& region : regions) {
    // Directories that share their clusters could otherwise be read again and again.
    if (region.bytes > directoryBudget_) {
      why = "more directory entries than are looked through";
      return std::nullopt;
    }
    directoryBudget_ -= region.bytes;
    for (std::uint64_t at = region.start; at + 32 <= region.start + region.bytes; at += 32) {
      if (!read(at, raw)) {
        why = "a directory cannot be read: the image may be truncated";
        return std::nullopt;
      }
      if (raw[0] == 0x00) return entries;
      if (raw[0] == '.') continue;
      std::optional<Entry> entry = decodeEntry(raw, at);
      if (!entry) continue;
      // FAT12 and FAT16 keep other data where FAT32 keeps the cluster's high word.
      if (volume_.kind != FatKind::Fat32) entry->firstCluster &= 0xFFFF;
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::optional<Entry> FatReader::find(const std::vector<std::string>& names, std::string& why) {
  Entry current;
  current.attributes = 0x10;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && !volume_.inRange(current.firstCluster)) {
      why = "directory " + current.name + " starts outside the volume";
      return std::nullopt;
    }
    auto entries = list(current.firstCluster, why);
    if (!entries) return std::nullopt;
    std::string wanted = dosUpper(names[i]);
    auto it = std::find_if(entries->begin(), entries->end(),
                           [&](const Entry& e) { return dosUpper(e.name) == wanted; });
    if (it == entries->end()) return std::nullopt;
    if (i + 1 < names.size() && !it->directory()) return std::nullopt;
    current = *it;
  }
  return current;
}

std::optional<bool> FatReader::crossLinked(const std::vector<std::uint32_t>& chain,
                                           std::string& why) {
  std::map<std::uint32_t, std::uint32_t> predecessor;  // of each cluster in the chain
  predecessor[chain.front()] = 0;
  for (std::size_t i = 1; i < chain.size(); ++i) predecessor[chain[i]] = chain[i - 1];
  // Read in pieces, each holding whole entries (FAT12's three bytes hold two).
  constexpr std::uint64_t kPiece = 3 * 16384;
  std::uint64_t bytesPerTwo = volume_.kind == FatKind::Fat12   ? 3
                              : volume_.kind == FatKind::Fat16 ? 4
                                                               : 8;
  std::uint64_t last = std::uint64_t{volume_.clusterCount} + 1;
  std::vector<std::uint8_t> piece;
  for (std::uint64_t first = 0; first <= last; first += kPiece / bytesPerTwo * 2) {
    std::uint64_t count = std::min<std::uint64_t>(kPiece / bytesPerTwo * 2, last + 1 - first);
    std::uint64_t offset = first / 2 * bytesPerTwo;
    std::uint64_t length =
        std::min<std::uint64_t>((count + 1) / 2 * bytesPerTwo, volume_.fatBytes - offset);
    piece.resize(static_cast<std::size_t>(length));
    if (!bytes_.read(volume_.fatStart + offset, piece)) {
      why = "a FAT that cannot be read";
      return std::nullopt;
    }
    for (std::uint64_t c = std::max<std::uint64_t>(first, 2); c < first + count; ++c) {
      std::uint64_t i = c - first;
      std::uint32_t value;
      if (volume_.kind == FatKind::Fat12) {
        std::uint16_t pair = le16(piece, static_cast<std::size_t>(i + i / 2));
        value = (c & 1) ? pair >> 4 : pair & 0x0FFFu;
      } else if (volume_.kind == FatKind::Fat16) {
        value = le16(piece, static_cast<std::size_t>(i * 2));
      } else {
        value = le32(piece, static_cast<std::size_t>(i * 4)) & 0x0FFFFFFFu;
      }
      auto p = predecessor.find(value);
      if (p != predecessor.end() && p->second != c) return true;
    }
  }
  return false;
}

std::optional<bool> FatReader::shared(const std::vector<std::uint32_t>& chain,
                                      std::uint64_t ownEntry, std::string& why) {
  std::set<std::uint32_t> clusters(chain.begin(), chain.end());
  std::set<std::uint32_t> seen;
  if (volume_.kind == FatKind::Fat32) seen.insert(volume_.rootCluster);
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    std::uint32_t directory = pending.back();
    pending.pop_back();
    auto entries = list(directory, why);
    if (!entries) return std::nullopt;
    for (const Entry& e : *entries) {
      if (e.at != ownEntry && clusters.count(e.firstCluster)) return true;
      if (!e.directory() || !volume_.inRange(e.firstCluster)) continue;
      if (!seen.insert(e.firstCluster).second) {
        why = "a directory appears twice in the tree";
        return std::nullopt;
      }
      if (seen.size() > kMostDirectoriesSearched) {
        why = "more directories than are looked through";
        return std::nullopt;
      }
      pending.push_back(e.firstCluster);
    }
  }
  return crossLinked(chain, why);
}

void FatReader::collect(std::uint32_t directoryCluster, const std::string& prefix,
                        std::string_view name, std::set<std::uint32_t>& seen, int depth,
                        std::vector<std::string>& found) {
  std::string why;
  auto entries = list(directoryCluster, why);
  if (!entries) return;
  std::string wanted = dosUpper(name);
  for (const Entry& e : *entries) {
    if (!e.directory()) {
      if (dosUpper(e.name) == wanted && found.size() < kMostFound) found.push_back(prefix + e.name);
      continue;
    }
    if (depth >= kDeepestSearch || seen.size() >= kMostDirectoriesSearched) continue;
    if (!volume_.inRange(e.firstCluster) || !seen.insert(e.firstCluster).second) continue;
    collect(e.firstCluster, prefix + e.name + "\\", name, seen, depth + 1, found);
  }
}

std::vector<std::string> FatReader::findNamed(std::string_view name) {
  std::vector<std::string> found;
  std::set<std::uint32_t> seen;
  if (volume_.kind == FatKind::Fat32) seen.insert(volume_.rootCluster);
  collect(0, "", name, seen, 0, found);
  return found;
}

}  // namespace dz::image
