#pragma once

#include <array>
#include <cstdint>

#include "editors/session.h"
#include "platform/keys.h"

namespace dz {

// Draws the main menu for the target's version and leaves the cursor after
// "Configure What: ".
void drawMainMenu(Session& session);

// The keys that return to DOS: Alt-X, as the menu says, and the usual quit keys of full-screen
// terminal programs, for terminals without a working Meta key.
inline constexpr std::array<std::uint16_t, 3> kQuitKeys = {key::kAltX, key::kF10, key::kCtrlC};

enum class MenuAction { None, PrinterCodes, Macros, Preferences, Colors, Transfer, Leave };

// What a key does on the menu of a version: an entry whose block the version lacks passes
// the key on to the entry below it ("2" to "3" to "4" to "C").
[[nodiscard]] MenuAction menuAction(const VersionMap& map, std::uint16_t key);

// Runs the menu entry of a key. Returns false for a quit key.
bool dispatchMenuKey(Session& session, std::uint16_t key);

}  // namespace dz
