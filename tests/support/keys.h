// Key scripts for tests: typed text as the keys of a US keyboard, joined with special keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::test {

using Keys = std::vector<std::uint16_t>;

// Each character as the key that types it (a carriage return is Enter, an escape Esc, a byte
// without a key comes from Alt and the keypad), as the in-memory keyboard's type() presses
// them.
inline Keys typed(std::string_view text) {
  return typingKeys(text);
}
constexpr std::uint16_t keyOf(char c) {
  return typingKey(static_cast<unsigned char>(c));
}

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Keys times(int n, std::uint16_t k) {
  return Keys(static_cast<std::size_t>(n), k);
}

}  // namespace dz::test
