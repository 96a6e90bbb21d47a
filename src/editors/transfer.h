// Copying the settings blocks from another TOLVANE program file into the target.
#pragma once

#include "editors/session.h"

namespace dz {

// Asks for the source file, shows both files with their versions and, once confirmed,
// copies group by group what both versions have. Leaves exitStatus 0 after a finished or
// abandoned transfer; a nonzero one ends the program. No file stays open afterwards.
void transferSettings(Session& session);

}  // namespace dz
