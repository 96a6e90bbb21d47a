#include "platform/posix/key_names.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::posix {

namespace {

constexpr std::array<std::pair<std::uint16_t, const char*>, 37> kNamed = {{
    {key::kEnter, "Enter"},
    {key::kCtrlEnter, "Ctrl-Enter"},
    {key::kEsc, "Esc"},
    {key::kTab, "Tab"},
    {key::kShiftTab, "Shift-Tab"},
    {key::kBackspace, "Backspace"},
    {key::kCtrlBackspace, "Ctrl-Backspace"},
    {key::kCtrl2, "Ctrl-2"},
    {0x071E, "Ctrl-6"},
    {0x0C1F, "Ctrl--"},
    {0x1A1B, "Ctrl-["},
    {0x2B1C, "Ctrl-\\"},
    {0x1B1D, "Ctrl-]"},
    {key::kUp, "Up"},
    {key::kDown, "Down"},
    {key::kLeft, "Left"},
    {key::kRight, "Right"},
    {key::kHome, "Home"},
    {key::kEnd, "End"},
    {key::kPgUp, "PgUp"},
    {key::kPgDn, "PgDn"},
    {key::kIns, "Ins"},
    {key::kDel, "Del"},
    {key::kCtrlLeft, "Ctrl-Left"},
    {key::kCtrlRight, "Ctrl-Right"},
    {key::kCtrlHome, "Ctrl-Home"},
    {key::kCtrlEnd, "Ctrl-End"},
    {key::kCtrlPgUp, "Ctrl-PgUp"},
    {key::kCtrlPgDn, "Ctrl-PgDn"},
    {0x8200, "Alt--"},
    {0x8300, "Alt-="},
    {0x532E, "Keypad ."},
    {0x372A, "Keypad *"},
    {0x4A2D, "Keypad -"},
    {0x4E2B, "Keypad +"},
    {0x3920, "Space"},
    {0x0E00, "Alt-Backspace"},
}};

}  // namespace

std::string keyName(std::uint16_t code) {
  for (const auto& [named, name] : kNamed) {
    if (named == code) return name;
  }
  std::uint8_t scan = key::scanCode(code);
  std::uint8_t ch = key::charCode(code);
  for (int n = 1; n <= 10; ++n) {
    constexpr std::array<std::pair<int, const char*>, 4> kLevels = {
        {{0x3B, ""}, {0x54, "Shift-"}, {0x5E, "Ctrl-"}, {0x68, "Alt-"}}};
    for (const auto& [base, prefix] : kLevels) {
      if (code == key::make(static_cast<std::uint8_t>(base + n - 1), 0))
        return prefix + ("F" + std::to_string(n));
    }
  }
  for (std::size_t d = 0; d < key::kKeypadDigits.size(); ++d) {
    if (key::kKeypadDigits[d] == code) return "Keypad " + std::to_string(d);
  }
  for (unsigned char letter = 'A'; letter <= 'Z'; ++letter) {
    if (code == altLetterKeyCode(letter)) return std::string("Alt-") + static_cast<char>(letter);
    if (code == ctrlLetterKeyCode(letter)) return std::string("Ctrl-") + static_cast<char>(letter);
  }
  if (ch >= 0x21 && ch <= 0x7E && asciiKeyCode(ch) == code)
    return std::string(1, static_cast<char>(ch));
  if (scan == 0 && ch != 0) return "char " + std::to_string(ch) + " " + cp437::glyphUtf8(ch);
  return "";
}

}  // namespace dz::posix
