// What a run that ends on a failure of TL.COM tells the user on standard error, a line each:
// what failed and on which file, the path as it was typed, the host path it became, and what
// to try. Every front end that ends on such a failure says it with these lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "target/target_file.h"

namespace dz {

struct ClosingContext {
  // The program's argument as typed; nothing when none was given.
  std::optional<std::string_view> typed;
  // The host's advice for a drive letter that is not there ("give it a folder with --drive
  // C=DIR"); the letter stands where the text has '?'.
  std::string_view missingDriveHint;
};

// Nothing when exitStatus is 0.
[[nodiscard]] std::vector<std::string> closingLines(TargetFile& target,
                                                    const ClosingContext& context);

}  // namespace dz
