// The PC keyboard in one table: for every key of a US enhanced keyboard, by scan code, the
// codes the BIOS gives for it plain and with Shift, Ctrl or Alt held. Whoever needs the code
// of a key (the terminal's decoder, the key names, the keys of a terminal description, the
// Windows console) looks it up here, so that a code is written down once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace dz::key {

constexpr std::uint8_t scanCode(std::uint16_t key) {
  return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t charCode(std::uint16_t key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}
constexpr std::uint16_t make(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// The modifier whose column counts: with several held, Alt wins over Ctrl and Ctrl over
// Shift, as with the BIOS.
enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };

enum class KeyKind : std::uint8_t {
  None,    // no key, or a shift key that gives no code of its own
  Plain,   // Shift chooses the column
  Letter,  // Caps Lock turns Shift round
  Keypad,  // Num Lock turns Shift round
};

// A key's codes as the enhanced keyboard service buffers them: 0xE0 in the character byte
// marks a gray key, 0xE0 as scan code keypad Enter and keypad slash, 0xF0 in the character
// byte an Alt combination that only the enhanced keyboard knows. 0 where there is no code.
struct KeyRow {
  KeyKind kind = KeyKind::None;
  std::uint16_t plain = 0;
  std::uint16_t shift = 0;
  std::uint16_t ctrl = 0;
  std::uint16_t alt = 0;
  const char* name = "";  // as the key test shows it; a keypad key's Shift column is its digit

  [[nodiscard]] constexpr std::uint16_t with(Modifier m) const {
    switch (m) {
      case Modifier::Shift:
        return shift;
      case Modifier::Ctrl:
        return ctrl;
      case Modifier::Alt:
        return alt;
      default:
        return plain;
    }
  }
};

// The scan codes that the program names.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSlash = 0x35;  // keypad slash among the gray keys
inline constexpr std::uint8_t kKeypadStar = 0x37;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;  // F2 to F10 follow
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;
}  // namespace scan

