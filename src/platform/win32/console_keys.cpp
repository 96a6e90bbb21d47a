#include "platform/win32/console_keys.h"

#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::win32 {

namespace {

using namespace console_state;

enum class Kind : std::uint8_t {
  None,    // no key, or a shift key that gives no code of its own
  Plain,   // Shift chooses the column
  Letter,  // Caps Lock turns Shift round
  Keypad,  // Num Lock turns Shift round
};

// The codes of the enhanced keyboard service, whose buffer holds everything: 0xE0 in the
// character byte marks a gray key, 0xE0 as scan code keypad Enter and keypad slash, 0xF0 in
// the character byte an Alt combination that only the enhanced keyboard knows.
struct Row {
  Kind kind = Kind::None;
  std::uint16_t normal = 0;
  std::uint16_t shift = 0;
  std::uint16_t ctrl = 0;
  std::uint16_t alt = 0;
};

constexpr Row letter(std::uint8_t scan, char lower) {
  auto c = static_cast<std::uint8_t>(lower);
  return {Kind::Letter, key::make(scan, c), key::make(scan, static_cast<std::uint8_t>(c - 0x20)),
          key::make(scan, static_cast<std::uint8_t>(c - 0x60)), key::make(scan, 0)};
}

constexpr std::array<Row, 0x59> makeMainTable() {
  std::array<Row, 0x59> t{};
  t[0x01] = {Kind::Plain, 0x011B, 0x011B, 0x011B, 0x01F0};
  t[0x02] = {Kind::Plain, 0x0231, 0x0221, 0, 0x7800};
  t[0x03] = {Kind::Plain, 0x0332, 0x0340, 0x0300, 0x7900};
  t[0x04] = {Kind::Plain, 0x0433, 0x0423, 0, 0x7A00};
  t[0x05] = {Kind::Plain, 0x0534, 0x0524, 0, 0x7B00};
  t[0x06] = {Kind::Plain, 0x0635, 0x0625, 0, 0x7C00};
  t[0x07] = {Kind::Plain, 0x0736, 0x075E, 0x071E, 0x7D00};
  t[0x08] = {Kind::Plain, 0x0837, 0x0826, 0, 0x7E00};
  t[0x09] = {Kind::Plain, 0x0938, 0x092A, 0, 0x7F00};
  t[0x0A] = {Kind::Plain, 0x0A39, 0x0A28, 0, 0x8000};
  t[0x0B] = {Kind::Plain, 0x0B30, 0x0B29, 0, 0x8100};
  t[0x0C] = {Kind::Plain, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200};
  t[0x0D] = {Kind::Plain, 0x0D3D, 0x0D2B, 0, 0x8300};
  t[0x0E] = {Kind::Plain, 0x0E08, 0x0E08, 0x0E7F, 0x0EF0};
  t[0x0F] = {Kind::Plain, 0x0F09, 0x0F00, 0x9400, 0xA500};
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const std::uint8_t starts[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      auto scan = static_cast<std::uint8_t>(starts[r] + i);
      t[scan] = letter(scan, rows[r][i]);
    }
  }
  t[0x1A] = {Kind::Plain, 0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0};
  t[0x1B] = {Kind::Plain, 0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0};
  t[0x1C] = {Kind::Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0};
  t[0x27] = {Kind::Plain, 0x273B, 0x273A, 0, 0x27F0};
  t[0x28] = {Kind::Plain, 0x2827, 0x2822, 0, 0x28F0};
  t[0x29] = {Kind::Plain, 0x2960, 0x297E, 0, 0x29F0};
  t[0x2B] = {Kind::Plain, 0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0};
  t[0x33] = {Kind::Plain, 0x332C, 0x333C, 0, 0x33F0};
  t[0x34] = {Kind::Plain, 0x342E, 0x343E, 0, 0x34F0};
  t[0x35] = {Kind::Plain, 0x352F, 0x353F, 0, 0x35F0};
  t[0x37] = {Kind::Plain, 0x372A, 0x372A, 0x9600, 0x37F0};
  t[0x39] = {Kind::Plain, 0x3920, 0x3920, 0x3920, 0x3920};
  for (std::uint8_t i = 0; i < 10; ++i) {
    auto f = static_cast<std::uint16_t>(i << 8);
    t[0x3B + i] = {Kind::Plain, static_cast<std::uint16_t>(0x3B00 + f),
                   static_cast<std::uint16_t>(0x5400 + f), static_cast<std::uint16_t>(0x5E00 + f),
                   static_cast<std::uint16_t>(0x6800 + f)};
  }
  // Alt on the keypad digits composes a character instead (KeyTranslator).
  t[0x47] = {Kind::Keypad, 0x4700, 0x4737, 0x7700, 0};
  t[0x48] = {Kind::Keypad, 0x4800, 0x4838, 0x8D00, 0};
  t[0x49] = {Kind::Keypad, 0x4900, 0x4939, 0x8400, 0};
  t[0x4A] = {Kind::Plain, 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0};
  t[0x4B] = {Kind::Keypad, 0x4B00, 0x4B34, 0x7300, 0};
  t[0x4C] = {Kind::Keypad, 0x4CF0, 0x4C35, 0x8F00, 0};
  t[0x4D] = {Kind::Keypad, 0x4D00, 0x4D36, 0x7400, 0};
  t[0x4E] = {Kind::Plain, 0x4E2B, 0x4E2B, 0x9000, 0x4EF0};
  t[0x4F] = {Kind::Keypad, 0x4F00, 0x4F31, 0x7500, 0};
  t[0x50] = {Kind::Keypad, 0x5000, 0x5032, 0x9100, 0};
  t[0x51] = {Kind::Keypad, 0x5100, 0x5133, 0x7600, 0};
  t[0x52] = {Kind::Keypad, 0x5200, 0x5230, 0x9200, 0};
  t[0x53] = {Kind::Keypad, 0x5300, 0x532E, 0x9300, 0};
  t[0x57] = {Kind::Plain, 0x8500, 0x8700, 0x8900, 0x8B00};
  t[0x58] = {Kind::Plain, 0x8600, 0x8800, 0x8A00, 0x8C00};
  return t;
}

