// TOLVANE's start-up preferences: the 3-byte PreferencesBlock (directory changing mode, the
// initial copy options, and in 3.00 the opening screen format with its selector bar preset),
// edited through a small menu with one screen per preference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editors/session.h"

namespace dz {

// The PreferencesBlock's layout. Bits not named here are TOLVANE's and go back as read.
namespace preferences {
inline constexpr std::size_t kDirectoryByte = 0;      // 0x00 manual, anything else automatic
inline constexpr std::uint8_t kAutomaticByte = 0xFF;  // what the editor sets for automatic
inline constexpr std::size_t kCopyByte = 1;
inline constexpr std::size_t kScreenByte = 2;  // edited for 3.00 only
inline constexpr std::uint8_t kVerifyBit = 0x01;
inline constexpr std::uint8_t kOverwriteBit = 0x02;
inline constexpr std::uint8_t kFileDirectoryBit = 0x01;
inline constexpr std::uint8_t kSelectorInFilesBit = 0x80;
}  // namespace preferences

// Reads the block, runs the preferences menu and writes the block back on S, or on X or Esc
// when the user agrees to save a change. A failed read or write is left in exitStatus.
void editPreferences(Session& session);

// The three preference screens. Each toggles bits of the block in blockBuffer only and
// returns when the user leaves it with Enter, Esc or X.
void editDirectoryMode(Session& session);
void editCopyOptions(Session& session);
void editOpeningScreen(Session& session);

}  // namespace dz
