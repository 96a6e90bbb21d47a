// The whole program on one machine, as the process entry calls it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace dz {

// Runs DUDAZAVU with the first command-line argument, if there is one, and returns the exit
// code (the final exitStatus). Every later argument is the caller's to drop.
[[nodiscard]] int runDudazavu(Machine& machine, std::optional<std::string_view> argument);

}  // namespace dz
