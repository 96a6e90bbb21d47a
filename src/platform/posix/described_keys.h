// The key strings that the terminal's own description gives, as the PC keys they stand for.
#pragma once

#include <vector>

#include "platform/posix/key_decoder.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {

// Only keys whose meaning the description fixes: the editing and cursor keys and their Shift
// and Ctrl forms, Shift+Tab, and the function keys, whose numbers past F12 follow one of two
// layouts (see the source). An empty description gives nothing.
[[nodiscard]] std::vector<KeySequence> describedKeys(const TerminalDescription& description);

}  // namespace dz::posix
