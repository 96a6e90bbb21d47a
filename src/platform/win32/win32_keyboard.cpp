#include "platform/win32/win32_keyboard.h"

#include <algorithm>
#include <array>

namespace dz::win32 {

void Win32Keyboard::flush() {
  // Read rather than flushed away, so that a change of the window's size is still seen.
  DWORD pending = 0;
  while (GetNumberOfConsoleInputEvents(console_.input(), &pending) && pending > 0) {
    readEvents(false);
  }
  keys_.clear();
  translator_.clear();
}

std::uint16_t Win32Keyboard::waitKey(std::span<const std::uint16_t> heardUnseen) {
  video_.flush();
  for (;;) {
    while (keys_.empty()) readEvents(true);
    std::uint16_t key = keys_.front();
    keys_.pop_front();
    // Typed at a screen nobody can see: a save or a change must not happen blind.
    if (video_.seen() ||
        std::find(heardUnseen.begin(), heardUnseen.end(), key) != heardUnseen.end()) {
      return key;
    }
  }
}

void Win32Keyboard::readEvents(bool wait) {
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(console_.input(), &pending)) console_.hangUp();
  if (pending == 0 && !wait) return;
  std::array<INPUT_RECORD, 64> records{};
  DWORD count = 0;
  if (!ReadConsoleInputW(console_.input(), records.data(), static_cast<DWORD>(records.size()),
                         &count)) {
    console_.hangUp();
  }
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      video_.resized();
    } else if (record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      ConsoleKeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                            static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
      // A held key repeats: each repeat is a key of its own, as in the BIOS buffer.
      int times = event.down ? std::max<int>(k.wRepeatCount, 1) : 1;
      for (int n = 0; n < times; ++n) {
        if (auto key = translator_.translate(event)) keys_.push_back(*key);
      }
    }
  }
}

}  // namespace dz::win32
