// BIOS key codes of a US keyboard that the program names: scan code in the high byte,
// character in the low byte (0 for extended keys).
#pragma once

#include <array>
#include <cstdint>

namespace dz::key {

inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kCtrlEnter = 0x1C0A;
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kCtrlBackspace = 0x0E7F;
inline constexpr std::uint16_t kCtrl2 = 0x0300;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kPgUp = 0x4900;
inline constexpr std::uint16_t kPgDn = 0x5100;
inline constexpr std::uint16_t kIns = 0x5200;
inline constexpr std::uint16_t kDel = 0x5300;
inline constexpr std::uint16_t kCtrlLeft = 0x7300;
inline constexpr std::uint16_t kCtrlRight = 0x7400;
inline constexpr std::uint16_t kCtrlHome = 0x7700;
inline constexpr std::uint16_t kCtrlEnd = 0x7500;
inline constexpr std::uint16_t kCtrlPgUp = 0x8400;
inline constexpr std::uint16_t kCtrlPgDn = 0x7600;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
// The numeric keypad's digits 0 to 9 with NumLock on: the digit and the key's own scan code.
inline constexpr std::array<std::uint16_t, 10> kKeypadDigits = {
    0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
inline constexpr std::uint16_t kF1 = 0x3B00;  // F2 to F10 follow: 0x3C00 ... 0x4400
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kAltX = 0x2D00;
inline constexpr std::uint16_t kCtrlC = 0x2E03;

constexpr std::uint8_t scanCode(std::uint16_t key) {
  return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t charCode(std::uint16_t key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}
// The characters of Enter and Esc, which the letter commands are compared with.
inline constexpr std::uint8_t kEnterChar = charCode(kEnter);
inline constexpr std::uint8_t kEscChar = charCode(kEsc);
constexpr std::uint16_t make(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}
// A character typed as Alt plus digits on the numeric keypad.
constexpr std::uint16_t keypad(std::uint8_t ch) {
  return ch;
}
// Letter commands compare the character folded to upper case.
constexpr std::uint8_t foldedChar(std::uint16_t key) {
  std::uint8_t c = charCode(key);
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
}

}  // namespace dz::key
