// The pure rules of the Windows drives: which DOS error a Windows error is, how a path's
// bytes (code page 437) and the host's UTF-16 names turn into each other, and how a name of a
// directory listing is spelled in DOS. Known to compile and be tested anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::win32 {

// The DOS error number for a failed Windows call (GetLastError): 2, 13 and 24 where the
// program names the failure, as the C runtime that it was first built with maps them. Any
// other error stays as it is where it cannot pass for a named one or for one of the
// program's own statuses (100, 101); else 255.
[[nodiscard]] std::uint16_t dosErrorOf(std::uint32_t windowsError);

// A DOS text, whose bytes are code page 437, as the host's UTF-16.
[[nodiscard]] std::u16string widen(std::string_view dosText);
// A host text as DOS bytes; nothing when a character has no code page 437 byte.
[[nodiscard]] std::optional<std::string> narrow(std::u16string_view hostText);
[[nodiscard]] std::string utf8(std::u16string_view hostText);

// One entry of a directory listing: its name and the 8.3 name the volume keeps for it,
// empty when the name is already one or the volume keeps none.
struct ListedName {
  std::u16string name;
  std::u16string shortName;
};

// The DOS spelling of `name` in its directory: the volume's own short name where there is
// one, else the alias rule that the other hosts use.
[[nodiscard]] std::string dosNameIn(const std::vector<ListedName>& listing,
                                    std::u16string_view name);
// The DOS spelling of a name that is not in the directory: never a spelling of one that is.
[[nodiscard]] std::string newDosNameIn(const std::vector<ListedName>& listing,
                                       std::u16string_view name);
// The host name that a DOS name stands for in the directory, if any.
[[nodiscard]] std::optional<std::u16string> hostNameIn(const std::vector<ListedName>& listing,
                                                       std::string_view dosName);

}  // namespace dz::win32
