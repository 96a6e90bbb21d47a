// The text rules of DOS names and paths that every machine shares: the one upper-case fold
// (a to z only, every other byte as it is), the one set of bytes that ends a path and the one
// resolution of "." and "..". Canonical paths, the host's DOS spellings, the in-memory drives
// and the command line all use them, so that a name folds and a path resolves the same way
// wherever it is compared.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

constexpr char dosUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

inline std::string dosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dosUpper(c);
  return out;
}

// What ends a path where the program's DOS rules read one (a ':' past the drive ends it too).
constexpr bool isDosSeparator(char c) {
  constexpr std::string_view kSeparators{" /;,+=<>|[]\"\t\r\0", 15};
  return kSeparators.find(c) != std::string_view::npos;
}

// The names of a path split at `separator`, with "." and ".." taken on the text: ".." drops the
// name before it and stays at the root; empty names (doubled or trailing separators) go.
inline std::vector<std::string> resolveDots(std::string_view path, char separator) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find(separator, start), path.size());
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

}  // namespace dz
