#include "sample_file.h"

#include <algorithm>

#include "target/macro_block.h"

namespace dz::sample {

bool insideBlock(const VersionMap& map, std::uint32_t offset) {
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    std::uint32_t start = map.offsets[b];
    if (start != 0 && offset >= start && offset < start + kBlockSizes[b]) return true;
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> buildSampleFile(std::string_view label) {
  const KnownVersion* version = findVersion(label);
  if (!version) return std::nullopt;
  const VersionMap& map = version->map;

  // The jump at offset 0 is three bytes long, so it lands at fingerprint + 3.
  std::uint32_t jumpTarget = version->fingerprint + 3u;
  std::uint32_t end = jumpTarget + 2;
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    if (map.offsets[b] != 0) end = std::max(end, map.offsets[b] + kBlockSizes[b]);
  }
  std::vector<std::uint8_t> file(end + 0x60);
  for (std::uint32_t i = 0; i < file.size(); ++i) file[i] = patternByte(i);

  file[0] = 0xE9;
  file[1] = static_cast<std::uint8_t>(version->fingerprint & 0xFF);
  file[2] = static_cast<std::uint8_t>(version->fingerprint >> 8);
  file[jumpTarget] = 0xCD;  // int 20h: terminate
  file[jumpTarget + 1] = 0x20;

  auto place = [&](Block block, std::span<const std::uint8_t> bytes) {
    if (map.has(block)) std::copy(bytes.begin(), bytes.end(), file.begin() + map.offset(block));
  };
  constexpr auto macros = emptyMacroBlock();
  place(Block::PrinterCodes, kPrinterCodes);
  place(Block::Macros, macros);
  place(Block::Preferences, kPreferences);
  place(Block::MonoColors, kMonoColors);
  place(Block::ColorColors, kColorColors);
  return file;
}

}  // namespace dz::sample
