// What the program knows of each TOLVANE version: the fingerprint word at file offset 1,
// the file offsets of its settings blocks, and what else it offers. A new version is one row
// of kVersionTable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dz {

// The settings blocks, in the order of a VersionMap's offsets.
enum class Block : std::size_t { PrinterCodes, Macros, Preferences, MonoColors, ColorColors };
inline constexpr std::size_t kBlockCount = 5;

inline constexpr std::array<std::uint16_t, kBlockCount> kBlockSizes = {40, 320, 3, 16, 16};
inline constexpr std::uint16_t kHeaderSize = 7;
inline constexpr std::uint16_t kBlockBufferSize = 320;

constexpr std::uint16_t blockSize(Block block) {
  return kBlockSizes[static_cast<std::size_t>(block)];
}

// What a version offers beyond its blocks, as bits of VersionMap::features.
enum class Feature : std::uint8_t {
  // The preferences block's third byte is the opening screen format. Earlier versions have
  // that byte too, but only carry it back as read.
  OpeningScreen = 0x01,
};

constexpr std::uint8_t bitOf(Feature feature) {
  return static_cast<std::uint8_t>(feature);
}

struct VersionMap {
  std::string_view label;  // "" before identification and after a failed one
  std::array<std::uint32_t, kBlockCount> offsets{};
  std::uint8_t features = 0;

  // 0 when the version lacks the block.
  constexpr std::uint32_t offset(Block block) const {
    return offsets[static_cast<std::size_t>(block)];
  }
  constexpr bool has(Block block) const { return offset(block) != 0; }
  constexpr bool offers(Feature feature) const { return (features & bitOf(feature)) != 0; }
};

struct KnownVersion {
  std::uint16_t fingerprint;
  VersionMap map;
};

// 0x48AD, the lower fingerprint, is 2.51; 0x48CD is 2.50.
// Sized by its rows, so that a new version is one more row and nothing else.
inline constexpr auto kVersionTable = std::to_array<KnownVersion>({
    {0x2C9D, {"1.01", {0x207C, 0, 0, 0, 0}}},
    {0x38DD, {"2.00", {0x2B24, 0, 0, 0, 0}}},
    {0x48AD, {"2.51", {0x47A1, 0x4661, 0x4654, 0, 0}}},
    {0x48CD, {"2.50", {0x47C1, 0x4681, 0x4674, 0, 0}}},
    {0x6466, {"3.00", {0x6284, 0x6144, 0x6108, 0x60F7, 0x6459}, bitOf(Feature::OpeningScreen)}},
});

constexpr const KnownVersion* findVersion(std::uint16_t fingerprint) {
  for (const KnownVersion& v : kVersionTable) {
    if (v.fingerprint == fingerprint) return &v;
  }
  return nullptr;
}

constexpr const KnownVersion* findVersion(std::string_view label) {
  for (const KnownVersion& v : kVersionTable) {
    if (v.map.label == label) return &v;
  }
  return nullptr;
}

// The labels of kVersionTable in ascending order, as a sentence lists them: "1.01, 2.00 or 3.00".
[[nodiscard]] std::string versionList();

// The fingerprint: the little-endian word at offsets 1 and 2 of the header.
constexpr std::uint16_t fingerprintOf(std::span<const std::uint8_t> header) {
  return static_cast<std::uint16_t>(header[1] | header[2] << 8);
}

}  // namespace dz
