#include "platform/win32/console_keys.h"

#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::win32 {

namespace {

using namespace console_state;

using key::KeyKind;
using key::KeyRow;

// The keypad digit of a keypad key that is not a gray key; -1 for any other.
int keypadDigit(std::uint8_t scan) {
  constexpr std::array<int, 13> kDigits = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, -1};
  return scan >= 0x47 && scan <= 0x53 ? kDigits[scan - 0x47] : -1;
}

struct VirtualKeyScan {
  std::uint16_t virtualKey;
  std::uint8_t scan;
  bool enhanced;
};

// For consoles that leave the scan code out of a synthesised event.
constexpr std::array<VirtualKeyScan, 41> kVirtualKeyScans = {{
    {0x08, 0x0E, false}, {0x09, 0x0F, false}, {0x0D, 0x1C, false}, {0x1B, 0x01, false},
    {0x20, 0x39, false}, {0x21, 0x49, true},  {0x22, 0x51, true},  {0x23, 0x4F, true},
    {0x24, 0x47, true},  {0x25, 0x4B, true},  {0x26, 0x48, true},  {0x27, 0x4D, true},
    {0x28, 0x50, true},  {0x2D, 0x52, true},  {0x2E, 0x53, true},  {0x60, 0x52, false},
    {0x61, 0x4F, false}, {0x62, 0x50, false}, {0x63, 0x51, false}, {0x64, 0x4B, false},
    {0x65, 0x4C, false}, {0x66, 0x4D, false}, {0x67, 0x47, false}, {0x68, 0x48, false},
    {0x69, 0x49, false}, {0x6A, 0x37, false}, {0x6B, 0x4E, false}, {0x6D, 0x4A, false},
    {0x6E, 0x53, false}, {0x6F, 0x35, true},  {0xBA, 0x27, false}, {0xBB, 0x0D, false},
    {0xBC, 0x33, false}, {0xBD, 0x0C, false}, {0xBE, 0x34, false}, {0xBF, 0x35, false},
    {0xC0, 0x29, false}, {0xDB, 0x1A, false}, {0xDC, 0x2B, false}, {0xDD, 0x1B, false},
    {0xDE, 0x28, false},
}};

std::optional<std::uint16_t> scanOfVirtualKey(std::uint16_t vk, bool& enhanced) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    return key::scanCode(asciiKeyCode(static_cast<unsigned char>(vk)));
  }
  if (vk >= 0x70 && vk <= 0x79) return static_cast<std::uint8_t>(key::scan::kF1 + vk - 0x70);
  if (vk == 0x7A || vk == 0x7B) return vk == 0x7A ? key::scan::kF11 : key::scan::kF12;
  for (const VirtualKeyScan& k : kVirtualKeyScans) {
    if (k.virtualKey == vk) {
      enhanced = k.enhanced;
      return k.scan;
    }
  }
  return std::nullopt;
}

// A character that came without a key of the US table: its ASCII key, else its code page
// 437 byte as if typed with Alt and the keypad.
std::optional<std::uint16_t> characterKey(char16_t c) {
  if (c >= 0x20 && c <= 0x7E) return asciiKeyCode(static_cast<unsigned char>(c));
  if (c == 0x0D) return key::kEnter;
  if (c == 0x1B) return key::kEsc;
  if (c == 0x09) return key::kTab;
  if (c == 0x08) return key::kBackspace;
  if (c < 0x20) return std::nullopt;
  if (auto b = cp437::byteFor(c)) return key::keypad(*b);
  return std::nullopt;
}

bool isShiftKey(std::uint8_t scan, bool enhanced) {
  switch (scan) {
    case 0x1D:
    case 0x2A:
    case 0x36:
    case 0x38:
    case 0x3A:
    case 0x45:
    case 0x46:
      return true;
    case 0x5B:
    case 0x5C:
    case 0x5D:  // the Windows and menu keys
      return enhanced;
    default:
      return false;
  }
}

}  // namespace

