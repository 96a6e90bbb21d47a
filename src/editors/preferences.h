// TOLVANE's start-up preferences, edited through a small menu with one screen per preference.
#pragma once

#include "editors/session.h"
#include "target/preference_block.h"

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