constexpr std::array<Row, 0x54> makeEnhancedTable() {
  std::array<Row, 0x54> t{};
  t[0x1C] = {Kind::Plain, 0xE00D, 0xE00D, 0xE00A, 0xA600};
  t[0x35] = {Kind::Plain, 0xE02F, 0xE02F, 0x9500, 0xA400};
  t[0x37] = {Kind::Plain, 0, 0, 0x7200, 0};  // PrtSc: only Ctrl gives a code
  t[0x47] = {Kind::Plain, 0x47E0, 0x47E0, 0x77E0, 0x9700};
  t[0x48] = {Kind::Plain, 0x48E0, 0x48E0, 0x8DE0, 0x9800};
  t[0x49] = {Kind::Plain, 0x49E0, 0x49E0, 0x84E0, 0x9900};
  t[0x4B] = {Kind::Plain, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00};
  t[0x4D] = {Kind::Plain, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00};
  t[0x4F] = {Kind::Plain, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00};
  t[0x50] = {Kind::Plain, 0x50E0, 0x50E0, 0x91E0, 0xA000};
  t[0x51] = {Kind::Plain, 0x51E0, 0x51E0, 0x76E0, 0xA100};
  t[0x52] = {Kind::Plain, 0x52E0, 0x52E0, 0x92E0, 0xA200};
  t[0x53] = {Kind::Plain, 0x53E0, 0x53E0, 0x93E0, 0xA300};
  return t;
}

constexpr auto kMain = makeMainTable();
constexpr auto kGrayKeys = makeEnhancedTable();

// What the classic read-key function makes of the enhanced buffer's codes.
std::optional<std::uint16_t> classic(std::uint16_t code) {
  std::uint8_t scan = key::scanCode(code);
  std::uint8_t ch = key::charCode(code);
  if (scan == 0xE0) return key::make(ch == 0x2F ? 0x35 : 0x1C, ch);
  if (ch == 0xF0 || scan > 0x84) return std::nullopt;
  if (ch == 0xE0) return key::make(scan, 0);
  return code;
}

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
  if (vk >= 0x70 && vk <= 0x79) return static_cast<std::uint8_t>(0x3B + vk - 0x70);  // F1-F10
  if (vk == 0x7A || vk == 0x7B) return static_cast<std::uint8_t>(0x57 + vk - 0x7A);  // F11, F12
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
  Kind kind = Kind::None;
};

Lookup lookUp(std::uint8_t scanCode, bool enhanced, std::uint32_t controlState) {
  const Row* row = nullptr;
  if (enhanced) {
    if (scanCode < kGrayKeys.size()) row = &kGrayKeys[scanCode];
  } else if (scanCode < kMain.size()) {
    row = &kMain[scanCode];
  }
  if (!row || row->kind == Kind::None) return {};
  bool shift = (controlState & kShift) != 0;
  if (row->kind == Kind::Letter && (controlState & kCapsLock)) shift = !shift;
  if (row->kind == Kind::Keypad && (controlState & kNumLock)) shift = !shift;
  std::uint16_t code = (controlState & (kLeftAlt | kRightAlt))     ? row->alt
                       : (controlState & (kLeftCtrl | kRightCtrl)) ? row->ctrl
                       : shift                                     ? row->shift
                                                                   : row->normal;
  if (code == 0) return {std::nullopt, row->kind};
  return {classic(code), row->kind};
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
  if (!code || alt || ctrl || kind == Kind::Keypad || enhanced) return code;
  // A character key types what the keyboard layout says, with the key's own scan code; a
  // dead key types nothing until the key after it.
  std::uint8_t ch = key::charCode(*code);
  if (ch < 0x20 || ch > 0x7E || typed == ch) return code;
  if (typed == 0) return std::nullopt;
  auto byte = cp437Byte(typed);
  return byte ? std::optional<std::uint16_t>(key::make(key::scanCode(*code), *byte)) : std::nullopt;
}

}  // namespace dz::win32
