// TOLVANE's start-up preferences: the 3-byte PreferencesBlock (directory changing mode, the
// initial copy options, and in 3.00 the opening screen format with its selector bar preset),
// edited through a small menu with one screen per preference.
#pragma once

#include "editors/session.h"

namespace dz {

// Reads the block, runs the preferences menu and writes the block back on S, or on X or Esc
// when the user agrees to save a change. A failed read or write is left in exitStatus.
void editPreferences(Session& session);

// The three preference screens. Each toggles bits of the block in blockBuffer only and
// returns when the user leaves it with Enter, Esc or X.
void editDirectoryMode(Session& session);
void editCopyOptions(Session& session);
void editOpeningScreen(Session& session);

}  // namespace dz
