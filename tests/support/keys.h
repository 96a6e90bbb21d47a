// Key scripts for tests: typed text as the keys of a US keyboard, joined with special keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::test {

using Keys = std::vector<std::uint16_t>;

// Each character as its key; a carriage return is Enter.
inline Keys typed(std::string_view text) {
  Keys keys;
  for (char c : text) {
    keys.push_back(c == '\r' ? key::kEnter : asciiKeyCode(static_cast<unsigned char>(c)));
  }
  return keys;
}

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace dz::test
