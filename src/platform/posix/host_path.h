// The bridge from a host path on the command line to its DOS spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dz::posix {

// "Z:\HOME\ALICE\TLV\" for an argument that contains '/' and names an existing host
// directory; nothing for any other argument, which keeps its DOS meaning.
[[nodiscard]] std::optional<std::string> bridgeHostDirectory(std::string_view argument);

}  // namespace dz::posix
