// Whether a path that the user typed (the program's argument, the transfer's entry field) is
// read as a path of the host or by the DOS rules. One rule for every host, so that a text
// never reaches another file than the one typed: where DOS would stop at a '/' or a blank and
// open what lies before it, the text is a host path, and a missing one is not found.
#pragma once

#include <optional>
#include <string_view>

namespace dz {

// The part of the text that the DOS rules read as a path, when they read all of it but
// blanks and switches after a blank ("/X"); nothing when they would stop early, at a '/', a
// blank or another separator, and open what lies before it.
[[nodiscard]] std::optional<std::string_view> wholeDosPath(std::string_view typed);

// What only the host can tell about the text.
struct HostSigns {
  bool exists = false;  // the host finds a file or directory by exactly this text
  bool own = false;     // a form that only the host has ("~" on POSIX)
};

// Read as a host path: it exists as typed, or it does not start as a DOS path (a drive letter,
// or a backslash before any '/') read whole and it holds a '/', a blank between other
// characters or a sign of the host's own, is the program file's name, or is no whole DOS
// path at all.
[[nodiscard]] bool isHostPathText(std::string_view typed, HostSigns signs);

}  // namespace dz
