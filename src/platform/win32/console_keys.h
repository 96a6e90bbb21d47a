// Turns the key events of the Windows console into the BIOS key codes of a US keyboard.
// The console reports each key with its real scan code and the state of every modifier, so
// the translation is the BIOS's own: a table per scan code, the Shift, Ctrl and Alt columns,
// Caps Lock and Num Lock, and Alt plus keypad digits composed exactly as the BIOS composes
// them. Pure: it knows the console's numbers but never calls it, so it is tested anywhere.
#pragma once

#include <cstdint>
#include <optional>

namespace dz::win32 {

// KEY_EVENT_RECORD's fields, in its own numbers.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t unicodeChar = 0;
  std::uint32_t controlState = 0;
};

namespace console_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kNumLock = 0x0020;
inline constexpr std::uint32_t kScrollLock = 0x0040;
inline constexpr std::uint32_t kCapsLock = 0x0080;
inline constexpr std::uint32_t kEnhanced = 0x0100;  // a key of the E0 group: gray keys
}  // namespace console_state

namespace virtual_key {
inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t kMenu = 0x12;    // Alt
inline constexpr std::uint16_t kPacket = 0xE7;  // a character without a key (paste, IME)
}  // namespace virtual_key

// The BIOS code of a key with the given modifiers, as the program's keyboard service (the
// classic read-key function) delivers it: gray keys come as their keypad twins (Up 0x4800),
// keypad Enter as Enter, and the combinations that only the enhanced keyboard has (F11, F12,
// Ctrl-Up, Alt-Enter, ...) not at all. Nothing for a key without a code.
[[nodiscard]] std::optional<std::uint16_t> biosKeyCode(std::uint8_t scanCode, bool enhanced,
                                                       std::uint32_t controlState);

class KeyTranslator {
 public:
  // The key code that this event gives, if any. A character the console composed (another
  // layout, AltGr, a paste) arrives as its code page 437 byte.
  [[nodiscard]] std::optional<std::uint16_t> translate(const ConsoleKeyEvent& event);
  // Forgets a half-typed Alt plus keypad number.
  void clear() { composing_ = false, value_ = 0; }

 private:
  bool composing_ = false;
  std::uint8_t value_ = 0;
};

}  // namespace dz::win32
