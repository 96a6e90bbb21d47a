#include "support/fat_builder.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace dz::test {

namespace {

constexpr std::uint32_t kSector = 512;

void put16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void putBe32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}
std::string leafOf(const std::string& path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The 11 bytes of an 8.3 name.
std::string shortName(const std::string& name) {
  if (name == "." || name == "..") return name + std::string(11 - name.size(), ' ');
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

std::uint32_t endOfChain(Fat kind) {
  return kind == Fat::Fat12 ? 0xFFF : kind == Fat::Fat16 ? 0xFFFF : 0x0FFFFFFF;
}

}  // namespace

void BuiltVolume::setFat(std::uint32_t cluster, std::uint32_t value) {
  for (std::uint64_t fat = fatStart; fat < fatStart + 2 * fatBytes; fat += fatBytes) {
    if (kind == Fat::Fat12) {
      std::uint64_t at = fat + cluster + cluster / 2;
      std::uint32_t pair = static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
      pair = (cluster & 1) ? (pair & 0x000F) | (value & 0xFFF) << 4
                           : (pair & 0xF000) | (value & 0xFFF);
      put16(bytes, at, pair);
    } else if (kind == Fat::Fat16) {
      put16(bytes, fat + std::uint64_t{cluster} * 2, value);
    } else {
      put32(bytes, fat + std::uint64_t{cluster} * 4, value);
    }
  }
}

std::vector<std::uint64_t> BuiltVolume::dataOffsets(const std::string& path) const {
  const Placed& p = placed.at(path);
  std::vector<std::uint64_t> out;
  for (std::uint32_t c = 0; c < p.clusters; ++c) {
    for (std::uint32_t i = 0; i < clusterBytes; ++i)
      out.push_back(clusterStart(p.firstCluster + c) + i);
  }
  return out;
}

BuiltVolume buildVolume(Fat kind, const std::vector<VolumeFile>& files) {
  struct Shape {
    std::uint32_t total, perCluster, rootEntries, reserved;
    std::uint8_t media;
    int bits;
  };
  Shape shape = kind == Fat::Fat12   ? Shape{2880, 1, 224, 1, 0xF0, 12}
                : kind == Fat::Fat16 ? Shape{32768, 4, 512, 1, 0xF8, 16}
                                     : Shape{67064, 1, 0, 32, 0xF8, 32};
  constexpr std::uint32_t kFats = 2;
  std::uint32_t fatSectors =
      ((shape.total / shape.perCluster + 2) * shape.bits / 8 + kSector - 1) / kSector;
  std::uint32_t rootSectors = shape.rootEntries * 32 / kSector;
  std::uint32_t dataSector = shape.reserved + kFats * fatSectors + rootSectors;

  BuiltVolume v;
  v.kind = kind;
  v.bytes.assign(std::uint64_t{shape.total} * kSector, 0);
  v.fatStart = std::uint64_t{shape.reserved} * kSector;
  v.fatBytes = std::uint64_t{fatSectors} * kSector;
  v.dataStart = std::uint64_t{dataSector} * kSector;
  v.clusterBytes = shape.perCluster * kSector;
  std::uint64_t rootStart = v.fatStart + kFats * v.fatBytes;

  std::vector<std::uint8_t>& b = v.bytes;
  b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
  std::copy_n("DZTEST  ", 8, b.begin() + 3);
  put16(b, 11, kSector);
  b[13] = static_cast<std::uint8_t>(shape.perCluster);
  put16(b, 14, shape.reserved);
  b[16] = kFats;
  put16(b, 17, shape.rootEntries);
  if (kind != Fat::Fat32 && shape.total < 65536) {
    put16(b, 19, shape.total);
  } else {
    put32(b, 32, shape.total);
  }
  b[21] = shape.media;
  if (kind != Fat::Fat32) put16(b, 22, fatSectors);
  put16(b, 24, 18);
  put16(b, 26, 2);
  if (kind == Fat::Fat32) {
    put32(b, 36, fatSectors);
    put32(b, 44, 2);
    put16(b, 48, 1);
  }
  b[510] = 0x55, b[511] = 0xAA;

  std::uint32_t nextCluster = 2;
  if (kind == Fat::Fat32) {
    v.placed[""] = {0, nextCluster++, 1};
  }
  std::set<std::string> directories;
  for (const VolumeFile& f : files) {
    for (std::string d = parentOf(f.path); !d.empty(); d = parentOf(d)) directories.insert(d);
  }
  for (const std::string& d : directories) v.placed[d] = {0, nextCluster++, 1};
  for (const VolumeFile& f : files) {
    std::uint32_t count =
        static_cast<std::uint32_t>((f.bytes.size() + v.clusterBytes - 1) / v.clusterBytes);
    v.placed[f.path] = {0, count ? nextCluster : 0, count};
    for (std::uint32_t i = 0; i < count; ++i) {
      std::copy_n(f.bytes.begin() + i * v.clusterBytes,
                  std::min<std::size_t>(v.clusterBytes, f.bytes.size() - i * v.clusterBytes),
                  b.begin() + static_cast<std::ptrdiff_t>(v.clusterStart(nextCluster + i)));
    }
    nextCluster += count;
  }
  v.setFat(0, (endOfChain(kind) & ~0xFFu) | shape.media);
  v.setFat(1, endOfChain(kind));
  for (const auto& [path, p] : v.placed) {
    for (std::uint32_t i = 0; i < p.clusters; ++i) {
      v.setFat(p.firstCluster + i, i + 1 == p.clusters ? endOfChain(kind) : p.firstCluster + i + 1);
    }
  }

  // Each directory's entries, in the order given.
  std::map<std::string, std::uint64_t> nextEntry;
  auto entryIn = [&](const std::string& directory) {
    auto it = nextEntry.find(directory);
    if (it == nextEntry.end()) {
      bool fixedRoot = directory.empty() && kind != Fat::Fat32;
      std::uint64_t start =
          fixedRoot ? rootStart : v.clusterStart(v.placed.at(directory).firstCluster);
      it = nextEntry.emplace(directory, start).first;
    }
    std::uint64_t at = it->second;
    it->second += 32;
    return at;
  };
  auto write = [&](std::uint64_t at, const std::string& name, std::uint8_t attributes,
                   std::uint32_t cluster, std::uint32_t size) {
    std::copy_n(shortName(name).begin(), 11, b.begin() + static_cast<std::ptrdiff_t>(at));
    b[at + 11] = attributes;
    if (kind == Fat::Fat32) put16(b, at + 20, cluster >> 16);
    put16(b, at + 26, cluster & 0xFFFF);
    put32(b, at + 28, size);
  };
  for (const std::string& d : directories) {
    std::string parent = parentOf(d);
    std::uint32_t parentCluster = parent.empty() ? 0 : v.placed.at(parent).firstCluster;
    write(entryIn(d), ".", 0x10, v.placed.at(d).firstCluster, 0);
    write(entryIn(d), "..", 0x10, parentCluster, 0);
  }
  for (const std::string& d : directories) {
    v.placed[d].entry = entryIn(parentOf(d));
    write(v.placed[d].entry, leafOf(d), 0x10, v.placed[d].firstCluster, 0);
  }
  for (const VolumeFile& f : files) {
    Placed& p = v.placed[f.path];
    p.entry = entryIn(parentOf(f.path));
    write(p.entry, leafOf(f.path), 0x20, p.firstCluster,
          static_cast<std::uint32_t>(f.bytes.size()));
  }
  return v;
}

BuiltDisk buildDisk(const std::vector<BuiltVolume>& primaries,
                    const std::vector<BuiltVolume>& logicals) {
  constexpr std::uint64_t kGap = 63;  // sectors before each volume, as the old tools left
  auto sectorsOf = [](const BuiltVolume& v) { return v.bytes.size() / kSector; };
  auto typeOf = [](const BuiltVolume& v) -> std::uint8_t {
    return v.kind == Fat::Fat12 ? 0x01 : v.kind == Fat::Fat16 ? 0x06 : 0x0C;
  };
  std::uint64_t total = kGap;
  for (const BuiltVolume& v : primaries) total += sectorsOf(v) + kGap;
  std::uint64_t extendedStart = total;
  for (const BuiltVolume& v : logicals) total += kGap + sectorsOf(v);
  BuiltDisk disk;
  disk.bytes.assign(total * kSector, 0);
  std::vector<std::uint8_t>& b = disk.bytes;
  auto entry = [&](std::uint64_t table, int slot, std::uint8_t type, std::uint64_t start,
                   std::uint64_t sectors) {
    std::uint64_t at = table + 0x1BE + 16 * static_cast<std::uint64_t>(slot);
    b[at] = table == 0 && slot == 0 ? 0x80 : 0x00;
    b[at + 1] = 0xFE, b[at + 2] = 0xFF, b[at + 3] = 0xFF;
    b[at + 4] = type;
    b[at + 5] = 0xFE, b[at + 6] = 0xFF, b[at + 7] = 0xFF;
    put32(b, at + 8, static_cast<std::uint32_t>(start));
    put32(b, at + 12, static_cast<std::uint32_t>(sectors));
    b[table + 510] = 0x55, b[table + 511] = 0xAA;
  };
  std::uint64_t at = kGap;
  int slot = 0;
  for (const BuiltVolume& v : primaries) {
    std::copy(v.bytes.begin(), v.bytes.end(),
              b.begin() + static_cast<std::ptrdiff_t>(at * kSector));
    entry(0, slot++, typeOf(v), at, sectorsOf(v));
    disk.starts.push_back(at * kSector);
    at += sectorsOf(v) + kGap;
  }
  if (!logicals.empty()) entry(0, slot, 0x05, extendedStart, total - extendedStart);
  at = extendedStart;
  for (std::size_t i = 0; i < logicals.size(); ++i) {
    const BuiltVolume& v = logicals[i];
    std::uint64_t ebr = at;
    std::uint64_t volume = ebr + kGap;
    std::copy(v.bytes.begin(), v.bytes.end(),
              b.begin() + static_cast<std::ptrdiff_t>(volume * kSector));
    entry(ebr * kSector, 0, typeOf(v), kGap, sectorsOf(v));
    at = volume + sectorsOf(v);
    if (i + 1 < logicals.size()) {
      entry(ebr * kSector, 1, 0x05, at - extendedStart, kGap + sectorsOf(logicals[i + 1]));
    }
    disk.starts.push_back(volume * kSector);
  }
  if (b[510] != 0x55) b[510] = 0x55, b[511] = 0xAA;
  return disk;
}

std::vector<std::uint8_t> withVhdFooter(std::vector<std::uint8_t> disk, std::uint32_t type) {
  std::uint64_t size = disk.size();
  std::vector<std::uint8_t> footer(512, 0);
  std::copy_n("conectix", 8, footer.begin());
  putBe32(footer, 48, static_cast<std::uint32_t>(size >> 32));
  putBe32(footer, 52, static_cast<std::uint32_t>(size));
  putBe32(footer, 60, type);
  disk.insert(disk.end(), footer.begin(), footer.end());
  return disk;
}

}  // namespace dz::test
