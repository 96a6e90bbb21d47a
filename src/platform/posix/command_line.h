// What the process is asked to do: the host conventions that come before the program's own
// argument, and the bridge from a host directory to its DOS spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dz::posix {

struct StartRequest {
  enum class Kind { Run, Usage, Version, KeyTest };
  Kind kind = Kind::Run;
  // The program's first argument, in its DOS meaning.
  std::optional<std::string> argument;
};

// Only the first argument counts. -h, --help and /? ask for the usage, --version for the
// version line, --keys for the key test; nothing else is an option.
[[nodiscard]] StartRequest readCommandLine(int argc, const char* const* argv);

// "Z:\HOME\ALICE\TLV\" for an argument that contains '/' and names an existing host
// directory; nothing for any other argument, which keeps its DOS meaning.
[[nodiscard]] std::optional<std::string> bridgeHostDirectory(std::string_view argument);

}  // namespace dz::posix
