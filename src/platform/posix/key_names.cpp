#include "platform/posix/key_names.h"

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::posix {

namespace {

const char* prefix(key::Modifier m) {
  switch (m) {
    case key::Modifier::Shift:
      return "Shift-";
    case key::Modifier::Ctrl:
      return "Ctrl-";
    case key::Modifier::Alt:
      return "Alt-";
    default:
      return "";
  }
}

// The key and the modifier of the PC keyboard's table that give this code.
std::string tableName(std::uint16_t code) {
  using enum key::Modifier;
  for (const key::KeyRow& row : key::kMainKeys) {
    for (key::Modifier m : {None, Shift, Ctrl, Alt}) {
      if (row.kind == key::KeyKind::None || key::classic(row.with(m)) != code) continue;
      // With NumLock the keypad's keys type their digits.
      if (row.kind == key::KeyKind::Keypad && m == Shift) {
        return std::string("Keypad ") + static_cast<char>(key::charCode(code));
      }
      return prefix(m) + std::string(row.name);
    }
  }
  return "";
}

}  // namespace

std::string keyName(std::uint16_t code) {
  std::uint8_t scan = key::scanCode(code);
  std::uint8_t ch = key::charCode(code);
  if (ch >= 0x21 && ch <= 0x7E && asciiKeyCode(ch) == code)
    return std::string(1, static_cast<char>(ch));
  if (scan == 0 && ch != 0) return "char " + std::to_string(ch) + " " + cp437::glyphUtf8(ch);
  return tableName(code);
}

}  // namespace dz::posix
