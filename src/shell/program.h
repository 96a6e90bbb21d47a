// The whole program on one machine, as the process entry calls it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace dz {

struct RunEnd {
  int status = 0;  // the exit code: the final exitStatus
  // For standard error once the screen is given back, when it ended on a failure: what
  // failed, on which file, and what to try.
  std::vector<std::string> closing;
};

// Runs DUDAZAVU with the first command-line argument, if there is one. Every later argument
// is the caller's to drop. `missingDriveHint` is the host's advice for a drive letter that is
// not there, with '?' for the letter.
[[nodiscard]] RunEnd runDudazavu(Machine& machine, std::optional<std::string_view> argument,
                                 std::string_view missingDriveHint = {});

}  // namespace dz
