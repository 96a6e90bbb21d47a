// Any bytes as a disk image: the partition table, boot sectors, FAT and directories are read
// without a crash or an endless walk, every volume lies inside the image, and a write into
// any TL.COM that opens for writing changes only bytes of that file's own data clusters.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/image/image_dos.h"
#include "platform/memory/memory_machine.h"

namespace {

constexpr std::string_view kImage = "D:\\FUZZ.IMG";

// The offsets of the file's data clusters in the image.
std::set<std::uint64_t> dataOf(dz::image::ImageBytes& bytes, const dz::image::Volume& volume,
                               const std::string& path) {
  dz::image::FatReader reader(bytes, volume);
  std::string why;
  std::set<std::uint64_t> offsets;
  auto entry = reader.find(dz::resolveDots(path, '\\'), why);
  if (!entry) return offsets;
  auto chain = reader.fileChain(entry->firstCluster, entry->size, why);
  if (!chain) return offsets;
  for (std::uint32_t cluster : *chain) {
    if (!volume.inRange(cluster)) __builtin_trap();
    std::uint64_t start = volume.clusterStart(cluster);
    for (std::uint32_t i = 0; i < volume.clusterBytes(); ++i) offsets.insert(start + i);
  }
  return offsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  dz::image::SpanBytes bytes(image);
  std::string why;
  auto disk = dz::image::readDisk(bytes, why);
  if (!disk) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  for (const dz::image::Volume& v : disk->volumes) {
    if (v.end > size || v.dataStart > v.end || v.fatStart + v.fatBytes > v.end) __builtin_trap();
  }

  dz::MemoryDos host;
  host.addFile(kImage, image);
  int status = 0;
  auto dos =
      dz::image::ImageDos::mount(host, {{std::string(kImage), std::nullopt}}, false, why, status);
  if (!dos) return 0;
  std::vector<std::string> found = dos->findNamed("TL.COM");
  if (found.size() > 2) found.resize(2);
  for (const std::string& path : found) {
    dz::OpenResult file = dos->open(path, dz::OpenMode::ReadWrite);
    if (file.error != dz::dos_error::kNone) continue;
    const dz::image::Drive* drive = nullptr;
    for (const dz::image::Drive& d : dos->drives()) {
      if (d.letter == path[0]) drive = &d;
    }
    const dz::image::Volume* volume = nullptr;
    for (const dz::image::Volume& v : disk->volumes) {
      if (drive && v.start == drive->start) volume = &v;
    }
    if (!volume) __builtin_trap();
    std::set<std::uint64_t> own = dataOf(bytes, *volume, path.substr(3));
    const std::vector<std::uint8_t> block(7, 0xA5);
    dos->seek(file.handle, 0);
    (void)dos->write(file.handle, block);
    (void)dos->close(file.handle);
    std::vector<std::uint8_t> after = host.contents(kImage);
    if (after.size() != image.size()) __builtin_trap();
    for (std::size_t i = 0; i < image.size(); ++i) {
      if (after[i] != image[i] && !own.count(i)) __builtin_trap();
    }
    std::copy(after.begin(), after.end(), image.begin());
  }
  return 0;
}