namespace detail {

inline constexpr std::array<const char*, 10> kFunctionNames = {"F1", "F2", "F3", "F4", "F5",
                                                               "F6", "F7", "F8", "F9", "F10"};
// The letters by keyboard row, each row's first scan code, and their names.
inline constexpr std::array<const char*, 3> kLetterRows = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
inline constexpr std::array<std::uint8_t, 3> kLetterRowStarts = {0x10, 0x1E, 0x2C};
inline constexpr const char* kLetterNames =
    "A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0Q\0R\0"
    "S\0T\0U\0V\0W\0X\0Y\0Z";

constexpr KeyRow letter(std::uint8_t scan, char lower) {
  auto c = static_cast<std::uint8_t>(lower);
  return {KeyKind::Letter,
          make(scan, c),
          make(scan, static_cast<std::uint8_t>(c - 0x20)),
          make(scan, static_cast<std::uint8_t>(c - 0x60)),
          make(scan, 0),
          kLetterNames + 2 * (c - 'a')};
}

constexpr std::array<KeyRow, 0x59> mainKeys() {
  using enum KeyKind;
  std::array<KeyRow, 0x59> t{};
  t[scan::kEsc] = {Plain, 0x011B, 0x011B, 0x011B, 0x01F0, "Esc"};
  t[0x02] = {Plain, 0x0231, 0x0221, 0, 0x7800, "1"};
  t[0x03] = {Plain, 0x0332, 0x0340, 0x0300, 0x7900, "2"};
  t[0x04] = {Plain, 0x0433, 0x0423, 0, 0x7A00, "3"};
  t[0x05] = {Plain, 0x0534, 0x0524, 0, 0x7B00, "4"};
  t[0x06] = {Plain, 0x0635, 0x0625, 0, 0x7C00, "5"};
  t[0x07] = {Plain, 0x0736, 0x075E, 0x071E, 0x7D00, "6"};
  t[0x08] = {Plain, 0x0837, 0x0826, 0, 0x7E00, "7"};
  t[0x09] = {Plain, 0x0938, 0x092A, 0, 0x7F00, "8"};
  t[0x0A] = {Plain, 0x0A39, 0x0A28, 0, 0x8000, "9"};
  t[0x0B] = {Plain, 0x0B30, 0x0B29, 0, 0x8100, "0"};
  t[0x0C] = {Plain, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200, "-"};
  t[0x0D] = {Plain, 0x0D3D, 0x0D2B, 0, 0x8300, "="};
  t[scan::kBackspace] = {Plain, 0x0E08, 0x0E08, 0x0E7F, 0x0EF0, "Backspace"};
  t[scan::kTab] = {Plain, 0x0F09, 0x0F00, 0x9400, 0xA500, "Tab"};
  for (std::size_t r = 0; r < kLetterRows.size(); ++r) {
    for (int i = 0; kLetterRows[r][i]; ++i) {
      auto at = static_cast<std::uint8_t>(kLetterRowStarts[r] + i);
      t[at] = letter(at, kLetterRows[r][i]);
    }
  }
  t[0x1A] = {Plain, 0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0, "["};
  t[0x1B] = {Plain, 0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0, "]"};
  t[scan::kEnter] = {Plain, 0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0, "Enter"};
  t[0x27] = {Plain, 0x273B, 0x273A, 0, 0x27F0, ";"};
  t[0x28] = {Plain, 0x2827, 0x2822, 0, 0x28F0, "'"};
  t[0x29] = {Plain, 0x2960, 0x297E, 0, 0x29F0, "`"};
  t[0x2B] = {Plain, 0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0, "\\"};
  t[0x33] = {Plain, 0x332C, 0x333C, 0, 0x33F0, ","};
  t[0x34] = {Plain, 0x342E, 0x343E, 0, 0x34F0, "."};
  t[0x35] = {Plain, 0x352F, 0x353F, 0, 0x35F0, "/"};
  t[scan::kKeypadStar] = {Plain, 0x372A, 0x372A, 0x9600, 0x37F0, "Keypad *"};
  t[scan::kSpace] = {Plain, 0x3920, 0x3920, 0x3920, 0x3920, "Space"};
  for (std::uint8_t i = 0; i < 10; ++i) {
    auto f = static_cast<std::uint16_t>(i << 8);
    t[scan::kF1 + i] = {Plain,
                        static_cast<std::uint16_t>(0x3B00 + f),
                        static_cast<std::uint16_t>(0x5400 + f),
                        static_cast<std::uint16_t>(0x5E00 + f),
                        static_cast<std::uint16_t>(0x6800 + f),
                        kFunctionNames[i]};
  }
  // Alt on the keypad digits composes a character instead.
  t[scan::kHome] = {Keypad, 0x4700, 0x4737, 0x7700, 0, "Home"};
  t[scan::kUp] = {Keypad, 0x4800, 0x4838, 0x8D00, 0, "Up"};
  t[scan::kPgUp] = {Keypad, 0x4900, 0x4939, 0x8400, 0, "PgUp"};
  t[scan::kKeypadMinus] = {Plain, 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0, "Keypad -"};
  t[scan::kLeft] = {Keypad, 0x4B00, 0x4B34, 0x7300, 0, "Left"};
  t[scan::kKeypad5] = {Keypad, 0x4CF0, 0x4C35, 0x8F00, 0, "Keypad 5"};
  t[scan::kRight] = {Keypad, 0x4D00, 0x4D36, 0x7400, 0, "Right"};
  t[scan::kKeypadPlus] = {Plain, 0x4E2B, 0x4E2B, 0x9000, 0x4EF0, "Keypad +"};
  t[scan::kEnd] = {Keypad, 0x4F00, 0x4F31, 0x7500, 0, "End"};
  t[scan::kDown] = {Keypad, 0x5000, 0x5032, 0x9100, 0, "Down"};
  t[scan::kPgDn] = {Keypad, 0x5100, 0x5133, 0x7600, 0, "PgDn"};
  t[scan::kIns] = {Keypad, 0x5200, 0x5230, 0x9200, 0, "Ins"};
  t[scan::kDel] = {Keypad, 0x5300, 0x532E, 0x9300, 0, "Del"};
  t[scan::kF11] = {Plain, 0x8500, 0x8700, 0x8900, 0x8B00, "F11"};
  t[scan::kF12] = {Plain, 0x8600, 0x8800, 0x8A00, 0x8C00, "F12"};
  return t;
}

// The keys of the E0 group: the gray cursor and editing keys, keypad Enter and slash.
constexpr std::array<KeyRow, 0x54> grayKeys() {
  using enum KeyKind;
  std::array<KeyRow, 0x54> t{};
  t[scan::kEnter] = {Plain, 0xE00D, 0xE00D, 0xE00A, 0xA600, "Keypad Enter"};
  t[scan::kSlash] = {Plain, 0xE02F, 0xE02F, 0x9500, 0xA400, "Keypad /"};
  t[0x37] = {Plain, 0, 0, 0x7200, 0, "PrtSc"};  // only Ctrl gives a code
  t[scan::kHome] = {Plain, 0x47E0, 0x47E0, 0x77E0, 0x9700, "Home"};
  t[scan::kUp] = {Plain, 0x48E0, 0x48E0, 0x8DE0, 0x9800, "Up"};
  t[scan::kPgUp] = {Plain, 0x49E0, 0x49E0, 0x84E0, 0x9900, "PgUp"};
  t[scan::kLeft] = {Plain, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00, "Left"};
  t[scan::kRight] = {Plain, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00, "Right"};
  t[scan::kEnd] = {Plain, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00, "End"};
  t[scan::kDown] = {Plain, 0x50E0, 0x50E0, 0x91E0, 0xA000, "Down"};
  t[scan::kPgDn] = {Plain, 0x51E0, 0x51E0, 0x76E0, 0xA100, "PgDn"};
  t[scan::kIns] = {Plain, 0x52E0, 0x52E0, 0x92E0, 0xA200, "Ins"};
  t[scan::kDel] = {Plain, 0x53E0, 0x53E0, 0x93E0, 0xA300, "Del"};
  return t;
}

}  // namespace detail

