// The scan codes of a US keyboard for the printable ASCII characters, so that a character
// from a terminal or a test script becomes the BIOS key code that typing it would give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace dz {

namespace detail {
// The key that types each character: the first row of the PC table, in scan code order,
// whose plain or shifted code has it, so the top row's digits win over the keypad's.
constexpr std::array<std::uint8_t, 95> usScanCodes() {
  std::array<std::uint8_t, 95> scans{};
  for (std::size_t i = key::kMainKeys.size(); i-- > 0;) {
    const key::KeyRow& row = key::kMainKeys[i];
    if (row.kind == key::KeyKind::Keypad) continue;
    for (std::uint16_t c : {key::classic(row.plain), key::classic(row.shift)}) {
      std::uint8_t ch = key::charCode(c);
      if (c != 0 && ch >= 0x20 && ch <= 0x7E) scans[ch - 0x20] = static_cast<std::uint8_t>(i);
    }
  }
  return scans;
}
}  // namespace detail

// Index: character - 0x20, for 0x20 (blank) to 0x7E (~).
inline constexpr std::array<std::uint8_t, 95> kUsScanCodes = detail::usScanCodes();

// The key code of a printable ASCII character; 0 for anything else.
constexpr std::uint16_t asciiKeyCode(unsigned char c) {
  if (c < 0x20 || c > 0x7E) return 0;
  return static_cast<std::uint16_t>(kUsScanCodes[c - 0x20] << 8 | c);
}

// Ctrl plus a letter: the letter's scan code and the control character (Ctrl-A 0x1E01).
constexpr std::uint16_t ctrlLetterKeyCode(unsigned char letter) {
  return key::code(kUsScanCodes[letter - 0x20], key::Modifier::Ctrl);
}

// Alt plus a letter: the letter's scan code and character 0 (Alt-X 0x2D00).
constexpr std::uint16_t altLetterKeyCode(unsigned char letter) {
  return key::code(kUsScanCodes[letter - 0x20], key::Modifier::Alt);
}

// The keys that type a text: a carriage return is Enter, an escape Esc, a printable character
// its key, and any other byte Alt and the keypad. The one way tests, the in-memory keyboard
// and the replays turn text into keys.
constexpr std::uint16_t typingKey(unsigned char c) {
  if (c == '\r') return key::kEnter;
  if (c == 0x1B) return key::kEsc;
  std::uint16_t code = asciiKeyCode(c);
  return code != 0 ? code : c;
}
inline std::vector<std::uint16_t> typingKeys(std::string_view text) {
  std::vector<std::uint16_t> keys;
  keys.reserve(text.size());
  for (char c : text) keys.push_back(typingKey(static_cast<unsigned char>(c)));
  return keys;
}

static_assert(asciiKeyCode('a') == 0x1E61 && asciiKeyCode('A') == 0x1E41);
static_assert(asciiKeyCode('1') == 0x0231 && asciiKeyCode(' ') == 0x3920);
static_assert([] {
  for (std::uint8_t s : kUsScanCodes) {
    if (s == 0) return false;
  }
  return true;
}());  // every printable character has its key
static_assert(asciiKeyCode('*') == 0x092A && asciiKeyCode('.') == 0x342E);
static_assert(ctrlLetterKeyCode('a') == 0x1E01 && altLetterKeyCode('x') == 0x2D00);

}  // namespace dz
