/*
 * Hand-built console key events go through `KeyTranslator`, and the code that comes back, or its
 * absence, is compared with what a BIOS caller would see. The table tests make a new translator
 * for each case, because a translator remembers digits typed with Alt held and one case could
 * otherwise disturb the next. The Alt-keypad tests rely on that memory instead: they send presses
 * and releases in order through one translator and expect the number when Alt is let go. Expected
 * codes are written out, except those for letters and a few named keys, which come from the
 * platform headers.
 */
#include "platform/win32/console_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/us_keyboard.h"

namespace dz::win32 {
namespace {

using namespace console_state;

// Lies outside the 16-bit range, so it cannot clash with a code. Zero would not do, since 0x0000
// is the code expected for Ctrl-Break below.
constexpr int kNone = -1;

// One key of a US PC keyboard: what the console reports for it (the characters are those of
// the US layout) and the BIOS codes that the program must see with no modifier, Shift, Ctrl
// and Alt.
struct UsKey {
  const char* name;
  // Not unique by itself: 0x47 is both keypad 7 and the gray Home, and only `enhanced` tells them
  // apart.
  std::uint16_t scan;
  bool enhanced;
  // For the keypad digits and the point this is the key reported with Num Lock off, so keypad 7
  // carries 0x24, the same as Home.
  std::uint16_t vk;
  // 0 stands for a key that types no character. Alt has no column because the test passes 0 for
  // it.
  std::array<char16_t, 3> typed;  // plain, Shift, Ctrl
  // Held as int and not as a 16-bit value so that `kNone` fits; `expected` narrows the rest.
  std::array<int, 4> codes;       // plain, Shift, Ctrl, Alt
};

// Keys that only the enhanced keyboard has with a modifier (Ctrl-Up, Alt-Enter, F11, ...)
// give no code, as the classic read-key service leaves them out.
const std::vector<UsKey> kUsKeys = {
    {"Esc", 0x01, false, 0x1B, {0x1B, 0x1B, 0x1B}, {0x011B, 0x011B, 0x011B, kNone}},
    {"1", 0x02, false, '1', {'1', '!', 0}, {0x0231, 0x0221, kNone, 0x7800}},
    {"2", 0x03, false, '2', {'2', '@', 0}, {0x0332, 0x0340, 0x0300, 0x7900}},
    {"3", 0x04, false, '3', {'3', '#', 0}, {0x0433, 0x0423, kNone, 0x7A00}},
    {"4", 0x05, false, '4', {'4', '$', 0}, {0x0534, 0x0524, kNone, 0x7B00}},
    {"5", 0x06, false, '5', {'5', '%', 0}, {0x0635, 0x0625, kNone, 0x7C00}},
    {"6", 0x07, false, '6', {'6', '^', 0x1E}, {0x0736, 0x075E, 0x071E, 0x7D00}},
    {"7", 0x08, false, '7', {'7', '&', 0}, {0x0837, 0x0826, kNone, 0x7E00}},
    {"8", 0x09, false, '8', {'8', '*', 0}, {0x0938, 0x092A, kNone, 0x7F00}},
    {"9", 0x0A, false, '9', {'9', '(', 0}, {0x0A39, 0x0A28, kNone, 0x8000}},
    {"0", 0x0B, false, '0', {'0', ')', 0}, {0x0B30, 0x0B29, kNone, 0x8100}},
    {"minus", 0x0C, false, 0xBD, {'-', '_', 0x1F}, {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}},
    {"equals", 0x0D, false, 0xBB, {'=', '+', 0}, {0x0D3D, 0x0D2B, kNone, 0x8300}},
    {"Backspace", 0x0E, false, 0x08, {0x08, 0x08, 0x7F}, {0x0E08, 0x0E08, 0x0E7F, kNone}},
    {"Tab", 0x0F, false, 0x09, {0x09, 0x09, 0}, {0x0F09, 0x0F00, kNone, kNone}},
    {"[", 0x1A, false, 0xDB, {'[', '{', 0x1B}, {0x1A5B, 0x1A7B, 0x1A1B, kNone}},
    {"]", 0x1B, false, 0xDD, {']', '}', 0x1D}, {0x1B5D, 0x1B7D, 0x1B1D, kNone}},
    {"Enter", 0x1C, false, 0x0D, {0x0D, 0x0D, 0x0A}, {0x1C0D, 0x1C0D, 0x1C0A, kNone}},
    {";", 0x27, false, 0xBA, {';', ':', 0}, {0x273B, 0x273A, kNone, kNone}},
    {"'", 0x28, false, 0xDE, {'\'', '"', 0}, {0x2827, 0x2822, kNone, kNone}},
    {"`", 0x29, false, 0xC0, {'`', '~', 0}, {0x2960, 0x297E, kNone, kNone}},
    {"backslash", 0x2B, false, 0xDC, {'\\', '|', 0x1C}, {0x2B5C, 0x2B7C, 0x2B1C, kNone}},
    {",", 0x33, false, 0xBC, {',', '<', 0}, {0x332C, 0x333C, kNone, kNone}},
    {".", 0x34, false, 0xBE, {'.', '>', 0}, {0x342E, 0x343E, kNone, kNone}},
    {"/", 0x35, false, 0xBF, {'/', '?', 0}, {0x352F, 0x353F, kNone, kNone}},
    {"Space", 0x39, false, 0x20, {' ', ' ', ' '}, {0x3920, 0x3920, 0x3920, 0x3920}},
    {"F1", 0x3B, false, 0x70, {}, {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {"F2", 0x3C, false, 0x71, {}, {0x3C00, 0x5500, 0x5F00, 0x6900}},
    {"F3", 0x3D, false, 0x72, {}, {0x3D00, 0x5600, 0x6000, 0x6A00}},
    {"F4", 0x3E, false, 0x73, {}, {0x3E00, 0x5700, 0x6100, 0x6B00}},
    {"F5", 0x3F, false, 0x74, {}, {0x3F00, 0x5800, 0x6200, 0x6C00}},
    {"F6", 0x40, false, 0x75, {}, {0x4000, 0x5900, 0x6300, 0x6D00}},
    {"F7", 0x41, false, 0x76, {}, {0x4100, 0x5A00, 0x6400, 0x6E00}},
    {"F8", 0x42, false, 0x77, {}, {0x4200, 0x5B00, 0x6500, 0x6F00}},
    {"F9", 0x43, false, 0x78, {}, {0x4300, 0x5C00, 0x6600, 0x7000}},
    {"F10", 0x44, false, 0x79, {}, {0x4400, 0x5D00, 0x6700, 0x7100}},
    {"F11", 0x57, false, 0x7A, {}, {kNone, kNone, kNone, kNone}},
    {"F12", 0x58, false, 0x7B, {}, {kNone, kNone, kNone, kNone}},
    // The keypad with Num Lock off; Alt on its digits composes a character (below).
    {"keypad 7", 0x47, false, 0x24, {0, '7', 0}, {0x4700, 0x4737, 0x7700, kNone}},
    {"keypad 8", 0x48, false, 0x26, {0, '8', 0}, {0x4800, 0x4838, kNone, kNone}},
    {"keypad 9", 0x49, false, 0x21, {0, '9', 0}, {0x4900, 0x4939, 0x8400, kNone}},
    {"keypad -", 0x4A, false, 0x6D, {'-', '-', 0}, {0x4A2D, 0x4A2D, kNone, kNone}},
    {"keypad 4", 0x4B, false, 0x25, {0, '4', 0}, {0x4B00, 0x4B34, 0x7300, kNone}},
    {"keypad 5", 0x4C, false, 0x0C, {0, '5', 0}, {kNone, 0x4C35, kNone, kNone}},
    {"keypad 6", 0x4D, false, 0x27, {0, '6', 0}, {0x4D00, 0x4D36, 0x7400, kNone}},
    {"keypad +", 0x4E, false, 0x6B, {'+', '+', 0}, {0x4E2B, 0x4E2B, kNone, kNone}},
    {"keypad 1", 0x4F, false, 0x23, {0, '1', 0}, {0x4F00, 0x4F31, 0x7500, kNone}},
    {"keypad 2", 0x50, false, 0x28, {0, '2', 0}, {0x5000, 0x5032, kNone, kNone}},
    {"keypad 3", 0x51, false, 0x22, {0, '3', 0}, {0x5100, 0x5133, 0x7600, kNone}},
    {"keypad 0", 0x52, false, 0x2D, {0, '0', 0}, {0x5200, 0x5230, kNone, kNone}},
    {"keypad .", 0x53, false, 0x2E, {0, '.', 0}, {0x5300, 0x532E, kNone, kNone}},
    {"keypad *", 0x37, false, 0x6A, {'*', '*', 0}, {0x372A, 0x372A, kNone, kNone}},
    {"keypad /", 0x35, true, 0x6F, {'/', '/', 0}, {0x352F, 0x352F, kNone, kNone}},
    {"keypad Enter", 0x1C, true, 0x0D, {0x0D, 0x0D, 0x0A}, {0x1C0D, 0x1C0D, 0x1C0A, kNone}},
    // The gray keys give their keypad twins' codes.
    {"Home", 0x47, true, 0x24, {}, {0x4700, 0x4700, 0x7700, kNone}},
    {"Up", 0x48, true, 0x26, {}, {0x4800, 0x4800, kNone, kNone}},
    {"PgUp", 0x49, true, 0x21, {}, {0x4900, 0x4900, 0x8400, kNone}},
    {"Left", 0x4B, true, 0x25, {}, {0x4B00, 0x4B00, 0x7300, kNone}},
    {"Right", 0x4D, true, 0x27, {}, {0x4D00, 0x4D00, 0x7400, kNone}},
    {"End", 0x4F, true, 0x23, {}, {0x4F00, 0x4F00, 0x7500, kNone}},
    {"Down", 0x50, true, 0x28, {}, {0x5000, 0x5000, kNone, kNone}},
    {"PgDn", 0x51, true, 0x22, {}, {0x5100, 0x5100, 0x7600, kNone}},
    {"Ins", 0x52, true, 0x2D, {}, {0x5200, 0x5200, kNone, kNone}},
    {"Del", 0x53, true, 0x2E, {}, {0x5300, 0x5300, kNone, kNone}},
    {"PrtSc", 0x37, true, 0x2C, {}, {kNone, kNone, 0x7200, kNone}},
};

// Builds the press of a key, never a release. The enhanced mark is no field of its own: it is one
// more bit of the state, beside the modifiers and locks.
ConsoleKeyEvent press(std::uint16_t scan, bool enhanced, std::uint16_t vk, char16_t typed,
                      std::uint32_t state) {
  return {true, vk, scan, typed, state | (enhanced ? kEnhanced : 0u)};
}

// Turns a table entry into what `translate` returns. A code of 0 stays a real value and only
// `kNone` becomes empty.
std::optional<std::uint16_t> expected(int code) {
  return code == kNone ? std::nullopt
                       : std::optional<std::uint16_t>(static_cast<std::uint16_t>(code));
}

// Example: "6" with Shift+Ctrl takes column 2 of both arrays, so the event types 0x1E and 0x071E
// must come back.
TEST(ConsoleKeys, EveryUsKeyWithEveryModifier) {
  struct Modifier {
    const char* name;
    std::uint32_t state;
    // Kept apart from `typed` because Alt has a column of codes but none of characters.
    int column;  // into UsKey::codes
    int typed;   // into UsKey::typed; -1: Alt types nothing
  };
  // Left and right keys must act alike, and Ctrl outranks Shift, so the last row reuses the Ctrl
  // columns. Right Alt stands here without Ctrl; the pair of them is AltGr, tested at the end.
  const Modifier kModifiers[] = {
      {"plain", 0, 0, 0},
      {"Shift", kShift, 1, 1},
      {"left Ctrl", kLeftCtrl, 2, 2},
      {"right Ctrl", kRightCtrl, 2, 2},
      {"left Alt", kLeftAlt, 3, -1},
      {"right Alt", kRightAlt, 3, -1},
      {"Shift+Ctrl", kShift | kLeftCtrl, 2, 2},
  };
  for (const UsKey& k : kUsKeys) {
    for (const Modifier& m : kModifiers) {
      // Alt with a keypad digit starts a number, which must not live on into the next modifier or
      // key.
      KeyTranslator translator;
      // The sign is tested before the cast, as -1 turned into a size_t would index far outside the
      // array.
      char16_t typed = m.typed < 0 ? 0 : k.typed[static_cast<std::size_t>(m.typed)];
      auto got = translator.translate(press(k.scan, k.enhanced, k.vk, typed, m.state));
      EXPECT_EQ(got, expected(k.codes[static_cast<std::size_t>(m.column)]))
          << k.name << " with " << m.name;
    }
  }
}

TEST(ConsoleKeys, EveryLetterWithEveryModifierAndCapsLock) {
  for (char c = 'a'; c <= 'z'; ++c) {
    // In ASCII a capital is 0x20 below its small letter: 'a' is 0x61 and 'A' is 0x41.
    auto upper = static_cast<char>(c - 0x20);
    // The scan code is taken out of the letter's own key code, so this test needs no second table
    // of letter positions.
    std::uint16_t scan = key::scanCode(asciiKeyCode(static_cast<unsigned char>(c)));
    // Windows numbers the virtual keys of letters by their ASCII capitals, whatever Shift and Caps
    // Lock say.
    auto vk = static_cast<std::uint16_t>(upper);
    struct Case {
      std::uint32_t state;
      // What the console reports for the state: Shift and Caps Lock cancel each other out, and
      // Ctrl gives the letter less 0x60, so 'c' (0x63) types 0x03.
      char16_t typed;
      // Caps Lock must not alter a Ctrl code, nor Shift an Alt code, so those pairs of cases
      // expect the same value.
      std::uint16_t code;
    } cases[] = {
        {0, static_cast<char16_t>(c), asciiKeyCode(static_cast<unsigned char>(c))},
        {kShift, static_cast<char16_t>(upper), asciiKeyCode(static_cast<unsigned char>(upper))},
        {kCapsLock, static_cast<char16_t>(upper), asciiKeyCode(static_cast<unsigned char>(upper))},
        {kCapsLock | kShift, static_cast<char16_t>(c), asciiKeyCode(static_cast<unsigned char>(c))},
        {kLeftCtrl, static_cast<char16_t>(c - 0x60),
         ctrlLetterKeyCode(static_cast<unsigned char>(c))},
        {kRightCtrl | kCapsLock, static_cast<char16_t>(c - 0x60),
         ctrlLetterKeyCode(static_cast<unsigned char>(c))},
        {kLeftAlt, 0, altLetterKeyCode(static_cast<unsigned char>(c))},
        {kLeftAlt | kShift, 0, altLetterKeyCode(static_cast<unsigned char>(c))},
    };
    for (const Case& k : cases) {
      KeyTranslator translator;
      EXPECT_EQ(translator.translate(press(scan, false, vk, k.typed, k.state)), k.code)
          << c << " in state " << std::hex << k.state;
    }
  }
}

// One translator can serve all these events, since none has Alt down and so no number is begun.
TEST(ConsoleKeys, NumLockTurnsTheKeypadDigitsRoundAndLeavesTheGrayKeysAlone) {
  KeyTranslator translator;
  // With Num Lock on, the console reports the digit's own virtual key, 0x67, in place of 0x24. The
  // code equals that of Shift with Num Lock off.
  EXPECT_EQ(translator.translate(press(0x47, false, 0x67, '7', kNumLock)), 0x4737);
  // Shift turns Num Lock round: no character arrives, and the key is Home again.
  EXPECT_EQ(translator.translate(press(0x47, false, 0x24, 0, kNumLock | kShift)), 0x4700);
  EXPECT_EQ(translator.translate(press(0x53, false, 0x6E, '.', kNumLock)), 0x532E);
  // Same scan code and virtual key as the keypad's Home; the enhanced bit marks the gray key,
  // which keeps its code under Num Lock.
  EXPECT_EQ(translator.translate(press(0x47, true, 0x24, 0, kNumLock)), key::kHome);
  EXPECT_EQ(translator.translate(press(0x4B, true, 0x25, 0, kNumLock | kLeftCtrl)), key::kCtrlLeft);
}

// Alt held, digits typed on the keypad, Alt let go: the BIOS delivers the number modulo
// 256 with scan code 0, and nothing for 0.
std::vector<std::uint16_t> altKeypad(KeyTranslator& translator, const std::vector<int>& digits,
                                     std::uint32_t locks = 0, char16_t composed = 0) {
  // Indexed by the digit. The keypad's scan codes run by rows from the top, 7 8 9 first, so they
  // don't follow the digits' order.
  constexpr std::array<std::uint16_t, 10> kScans = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
  std::vector<std::uint16_t> out;
  // Gathers codes from every event, so a digit that wrongly gave a key of its own would show up as
  // an extra element.
  auto feed = [&](const ConsoleKeyEvent& e) {
    if (auto k = translator.translate(e)) out.push_back(*k);
  };
  feed({true, virtual_key::kMenu, 0x38, 0, kLeftAlt | locks});
  for (int d : digits) {
    std::uint16_t scan = kScans[static_cast<std::size_t>(d)];
    feed({true, static_cast<std::uint16_t>(0x60 + d), scan, 0, kLeftAlt | locks});
    // The release comes with Alt still down and must not count the digit again: {2, 2} has to give
    // 22, not 2222 modulo 256.
    feed({false, static_cast<std::uint16_t>(0x60 + d), scan, 0, kLeftAlt | locks});
  }
  // Alt is already gone from the state when its own release arrives, so the virtual key has to end
  // the number. `composed` is the character that the console may attach to this event.
  feed({false, virtual_key::kMenu, 0x38, composed, locks});
  return out;
}

TEST(ConsoleKeys, AltKeypadComposesLikeTheBios) {
  // Worked through: 300 - 256 = 44 = 0x2C, and 1234 - 4 * 256 = 210 = 0xD2. An empty list is Alt
  // pressed and let go alone, which gives nothing.
  struct Case {
    std::vector<int> digits;
    std::vector<std::uint16_t> keys;
  } cases[] = {
      {{2, 2}, {0x0016}},  // the macro editor's mark
      {{4}, {0x0004}},
      {{0, 6, 5}, {0x0041}},
      {{3, 0, 0}, {0x002C}},     // 300 modulo 256
      {{2, 5, 6}, {}},           // 0 is no key
      {{1, 2, 3, 4}, {0x00D2}},  // 1234 modulo 256, digit by digit
      {{}, {}},
  };
  for (const Case& c : cases) {
    KeyTranslator translator;
    EXPECT_EQ(altKeypad(translator, c.digits), c.keys) << c.digits.size() << " digits";
    // Num Lock makes no difference while Alt is held, so the same codes are expected.
    KeyTranslator withNumLock;
    EXPECT_EQ(altKeypad(withNumLock, c.digits, kNumLock), c.keys);
  }
  // The console's own composition of the same number is not delivered a second time.
  KeyTranslator translator;
  // U+25AC is the CP437 glyph of byte 0x16, the very number typed. Delivering both would put two
  // elements in the vector.
  EXPECT_EQ(altKeypad(translator, {2, 2}, 0, u'\u25AC'), std::vector<std::uint16_t>{0x0016});
}

TEST(ConsoleKeys, AnotherKeyWhileAltIsHeldEndsTheNumber) {
  KeyTranslator translator;
  EXPECT_FALSE(translator.translate({true, 0x62, 0x50, 0, kLeftAlt}));
  // Alt-X comes through at once and drops the 2 begun before it; otherwise the release below would
  // deliver 0x0002.
  EXPECT_EQ(translator.translate({true, 'X', 0x2D, 0, kLeftAlt}), key::kAltX);
  EXPECT_FALSE(translator.translate({false, virtual_key::kMenu, 0x38, 0, 0}));
  // The gray arrows are no digits.
  EXPECT_FALSE(translator.translate({true, 0x28, 0x50, 0, kLeftAlt | kEnhanced}));
  // Scan code 0x50 is also keypad 2, so without the check of the enhanced bit a 2 would arrive
  // here.
  EXPECT_FALSE(translator.translate({false, virtual_key::kMenu, 0x38, 0, 0}));
}

TEST(ConsoleKeys, CharactersOfOtherLayoutsAndOfNoKey) {
  // The low byte follows the character reported, not the virtual key: a z from the key at 0x15
  // gives 0x157A, and U+00E4 gives its CP437 byte 0x84. A character without such a byte gives no
  // key.
  struct Case {
    const char* what;
    // AltGr arrives as right Alt with left Ctrl, and its character must win over both. Pasted text
    // has scan code 0: 'A' borrows 0x1E from the US key that types it, while e acute has no such
    // key and keeps 0.
    ConsoleKeyEvent event;
    // Empty means that nothing is delivered, which differs from Ctrl-Break's code of 0x0000.
    std::optional<std::uint16_t> key;
  } cases[] = {
      {"German z on the US Y key", {true, 'Z', 0x15, u'z', 0}, 0x157A},
      {"a with diaeresis", {true, 0xDE, 0x28, u'\u00E4', 0}, 0x2884},
      {"a dead key", {true, 0xDD, 0x0D, 0, 0}, std::nullopt},
      {"a character without a CP437 byte", {true, 'Q', 0x10, u'\u0153', 0}, std::nullopt},
      {"AltGr", {true, 'Q', 0x10, u'@', kRightAlt | kLeftCtrl}, 0x1040},
      {"a pasted e acute", {true, virtual_key::kPacket, 0, u'\u00E9', 0}, 0x0082},
      {"a pasted A", {true, virtual_key::kPacket, 0, u'A', kShift}, 0x1E41},
      {"composed by the console", {false, virtual_key::kMenu, 0x38, u'\u00E9', 0}, 0x0082},
      {"Left without its scan code", {true, 0x25, 0, 0, 0}, key::kLeft},
      {"F10 without its scan code", {true, 0x79, 0, 0, 0}, key::kF10},
      {"Ctrl-Break", {true, virtual_key::kCancel, 0x46, 0, kLeftCtrl | kEnhanced}, 0x0000},
      {"Ctrl-C", {true, 'C', 0x2E, 0x03, kLeftCtrl}, 0x2E03},
      {"a key let go", {false, 'A', 0x1E, u'a', 0}, std::nullopt},
      {"Shift alone", {true, 0x10, 0x2A, 0, kShift}, std::nullopt},
      {"Ctrl alone", {true, 0x11, 0x1D, 0, kLeftCtrl}, std::nullopt},
      {"Caps Lock", {true, 0x14, 0x3A, 0, 0}, std::nullopt},
      {"the Windows key", {true, 0x5B, 0x5B, 0, kEnhanced}, std::nullopt},
  };
  for (const Case& c : cases) {
    KeyTranslator translator;
    EXPECT_EQ(translator.translate(c.event), c.key) << c.what;
  }
}

}  // namespace
}  // namespace dz::win32
