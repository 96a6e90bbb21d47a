// Windows files that the settings commands read and write whole: the settings file given to
// --import, and the file that --export -o creates. Paths are as typed, in DOS bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dz::win32 {

// A settings file is a few kilobytes; anything beyond this is not one.
inline constexpr std::size_t kTextFileLimit = 1 << 20;

// The whole file ("-" is standard input); nothing, with the reason, when it cannot be read.
[[nodiscard]] std::optional<std::string> readTextFile(const std::string& path, std::string& whyNot);

// Writes `text` to a new file, or over an existing one only when `replace`; false, with the
// reason, when it could not be written whole.
[[nodiscard]] bool writeTextFile(const std::string& path, std::string_view text, bool replace,
                                 std::string& whyNot);

// Whether both paths name one existing file.
[[nodiscard]] bool sameHostFile(const std::string& a, const std::string& b);

}  // namespace dz::win32
