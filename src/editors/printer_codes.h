// The printer-codes editor: the five codes shown and entered in character, hexadecimal and
// decimal notation.
#pragma once

#include "editors/session.h"
#include "target/printer_block.h"

namespace dz {

// Main menu entry 1. A failed read or write is left in session.target.exitStatus.
void editPrinterCodes(Session& session);

}  // namespace dz
