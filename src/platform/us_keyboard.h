// The scan codes of a US keyboard for the printable ASCII characters, so that a character
// from a terminal or a test script becomes the BIOS key code that typing it would give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace dz {

// Index: character - 0x20, for 0x20 (blank) to 0x7E (~).
inline constexpr std::array<std::uint8_t, 95> kUsScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// The key code of a printable ASCII character; 0 for anything else.
constexpr std::uint16_t asciiKeyCode(unsigned char c) {
  if (c < 0x20 || c > 0x7E) return 0;
  return static_cast<std::uint16_t>(kUsScanCodes[c - 0x20] << 8 | c);
}

// Ctrl plus a letter: the letter's scan code and the control character (Ctrl-A 0x1E01).
constexpr std::uint16_t ctrlLetterKeyCode(unsigned char letter) {
  unsigned char upper = (letter >= 'a' && letter <= 'z') ? letter - 0x20 : letter;
  return static_cast<std::uint16_t>(kUsScanCodes[upper - 0x20] << 8 | (upper - 0x40));
}

// Alt plus a letter: the letter's scan code and character 0 (Alt-X 0x2D00).
constexpr std::uint16_t altLetterKeyCode(unsigned char letter) {
  unsigned char upper = (letter >= 'a' && letter <= 'z') ? letter - 0x20 : letter;
  return static_cast<std::uint16_t>(kUsScanCodes[upper - 0x20] << 8);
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
static_assert(ctrlLetterKeyCode('a') == 0x1E01 && altLetterKeyCode('x') == 0x2D00);

}  // namespace dz
