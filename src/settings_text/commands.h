// The settings commands: TL.COM's settings out as text, a settings text into TL.COM, and
// a report of what TL.COM is. They find TL.COM as the interactive program does, work on the
// machine's DOS services only, and return the process's exit code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine.h"
#include "settings_text/console.h"

namespace dz::settings {

// The exit code for a settings text that was refused; TL.COM's own failures give the
// interactive program's codes (2, 13, 24, 100, 101).
inline constexpr int kExitRefused = 1;

// Writes the settings file of TL.COM in `directory` to the console's output. Opens TL.COM
// for reading only.
[[nodiscard]] int exportSettings(Dos& dos, Console& console,
                                 std::optional<std::string_view> directory);

// Checks the settings text `text` (read from `fileName`) whole and, when it is sound, writes
// each block it changes in place through one handle of TL.COM, all or none: any error in the
// text, or in opening and identifying TL.COM, writes nothing; a write that fails puts the
// blocks already written back and names them. With `dryRun` it only tells what would change.
[[nodiscard]] int importSettings(Dos& dos, Console& console,
                                 std::optional<std::string_view> directory,
                                 std::string_view fileName, std::string_view text, bool dryRun);

// What TL.COM is: version, size, each block's place and state, whether it can be written.
[[nodiscard]] int reportFile(Dos& dos, Console& console, std::optional<std::string_view> directory);

}  // namespace dz::settings
