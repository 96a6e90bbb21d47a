// Sample TL.COM files of every known version, made from nothing that comes from TOLVANE:
// a near jump over the settings to a terminate instruction, each settings block at its
// offset with plausible contents, and a recognisable pattern in every other byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "target/version.h"

namespace dz::sample {

// The byte that a sample file holds at an offset outside its blocks.
constexpr std::uint8_t patternByte(std::uint32_t offset) {
  return static_cast<std::uint8_t>((offset * 0x9D + (offset >> 8) * 0x3B + 0x5A) & 0xFF);
}

// Codes of a common dot-matrix printer: reset, emphasized on and off, underline on and off.
inline constexpr std::array<std::uint8_t, 40> kPrinterCodes = {
    2, 0x1B, 0x40, 0,    0, 0, 0, 0,  //
    2, 0x1B, 0x45, 0,    0, 0, 0, 0,  //
    2, 0x1B, 0x46, 0,    0, 0, 0, 0,  //
    3, 0x1B, 0x2D, 0x01, 0, 0, 0, 0,  //
    3, 0x1B, 0x2D, 0x00, 0, 0, 0, 0,  //
};
inline constexpr std::array<std::uint8_t, 3> kPreferences = {0xFF, 0x03, 0x00};
inline constexpr std::array<std::uint8_t, 16> kMonoColors = {
    0x07, 0x07, 0x0F, 0x70, 0x70, 0x7F, 0x07, 0x07, 0x0F, 0x70, 0x70, 0xF0, 0x07, 0x0F, 0x8F, 0x70};
inline constexpr std::array<std::uint8_t, 16> kColorColors = {
    0x17, 0x1F, 0x1E, 0x30, 0x30, 0x3E, 0x71, 0x70, 0x74, 0x4F, 0x4E, 0x4F, 0x4F, 0x4E, 0xCF, 0x1F};

// The whole file for a version label ("1.01" ... "3.00"); nothing for an unknown label.
std::optional<std::vector<std::uint8_t>> buildSampleFile(std::string_view label);

// Whether a file offset lies inside one of the settings blocks of the version.
bool insideBlock(const VersionMap& map, std::uint32_t offset);

}  // namespace dz::sample
