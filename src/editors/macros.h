// The macro editor: the list of the ten macro keys and the field that rewrites one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "editors/session.h"
#include "target/macro_block.h"

namespace dz {

// Draws the label and text of the entry at `pos` on its key's row and returns the position
// of the next entry; nothing when the text runs to the end of the block. The entry's key
// must be one of the ten macro keys.
std::optional<std::size_t> showMacroEntry(Screen& screen, MacroBlockView block, std::size_t pos);

// Lets the user rewrite the text of the selected macro (0 to 9) in the field on its row.
// An accepted text selects the next macro, which may be 10 (the selection loop wraps it).
void editMacroText(Session& session, int& selected);

// Main menu entry 2: the list of the ten macro keys.
void editMacros(Session& session);

}  // namespace dz
