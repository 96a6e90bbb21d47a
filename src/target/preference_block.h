// The 3-byte PreferencesBlock: the directory changing mode, the initial copy options, and the
// opening screen format with its selector bar preset (edited for a version that offers it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "target/setting_names.h"
#include "target/version.h"

namespace dz::preferences {

// Bits not named here are TOLVANE's and go back as read.
inline constexpr std::size_t kDirectoryByte = 0;      // 0x00 manual, anything else automatic
inline constexpr std::uint8_t kAutomaticByte = 0xFF;  // what the editor sets for automatic
inline constexpr std::size_t kCopyByte = 1;
inline constexpr std::size_t kScreenByte = 2;
inline constexpr std::uint8_t kVerifyBit = 0x01;
inline constexpr std::uint8_t kOverwriteBit = 0x02;
inline constexpr std::uint8_t kFileDirectoryBit = 0x01;
inline constexpr std::uint8_t kSelectorInFilesBit = 0x80;

inline constexpr std::uint16_t kPreferencesSize = blockSize(Block::Preferences);
static_assert(kScreenByte < kPreferencesSize);

// A preference held in one bit, with the names of its two choices.
struct BitChoice {
  std::size_t byte;
  std::uint8_t bit;
  std::string_view clear;
  std::string_view set;
};

inline constexpr BitChoice kOverwrite{kCopyByte, kOverwriteBit, names::kOff, names::kOn};
inline constexpr BitChoice kVerify{kCopyByte, kVerifyBit, names::kOff, names::kOn};
inline constexpr BitChoice kScreenFormat{kScreenByte, kFileDirectoryBit, names::kTreeFormat,
                                         names::kFileFormat};
inline constexpr BitChoice kSelectorBar{kScreenByte, kSelectorInFilesBit, names::kSelectorInTree,
                                        names::kFileFormat};

constexpr bool isSet(const BitChoice& choice, std::span<const std::uint8_t> block) {
  return (block[choice.byte] & choice.bit) != 0;
}

constexpr void setChoice(const BitChoice& choice, std::span<std::uint8_t> block, bool set) {
  block[choice.byte] = static_cast<std::uint8_t>(set ? block[choice.byte] | choice.bit
                                                     : block[choice.byte] & ~choice.bit);
}

}  // namespace dz::preferences