inline constexpr std::array<KeyRow, 0x59> kMainKeys = detail::mainKeys();
inline constexpr std::array<KeyRow, 0x54> kGrayKeys = detail::grayKeys();

// The row of a key, or nothing for a scan code without one.
constexpr const KeyRow* keyRow(std::uint8_t scan, bool gray = false) {
  if (gray) return scan < kGrayKeys.size() ? &kGrayKeys[scan] : nullptr;
  return scan < kMainKeys.size() ? &kMainKeys[scan] : nullptr;
}

// What the classic read-key service, which the program uses, makes of an enhanced code: gray
// keys come as their keypad twins (Up 0x4800), keypad Enter as Enter, and the combinations
// that only the enhanced keyboard has (F11, F12, Ctrl-Up, Alt-Enter, ...) not at all (0).
constexpr std::uint16_t classic(std::uint16_t enhanced) {
  std::uint8_t s = scanCode(enhanced);
  std::uint8_t ch = charCode(enhanced);
  if (enhanced == 0) return 0;
  if (s == 0xE0) return make(ch == 0x2F ? scan::kSlash : scan::kEnter, ch);
  if (ch == 0xF0 || s > 0x84) return 0;
  if (ch == 0xE0) return make(s, 0);
  return enhanced;
}

// The classic code of a key with a modifier held; 0 where the PC gives none.
constexpr std::uint16_t code(std::uint8_t scan, Modifier m = Modifier::None, bool gray = false) {
  const KeyRow* row = keyRow(scan, gray);
  return row ? classic(row->with(m)) : 0;
}

// Function key n (1 to 12) with a modifier; 0 where the PC gives none (F11, F12).
constexpr std::uint16_t function(int n, Modifier m = Modifier::None) {
  if (n >= 1 && n <= 10) return code(static_cast<std::uint8_t>(scan::kF1 + n - 1), m);
  if (n == 11 || n == 12) return code(n == 11 ? scan::kF11 : scan::kF12, m);
  return 0;
}

// Which function key a code is, for one of F1 to F10 in any column.
struct FunctionKey {
  int number = 0;
  Modifier modifier = Modifier::None;
};
constexpr std::optional<FunctionKey> functionKeyOf(std::uint16_t c) {
  for (Modifier m : {Modifier::None, Modifier::Shift, Modifier::Ctrl, Modifier::Alt}) {
    for (int n = 1; n <= 10; ++n) {
      if (function(n, m) == c) return FunctionKey{n, m};
    }
  }
  return std::nullopt;
}

}  // namespace dz::key
