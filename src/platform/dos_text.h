// The one upper-case fold of DOS names and paths: a to z only, every other byte as it is.
// Canonical paths, the host's DOS spellings and the in-memory drives all use it, so that a
// name folds the same way wherever it is compared.
#pragma once

#include <string>
#include <string_view>

namespace dz {

constexpr char dosUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

inline std::string dosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dosUpper(c);
  return out;
}

}  // namespace dz
