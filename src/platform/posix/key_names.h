// What a BIOS key code is called, for the key test: "Ctrl-F1", "Alt-X", "a", "char 130 é".
#pragma once

#include <cstdint>
#include <string>

namespace dz::posix {

[[nodiscard]] std::string keyName(std::uint16_t code);

}  // namespace dz::posix
