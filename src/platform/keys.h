// BIOS key codes of a US keyboard that the program names: scan code in the high byte,
// character in the low byte (0 for extended keys), looked up in the PC keyboard's table.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc_keyboard.h"

namespace dz::key {

inline constexpr std::uint16_t kEnter = code(scan::kEnter);
inline constexpr std::uint16_t kCtrlEnter = code(scan::kEnter, Modifier::Ctrl);
inline constexpr std::uint16_t kEsc = code(scan::kEsc);
inline constexpr std::uint16_t kTab = code(scan::kTab);
inline constexpr std::uint16_t kBackspace = code(scan::kBackspace);
inline constexpr std::uint16_t kCtrlBackspace = code(scan::kBackspace, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrl2 = code(0x03, Modifier::Ctrl);
inline constexpr std::uint16_t kUp = code(scan::kUp);
inline constexpr std::uint16_t kDown = code(scan::kDown);
inline constexpr std::uint16_t kLeft = code(scan::kLeft);
inline constexpr std::uint16_t kRight = code(scan::kRight);
inline constexpr std::uint16_t kHome = code(scan::kHome);
inline constexpr std::uint16_t kEnd = code(scan::kEnd);
inline constexpr std::uint16_t kPgUp = code(scan::kPgUp);
inline constexpr std::uint16_t kPgDn = code(scan::kPgDn);
inline constexpr std::uint16_t kIns = code(scan::kIns);
inline constexpr std::uint16_t kDel = code(scan::kDel);
inline constexpr std::uint16_t kCtrlLeft = code(scan::kLeft, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrlRight = code(scan::kRight, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrlHome = code(scan::kHome, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrlEnd = code(scan::kEnd, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrlPgUp = code(scan::kPgUp, Modifier::Ctrl);
inline constexpr std::uint16_t kCtrlPgDn = code(scan::kPgDn, Modifier::Ctrl);
inline constexpr std::uint16_t kShiftTab = code(scan::kTab, Modifier::Shift);
// The numeric keypad's digits 0 to 9 with NumLock on: the digit and the key's own scan code.
inline constexpr std::array<std::uint16_t, 10> kKeypadDigits = {
    code(scan::kIns, Modifier::Shift),   code(scan::kEnd, Modifier::Shift),
    code(scan::kDown, Modifier::Shift),  code(scan::kPgDn, Modifier::Shift),
    code(scan::kLeft, Modifier::Shift),  code(scan::kKeypad5, Modifier::Shift),
    code(scan::kRight, Modifier::Shift), code(scan::kHome, Modifier::Shift),
    code(scan::kUp, Modifier::Shift),    code(scan::kPgUp, Modifier::Shift)};
inline constexpr std::uint16_t kF1 = function(1);
inline constexpr std::uint16_t kF10 = function(10);
inline constexpr std::uint16_t kAltX = code(0x2D, Modifier::Alt);
inline constexpr std::uint16_t kCtrlC = code(0x2E, Modifier::Ctrl);

// The characters of Enter and Esc, which the letter commands are compared with.
inline constexpr std::uint8_t kEnterChar = charCode(kEnter);
inline constexpr std::uint8_t kEscChar = charCode(kEsc);
// A character typed as Alt plus digits on the numeric keypad.
constexpr std::uint16_t keypad(std::uint8_t ch) {
  return ch;
}
// Letter commands compare the character folded to upper case.
constexpr std::uint8_t foldedChar(std::uint16_t key) {
  std::uint8_t c = charCode(key);
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
}

static_assert(kEnter == 0x1C0D && kEsc == 0x011B && kUp == 0x4800 && kShiftTab == 0x0F00);
static_assert(kKeypadDigits[0] == 0x5230 && kKeypadDigits[9] == 0x4939 && kF10 == 0x4400);

}  // namespace dz::key
