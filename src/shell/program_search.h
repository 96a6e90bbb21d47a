// Finding TL.COM where the user named no path: among the files called TL.COM on the disk
// images, those that are TOLVANE program files of a known version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace dz {

struct FoundProgram {
  std::string path;        // "C:\TOLVANE\TL.COM"
  std::string_view label;  // of its version
};

// Each of `paths` whose header names a known version, in the order given.
[[nodiscard]] std::vector<FoundProgram> recognisedPrograms(Dos& dos,
                                                           const std::vector<std::string>& paths);

// The directory of a path, as the program's argument names it ("C:\TOLVANE").
[[nodiscard]] std::string directoryOf(std::string_view path);

}  // namespace dz
