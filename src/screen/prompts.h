// The dialogs every editor shares: the save question on leaving, the error line and the help
// screen.
#pragma once

#include <cstdint>
#include <functional>

#include "screen/screen.h"

namespace dz {

// Asks "SAVE CHANGES? (Y,N) " when something was changed; true means save. Only Y or N
// (either case) answers; every other key leaves the question standing.
[[nodiscard]] bool askSaveChanges(Screen& screen, std::uint8_t settingsModified);

// What X and Esc do in every editor: asks whether to save a change (askSaveChanges) and on Y
// calls `save`, which says whether the editor may close. True when the editor is done.
[[nodiscard]] bool leaveEditor(Screen& screen, std::uint8_t settingsModified,
                               const std::function<bool()>& save);

// Rings the bell, shows " ERROR - " and the message script from cursorPos, waits for a key
// and blanks the line again through the last cell the message reached. Afterwards cursorPos
// is back at the start and currentAttr is 0x07.
void showError(Screen& screen, ScriptView message);

// Clears the screen, draws the full-screen frame and the help script, and waits for any key.
void showHelpScreen(Screen& screen, ScriptView help);

}  // namespace dz
