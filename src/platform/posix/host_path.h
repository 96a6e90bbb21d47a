// A path of the host, as the user types it on the command line or into a field, in DOS terms.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/machine.h"

namespace dz::posix {

// The text of a host path resolved: "~" expanded, relative to the working directory, the part
// that exists without "." or ".." and with symbolic links followed, and the part that does
// not exist appended as typed. Nothing for a text that is not a host path by the rule of
// platform/typed_path.h, where the host's own signs are "~" and an existing directory.
struct ResolvedHostPath {
  std::string existing;              // absolute, physical
  std::vector<std::string> missing;  // the names below it that do not exist
  bool directory = false;            // it names an existing directory
};
[[nodiscard]] std::optional<ResolvedHostPath> resolveHostPath(std::string_view typed);

// The names that a typed host path gave to what does not exist, by the DOS path that each
// became ("C:\TOLVAN~1" for "Tolvane Files"): the DOS path alone cannot tell them.
using TypedNames = std::map<std::string, std::string, std::less<>>;

// The same in DOS spelling on the drive that holds it (drive Z: outside every folder of the
// map), the part that does not exist spelled by the DOS rules, so that a message about it
// names what was typed; each missing name as typed goes into `typedNames`, when given.
// Nothing for a path that no drive holds.
[[nodiscard]] std::optional<HostPath> dosFormOfHostPath(std::string_view typed,
                                                        const DriveMap& drives = {},
                                                        TypedNames* typedNames = nullptr);

// A folder of the host as --drive or a configuration names it ("~/dos", "games/c"): its
// absolute physical path; nothing when it is not an existing directory.
[[nodiscard]] std::optional<std::string> hostFolderOf(std::string_view typed);

}  // namespace dz::posix