namespace {

struct Lookup {
  std::optional<std::uint16_t> code;
  KeyKind kind = KeyKind::None;
};

Lookup lookUp(std::uint8_t scanCode, bool enhanced, std::uint32_t controlState) {
  const KeyRow* row = key::keyRow(scanCode, enhanced);
  if (!row || row->kind == KeyKind::None) return {};
  bool shift = (controlState & kShift) != 0;
  if (row->kind == KeyKind::Letter && (controlState & kCapsLock)) shift = !shift;
  if (row->kind == KeyKind::Keypad && (controlState & kNumLock)) shift = !shift;
  using enum key::Modifier;
  key::Modifier m = (controlState & (kLeftAlt | kRightAlt))     ? Alt
                    : (controlState & (kLeftCtrl | kRightCtrl)) ? Ctrl
                    : shift                                     ? Shift
                                                                : None;
  std::uint16_t code = key::classic(row->with(m));
  if (code == 0) return {std::nullopt, row->kind};
  return {code, row->kind};
}

std::optional<std::uint8_t> cp437Byte(char16_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint8_t>(c);
  return c > 0x7E ? cp437::byteFor(c) : std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> biosKeyCode(std::uint8_t scanCode, bool enhanced,
                                         std::uint32_t controlState) {
  return lookUp(scanCode, enhanced, controlState).code;
}

std::optional<std::uint16_t> KeyTranslator::translate(const ConsoleKeyEvent& event) {
  bool isAlt = event.virtualKey == virtual_key::kMenu || event.scanCode == 0x38;
  if (!event.down) {
    if (!isAlt) return std::nullopt;
    // The BIOS delivers the number when Alt is let go; a number of 0 is no key.
    bool composed = composing_;
    std::uint8_t value = value_;
    clear();
    if (composed) return value ? std::optional<std::uint16_t>(key::keypad(value)) : std::nullopt;
    // A console that composes on its own hands over its character here.
    if (event.unicodeChar) return characterKey(event.unicodeChar);
    return std::nullopt;
  }
  if (event.virtualKey == virtual_key::kCancel) {
    clear();
    return std::uint16_t{0x0000};  // Ctrl-Break, as the BIOS buffers it
  }
  bool enhanced = (event.controlState & kEnhanced) != 0;
  std::optional<std::uint16_t> scan;
  if (event.virtualKey != virtual_key::kPacket) {
    scan = event.scanCode ? std::optional<std::uint16_t>(event.scanCode)
                          : scanOfVirtualKey(event.virtualKey, enhanced);
  }
  if (!scan || *scan > 0xFF) {
    clear();
    return event.unicodeChar ? characterKey(event.unicodeChar) : std::nullopt;
  }
  auto scan8 = static_cast<std::uint8_t>(*scan);
  if (isShiftKey(scan8, enhanced)) return std::nullopt;

  std::uint32_t state = event.controlState;
  bool alt = state & (kLeftAlt | kRightAlt);
  bool ctrl = state & (kLeftCtrl | kRightCtrl);
  int digit = enhanced ? -1 : keypadDigit(scan8);
  if (alt && digit >= 0) {
    composing_ = true;
    value_ = static_cast<std::uint8_t>(value_ * 10 + digit);
    return std::nullopt;
  }
  clear();
  char16_t typed = event.unicodeChar;
  // AltGr (Right Alt with Left Ctrl) types the layout's third characters.
  if ((state & kRightAlt) && (state & kLeftCtrl) && typed >= 0x20) {
    auto byte = cp437Byte(typed);
    return byte ? std::optional<std::uint16_t>(key::make(scan8, *byte)) : std::nullopt;
  }
  auto [code, kind] = lookUp(scan8, enhanced, state);
  if (!code || alt || ctrl || kind == KeyKind::Keypad || enhanced) return code;
  // A character key types what the keyboard layout says, with the key's own scan code; a
  // dead key types nothing until the key after it.
  std::uint8_t ch = key::charCode(*code);
  if (ch < 0x20 || ch > 0x7E || typed == ch) return code;
  if (typed == 0) return std::nullopt;
  auto byte = cp437Byte(typed);
  return byte ? std::optional<std::uint16_t>(key::make(key::scanCode(*code), *byte)) : std::nullopt;
}

}  // namespace dz::win32
