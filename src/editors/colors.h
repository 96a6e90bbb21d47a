// The colour editor: the colours of TOLVANE's windows, one set for the kind of display adapter
// this program runs on, chosen window by window and element by element.
#pragma once

#include "editors/session.h"

namespace dz {

// Menu entry 4. Edits the colour set of the adapter in use and writes it back on S, or on X
// or Esc when the user answers yes; the other set is never read or written.
void editColors(Session& session);

}  // namespace dz
